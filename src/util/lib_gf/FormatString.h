// formatString: the program's own bounded text formatter. Conversions: d, x, X (single-digit
// width, '0' or space padding), c, s (terminated text), f (single precision, optional single-
// digit width and precision), C (one Shift_JIS full-width character) and D (full-width
// decimal). Length letters such as 'l' are not conversions: they are written as themselves.
// Reentrant, allocates nothing; any thread.
#pragma once
#include <cstdarg>
#include <cstdint>

// Formats into buffer (size bytes, terminator included; size must be at least 1). Result: bytes
// written without the terminator, or -1 when the output did not fit; the buffer is terminated
// either way and keeps what fitted.
int formatString(char* buffer, std::uint32_t size, const char* format, ...);
int formatStringV(char* buffer, std::uint32_t size, const char* format, std::va_list args);
