#include "editor/format_text.h"

#include <cstdarg>
#include <cstdio>

// vsnprintf never writes past the size it is given and always ends the text inside it.

void FormatText128(char (&buffer)[128], const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
}

void FormatText256(char (&buffer)[256], const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
}

void FormatText512(char (&buffer)[512], const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
}
