// Error boxes: one message, a caption, and for the fatal ones exit code 1.
#pragma once

constexpr int ERROR_TEXT_SIZE = 4100;   // bytes of a formatted message; longer ones are cut

void ShowErrorF(const char* format, const char* argument);
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorF(const char* format, const char* argument);
[[noreturn]] void FatalErrorF2(const char* format, const char* first, const char* second);
