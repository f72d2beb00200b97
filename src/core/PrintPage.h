// A printout as its pages of text: which text goes at which character
// column and line of which page. The bodies (the units list, an event list)
// are laid out here in plain rows and columns; the printing layer turns
// columns into the printer font's average widths and rows into its line
// height.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

struct PrintText {
    int column = 0;
    int row = 0;  // from 0 on each page
    std::string text;
    // The text is drawn inside the cell up to this column and cut there;
    // 0: no cell, the text runs on.
    int clipColumn = 0;
    // Tab-separated pieces drawn at the stops of these column widths (in
    // average widths, turned into stops as the event lists' are), counted
    // from the text's own column.
    std::optional<std::array<int, 7>> tabWidths;
};

struct PrintPage {
    std::vector<PrintText> texts;
};

struct PrintDocument {
    std::vector<PrintPage> pages;  // never empty once laid out
};

// Places blocks of rows down the pages. A block that would pass the last
// line of the page goes to the top of a new page, unless it already stands
// at the top: every page takes at least one block, whatever the lines per
// page (labels, a big font), so a printout always ends. A new page starts
// only for a block that needs it, so no printout ends with a blank page.
class PrintFlow {
public:
    explicit PrintFlow(int linesPerPage);

    int linesPerPage() const { return linesPerPage_; }
    int row() const { return row_; }
    // Moves down without placing a block (the heading's rows).
    void skipRows(int rows) { row_ += rows; }
    // The row where a block of `room` rows starts, on a new page when it
    // does not fit on this one; then the flow moves down by `advance` rows.
    int placeBlock(int room, int advance);

    void text(int column, int row, std::string text, int clipColumn = 0);
    void tabbedText(int column, int row, std::string text, const std::array<int, 7>& tabWidths);

    PrintDocument finish() { return std::move(document_); }

private:
    int linesPerPage_;
    int row_ = 0;
    PrintDocument document_;
};

}  // namespace lumora
