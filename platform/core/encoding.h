// Conversions between the game's 8-bit texts and what the terminal or a dialog shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Converts text from one iconv character set to another; bytes that cannot be
// converted become '?'. Never fails.
std::string ConvertText(const std::string& text, const char* from, const char* to);
// Windows-1250 bytes (the language files) to UTF-8.
std::string Cp1250ToUtf8(const std::string& text);
// The character set of the user's locale (nl_langinfo(CODESET)), after setlocale.
std::string TerminalCharset();
// UTF-8 text in the terminal's character set.
std::string Utf8ToTerminal(const std::string& text);
// "UTF-16" or "UTF-32" when the bytes are text in one of those (with a
// byte-order mark, or without one but with a zero byte beside every character
// of Latin text), which a reader of 8-bit text would take as junk; null otherwise.
const char* WideTextEncoding(const uint8_t* bytes, size_t size);
