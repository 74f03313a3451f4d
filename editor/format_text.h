// Formatted printing into fixed-size text buffers. Each function fixes the size of the
// buffer it fills; text that does not fit is cut, and the buffer always ends with a zero
// inside its bounds.
#pragma once

#define TWEENARY_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))

// Layer names.
void FormatText128(char (&buffer)[128], const char* format, ...) TWEENARY_PRINTF_FORMAT;

// Validation messages and refilled layer names.
void FormatText256(char (&buffer)[256], const char* format, ...) TWEENARY_PRINTF_FORMAT;

// Frame folder and frame file names.
void FormatText512(char (&buffer)[512], const char* format, ...) TWEENARY_PRINTF_FORMAT;

#undef TWEENARY_PRINTF_FORMAT
