// The reversible text scrambler of the settings file.
#pragma once

#include <cstdint>

// Mode value that decodes; every other mode encodes.
inline constexpr uint8_t kScrambleDecode = 255;

// Scrambles the zero-terminated `text` in place, one byte at a time: bytes 1 to 31 stay as
// they are, every byte from 32 to 255 is replaced by another byte of that range chosen by its
// position in the text. Decoding restores exactly the text that encoding was given, and the
// length never changes.
void ScrambleText(char* text, uint8_t mode);
