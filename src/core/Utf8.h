// Length limits on text count characters (code points of UTF-8), never
// bytes, so that a cut never leaves half a character behind. A byte that
// starts no valid sequence counts as one character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora {

// The number of characters in text.
std::size_t utf8Length(std::string_view text);

// The first limit characters of text (all of it when shorter).
std::string_view utf8Left(std::string_view text, std::size_t limit);

// Cuts text to at most limit characters in place.
void utf8Truncate(std::string& text, std::size_t limit);

}  // namespace lumora
