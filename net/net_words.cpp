/*
 * Turns a saying into text by filling a template with its arguments; the English templates come
 * from a table by id.
 */
#include "net/net_words.h"

#include <cstring>


NetSaying Saying(NetSayingId id, const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
  NetSaying saying;
  saying.id = id;
  saying.args[0] = a;
  saying.args[1] = b;
  saying.args[2] = c;
  saying.args[3] = d;
  return saying;
}

// The table omits NET_SAY_NOTHING, so id 1 reads entry 0.
const char* NetWordsInEnglish(int id) { return id >= 1 && id <= NET_SAYING_COUNT ? NET_WORDS_ENGLISH[id - 1] : ""; }

std::string FillSaying(const char* words, const char* versionWords, const NetSaying& saying) {
  std::string out;
  int next = 0;
  for (const char* c = words; *c; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      // A fifth "%s" adds nothing; one inside an argument stays, since only words is scanned.
      if (next < 4) out += saying.args[next++];
      ++c;
    } else {
      out += *c;
    }
  }
  if (saying.hostVersion != saying.ownVersion) {
    // Its own version strings stay empty, hence equal, so the recursion stops after one level.
    NetSaying versions;
    versions.args[0] = saying.hostVersion;
    versions.args[1] = saying.ownVersion;
    out += " " + FillSaying(versionWords, "", versions);
  }
  return out;
}

std::string SayInEnglish(const NetSaying& saying) {
  if (saying.id == NET_SAY_NOTHING) return std::string();
  return FillSaying(NetWordsInEnglish(saying.id), NetWordsInEnglish(NET_SAY_VERSIONS), saying);
}
