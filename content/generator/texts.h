// The language sources under content/texts and their conversion to the
// game's 8-bit text encoding.
#pragma once

#include <string>
#include <vector>

constexpr int LANGUAGE_ENTRY_COUNT = 33;   // entries every language file has
// Entries after them that the game reads when present (stage names, the end
// of a stage and of the game, what the network says); our own sources always hold them.
constexpr int LANGUAGE_EXTRA_COUNT = 6 + 36;

// The language names: every content/texts/<name>.txt, sorted by name.
std::vector<std::string> ListLanguages(const std::string& sourceDir);

// Reads the entries of a UTF-8 source: one per line, lines starting with '#'
// and empty lines skipped. False when the file cannot be read.
bool ReadLanguageSource(const std::string& path, std::vector<std::string>& entries);

// UTF-8 to Windows-1250; false when a character has no Windows-1250 byte.
bool Utf8ToCp1250(const std::string& utf8, std::string& cp1250);

// The conversion letters of a format string in order ("dds" for "%dx%d %s"),
// or false when a '%' does not start a plain d or s conversion.
bool FormatConversions(const std::string& text, std::string& conversions);
