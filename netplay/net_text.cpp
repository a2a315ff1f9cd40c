/*
 * Turns a saying into text from the loaded language table, and breaks text into lines that fit a
 * given width.
 */
#include "netplay/net_text.h"

#include "settings/texts.h"

std::string NetSayingText(const NetSaying& saying) {
  if (saying.id == NET_SAY_NOTHING || saying.id > NET_SAY_LAST) return std::string();
  return FillSaying(ExtraText(EXTRA_NET_FIRST + saying.id - 1), ExtraText(EXTRA_NET_FIRST + NET_SAY_VERSIONS - 1),
                    saying);
}

std::vector<std::string> WrapNetLine(const std::string& text, size_t columns) {
  std::vector<std::string> lines;
  if (columns == 0) return lines;
  size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == ' ') ++start;
    if (start >= text.size()) break;
    if (text.size() - start <= columns) {
      lines.push_back(text.substr(start));
      break;
    }
    // The search includes the character just past the last column, so a word ending exactly there
    // stays whole: "ab cd ef" at 5 columns cuts at index 5, giving "ab cd" and "ef".
    size_t cut = text.rfind(' ', start + columns);
    if (cut == std::string::npos || cut <= start) cut = start + columns;   // one word longer than a line
    size_t end = cut;
    while (end > start && text[end - 1] == ' ') --end;
    lines.push_back(text.substr(start, end - start));
    start = cut;
  }
  return lines;
}
