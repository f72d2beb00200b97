/*
 * Prints the units list by giving the platform's print routine a title, the owner window and a
 * callback that lays out the table for the page length and date it is handed.
 */
#include "units/gui/UnitsPrint.h"

#include "units/UnitsPrintLayout.h"

namespace lumora {

platform::PrintOutcome printUnitsList(platform::PrintSettings& settings, QWidget* window, const UnitTable& units)
{
    return platform::printDocument(settings, {QStringLiteral("Units"), window},
                                   [&units](const platform::PrintMetrics& m, const std::string& date) {
                                       return layoutUnitsList(units, date, m.linesPerPage);
                                   });
}

}  // namespace lumora
