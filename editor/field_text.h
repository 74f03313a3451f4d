// The texts of the main window's fields as the editor takes them: each field is read into a
// buffer of limited size, and a cut never splits a character, so what is kept is always
// whole UTF-8 that the next start can show again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Fields 5 and 6 are read with a 100-byte buffer: at most 99 bytes of text.
inline constexpr std::size_t kFieldTextBytes = 99;

// The longest start of `text` of at most `maxBytes` bytes that ends between two characters.
std::string CutAtWholeCharacter(std::string_view text, std::size_t maxBytes);
