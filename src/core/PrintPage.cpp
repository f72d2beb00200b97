#include "core/PrintPage.h"

#include <utility>

namespace lumora {

PrintFlow::PrintFlow(int linesPerPage) : linesPerPage_(linesPerPage)
{
    document_.pages.emplace_back();
}

int PrintFlow::placeBlock(int room, int advance)
{
    if (row_ > 0 && row_ + room > linesPerPage_) {
        document_.pages.emplace_back();
        row_ = 0;
    }
    const int at = row_;
    row_ += advance;
    return at;
}

void PrintFlow::text(int column, int row, std::string text, int clipColumn)
{
    document_.pages.back().texts.push_back({column, row, std::move(text), clipColumn, std::nullopt});
}

void PrintFlow::tabbedText(int column, int row, std::string text, const std::array<int, 7>& tabWidths)
{
    document_.pages.back().texts.push_back({column, row, std::move(text), 0, tabWidths});
}

}  // namespace lumora
