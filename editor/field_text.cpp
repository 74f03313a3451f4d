#include "editor/field_text.h"

namespace {

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string CutAtWholeCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) {
    return std::string(text);
  }
  // The first byte left out continues a character that began inside the limit: that
  // character goes too.
  std::size_t length = maxBytes;
  while (length > 0 && IsContinuationByte(text[length])) {
    --length;
  }
  return std::string(text.substr(0, length));
}
