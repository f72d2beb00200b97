// The classic 24-character local-time text of the C runtime's ctime(),
// which the Monitor's stamps and the printouts' headings use.
#pragma once

#include <ctime>
#include <string>

namespace lumora {

// "Wed Jun 30 21:49:08 1993", with English day and month names whatever the
// locale. Its first 11 characters are the date stamp, the next 9 the time
// stamp.
std::string classicTimeText(const std::tm& local);

}  // namespace lumora
