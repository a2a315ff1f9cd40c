/*
 * Converts text between character sets through iconv and guesses whether raw bytes are UTF-16 or
 * UTF-32. The CP1250 and terminal conversions both go through ConvertText, which opens and closes
 * its own converter on each call, so no state is shared. The terminal's character set comes from
 * the current locale, so setlocale has to run before Utf8ToTerminal.
 */
#include "platform/core/encoding.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>

std::string ConvertText(const std::string& text, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string result;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    size_t status = iconv(converter, &in, &inLeft, &out, &outLeft);
    result.append(buffer, static_cast<size_t>(out - buffer));
    // E2BIG only means that the 256-byte buffer filled up: iconv has already moved in and inLeft
    // forward, so the next round carries on from there.
    if (status == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte the target cannot show: mark it and go on with the next.
      result.push_back('?');
      ++in;
      --inLeft;
    }
  }
  // Without input, iconv writes the bytes that return a stateful target set to its initial state.
  char* out = buffer;
  size_t outLeft = sizeof buffer;
  iconv(converter, nullptr, nullptr, &out, &outLeft);
  result.append(buffer, static_cast<size_t>(out - buffer));
  iconv_close(converter);
  return result;
}

std::string Cp1250ToUtf8(const std::string& text) { return ConvertText(text, "CP1250", "UTF-8"); }

std::string TerminalCharset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

std::string Utf8ToTerminal(const std::string& text) {
  std::string target = TerminalCharset() + "//TRANSLIT";
  return ConvertText(text, "UTF-8", target.c_str());
}

const char* WideTextEncoding(const uint8_t* bytes, size_t size) {
  // Tested before UTF-16, because the UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE.
  if (size >= 4 && ((bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0) ||
                    (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF)))
    return "UTF-32";
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) return "UTF-16";
  // Without a mark: in Latin text every other byte is zero, on the same side
  // throughout. Counted over the start only; a few other pairs (accented
  // letters) may differ.
  const size_t pairs = std::min<size_t>(size / 2, 512);
  if (pairs < 2) return nullptr;
  size_t zeroSecond = 0, zeroFirst = 0, zeroQuads = 0;
  for (size_t i = 0; i < pairs; ++i) {
    const bool first = bytes[2 * i] == 0, second = bytes[2 * i + 1] == 0;
    if (second && !first) ++zeroSecond;
    if (first && !second) ++zeroFirst;
  }
  for (size_t i = 0; i + 4 <= pairs * 2; i += 4) {
    const int zeros = (bytes[i] == 0) + (bytes[i + 1] == 0) + (bytes[i + 2] == 0) + (bytes[i + 3] == 0);
    if (zeros == 3 && (bytes[i] != 0 || bytes[i + 3] != 0)) ++zeroQuads;
  }
  // Nine in ten must match: of 20 pairs (10 groups of four), 9 groups give UTF-32, while 18 pairs
  // with their zero on the same side give UTF-16.
  if (zeroQuads * 10 >= (pairs / 2) * 9 && pairs >= 4) return "UTF-32";
  if (zeroSecond * 10 >= pairs * 9 || zeroFirst * 10 >= pairs * 9) return "UTF-16";
  return nullptr;
}
