// Language files: content/texts/<name>.txt (UTF-8, readable) becomes
// texts/<name>.lng (Windows-1250, the bytes the font bitmap indexes).
#include "content/generator/texts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iconv.h>

#include "content/generator/content.h"
#include "content/writers/writers.h"

namespace {

// Conversions each entry must hold, in order; entries not listed hold none.
struct FormatRule {
  // Zero-based position among the entries read, with comment and empty lines not counted.
  int entry;
  const char* conversions;
};
// Rules go by position, so inserting an entry in the sources shifts those after it and their
// numbers here must follow.
constexpr FormatRule FORMAT_RULES[] = {
    {1, "s"}, {2, "ddds"}, {3, "s"}, {4, "s"}, {5, "ss"}, {6, "s"}, {24, "s"}, {25, "ss"}, {26, "ss"},
    // What the network says (39 to 66): the names, numbers and versions it fills in.
    {43, "s"}, {44, "s"}, {45, "ss"}, {48, "ss"}, {51, "ss"}, {52, "s"}, {53, "s"}, {54, "s"}, {55, "s"},
    {57, "s"}, {60, "s"}, {61, "s"}, {62, "s"}, {63, "s"}, {64, "s"}, {65, "ss"}, {66, "ssss"},
    // A game joined again or watched (68 to 74).
    {68, "ss"}, {69, "s"}, {71, "s"},
};

// An entry without a rule gives the empty string, so GenerateTexts refuses it as soon as it holds
// a conversion.
std::string ExpectedConversions(int entry) {
  for (const FormatRule& rule : FORMAT_RULES)
    if (rule.entry == entry) return rule.conversions;
  return "";
}

}  // namespace

std::vector<std::string> ListLanguages(const std::string& sourceDir) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error argument a directory that cannot be opened gives an empty list instead of an
  // exception; GenerateTexts reports that as a failure.
  for (const auto& item : std::filesystem::directory_iterator(sourceDir + "/texts", error)) {
    if (item.path().extension() == ".txt") names.push_back(item.path().stem().string());
  }
  // Directory order is unspecified; sorting keeps the order of work and messages the same from run
  // to run.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadLanguageSource(const std::string& path, std::vector<std::string>& entries) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  entries.clear();
  std::string line;
  while (std::getline(file, line)) {
    // Binary mode keeps the '\r' of CRLF line ends. It has to go before the test for an empty
    // line, or a blank line would count as an entry and shift the rest.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    entries.push_back(line);
  }
  return true;
}

bool Utf8ToCp1250(const std::string& utf8, std::string& cp1250) {
  iconv_t converter = iconv_open("CP1250", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  cp1250.clear();
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  bool ok = true;
  // Converts through a 256-byte buffer. E2BIG just means that the buffer is full: iconv has
  // already moved in and inLeft on, so the next pass continues there. 600 ASCII characters take
  // three passes of 256, 256 and 88 bytes.
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t status = iconv(converter, &in, &inLeft, &out, &outLeft);
    cp1250.append(buffer, static_cast<size_t>(out - buffer));
    // Any other error, such as malformed UTF-8 or a sequence cut off at the end, stops here,
    // leaving in cp1250 what was converted so far. It breaks rather than returns so that the
    // converter is still closed.
    if (status == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(converter);
  return ok;
}

bool FormatConversions(const std::string& text, std::string& conversions) {
  conversions.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // This also refuses "%%", widths such as "%5d" and a '%' at the very end. On false,
    // conversions keeps the letters found before the bad one.
    if (i + 1 >= text.size() || (text[i + 1] != 'd' && text[i + 1] != 's')) return false;
    conversions.push_back(text[i + 1]);
    ++i;
  }
  return true;
}

// Stops at the first failure; languages already written stay in the output directory.
bool GenerateTexts(const ContentContext& context) {
  const std::vector<std::string> languages = ListLanguages(context.sourceDir);
  if (languages.empty()) {
    std::fprintf(stderr, "texts: no language sources in %s/texts\n", context.sourceDir.c_str());
    return false;
  }
  for (const std::string& language : languages) {
    const std::string sourcePath = context.sourceDir + "/texts/" + language + ".txt";
    std::vector<std::string> entries;
    if (!ReadLanguageSource(sourcePath, entries)) {
      std::fprintf(stderr, "texts: cannot read %s\n", sourcePath.c_str());
      return false;
    }
    // The game reads the 33 and the extras after them; more would be silently dropped.
    const int expected = LANGUAGE_ENTRY_COUNT + LANGUAGE_EXTRA_COUNT;
    // 33 + 42 = 75 entries, numbered 0 to 74. An exact count also catches a lost or extra line,
    // which would move later entries to wrong numbers.
    if (entries.size() != static_cast<size_t>(expected)) {
      std::fprintf(stderr, "texts: %s holds %zu entries, not %d\n", sourcePath.c_str(), entries.size(), expected);
      return false;
    }
    // The whole file is gathered first, so a language that fails a check writes nothing.
    std::string fileText;
    for (int entry = 0; entry < expected; ++entry) {
      std::string bytes;
      if (!Utf8ToCp1250(entries[entry], bytes)) {
        std::fprintf(stderr, "texts: %s entry %d has a character outside Windows-1250\n", sourcePath.c_str(),
                     entry);
        return false;
      }
      // The game passes these entries to printf-style formatting: a stray or
      // missing conversion would read the wrong arguments.
      std::string conversions;
      // FormatConversions must run first, as it fills the string being compared. Order counts as
      // well as number: entry 2 needs "ddds", so "%s %d %d %d" gives "sddd" and is refused.
      if (!FormatConversions(bytes, conversions) || conversions != ExpectedConversions(entry)) {
        std::fprintf(stderr, "texts: %s entry %d must hold the conversions \"%s\"\n", sourcePath.c_str(), entry,
                     ExpectedConversions(entry).c_str());
        return false;
      }
      // Comments and blank lines are gone by now, so entry n ends up as line n + 1 of the output.
      fileText += bytes;
      fileText += '\n';
    }
    const std::string outputPath = context.outputDir + "/texts/" + language + ".lng";
    if (!WriteFileBytes(outputPath, std::vector<uint8_t>(fileText.begin(), fileText.end()))) {
      std::fprintf(stderr, "texts: cannot write %s\n", outputPath.c_str());
      return false;
    }
  }
  return true;
}
