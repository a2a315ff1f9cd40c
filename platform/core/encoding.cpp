#include "platform/core/encoding.h"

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
    if (status == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte the target cannot show: mark it and go on with the next.
      result.push_back('?');
      ++in;
      --inLeft;
    }
  }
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

std::string Cp1250ToTerminal(const std::string& text) {
  std::string target = TerminalCharset() + "//TRANSLIT";
  return ConvertText(text, "CP1250", target.c_str());
}

std::string Utf8ToTerminal(const std::string& text) {
  std::string target = TerminalCharset() + "//TRANSLIT";
  return ConvertText(text, "UTF-8", target.c_str());
}
