// Error boxes: one message, a caption, and for the fatal ones exit code 1.
#pragma once

#include <cstddef>

constexpr int ERROR_TEXT_SIZE = 4100;   // bytes of a formatted message; longer ones are cut

void ShowErrorF(const char* format, const char* argument);
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorF(const char* format, const char* argument);
[[noreturn]] void FatalErrorF2(const char* format, const char* first, const char* second);

// The formats come from language files, which anyone may edit: every
// conversion (%s, %d, ...) takes the next argument as text and a conversion
// beyond the arguments takes nothing, so a wrong file can garble a message
// but never read or write memory. "%%" is a percent sign. Cut to fit size.
void FormatErrorText(char* buffer, size_t size, const char* format, const char* const* arguments,
                     int argumentCount);
