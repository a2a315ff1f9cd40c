/*
 * Feeds byte strings to ReadToken through a temporary file and checks the tokens that come back,
 * plain and scrambled. ReadAll collects tokens until an empty one marks the end of the file, and
 * watches for writes past the buffer. Tests that care about the file position, or that switch from
 * plain to scrambled on one stream, call ReadToken directly.
 */
#include "settings/token.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/writers/writers.h"

namespace {

// The file's bytes behind a FILE*, as the loaders see them.
FILE* OpenBytes(const std::string& bytes) {
  FILE* file = tmpfile();
  if (!file) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), file);
  // C requires a reposition or flush between writing and reading one stream, and reading has to
  // start at the first byte.
  rewind(file);
  return file;
}

std::vector<std::string> ReadAll(const std::string& bytes, size_t bufferSize, bool scrambled) {
  std::vector<std::string> tokens;
  FILE* file = OpenBytes(bytes);
  if (!file) return {"<no tmpfile>"};
  // The extra '#' lies just past the size given to ReadToken, so an overrun by one byte shows up.
  std::vector<char> buffer(bufferSize + 1, '#');
  // The cap ends the loop even if ReadToken never returns an empty token.
  for (int guard = 0; guard < 1000; ++guard) {
    char* result = ReadToken(file, buffer.data(), bufferSize, scrambled);
    EXPECT_EQ(buffer.data(), result);
    EXPECT_EQ('#', buffer[bufferSize]) << "wrote past the buffer";
    if (buffer[0] == '\0') break;
    tokens.push_back(buffer.data());
  }
  fclose(file);
  return tokens;
}

using Tokens = std::vector<std::string>;

// Bytes up to the space separate tokens and bytes above 0x7F belong to them. 0xFF is the delicate
// one: narrowed to a signed char it equals the usual EOF of -1.
TEST(ReadToken, PlainTokens) {
  const struct {
    const char* name;
    std::string bytes;
    Tokens expected;
  } cases[] = {
      {"empty file", "", {}},
      {"only whitespace", " \t\r\n\x01\x1f ", {}},
      {"words and control bytes", "set\tscreenx\r\n800\x02x", {"set", "screenx", "800", "x"}},
      {"no line end at the end", "last", {"last"}},
      {"high bytes are token bytes", "\xE9t\xE9 \xFF", {"\xE9t\xE9", "\xFF"}},
      {"no quoting", "\"two words\"", {"\"two", "words\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ReadAll(c.bytes, 256, false));
  }
}

TEST(ReadToken, LongTokenIsCutAndItsTailConsumed) {
  // A buffer of 8 holds 7 characters and the terminator, so "hijkl" is dropped and must not come
  // back as a token of its own.
  EXPECT_EQ((Tokens{"abcdefg", "next"}), ReadAll("abcdefghijkl next", 8, false));
  // Exactly what fits stays whole.
  EXPECT_EQ((Tokens{"abcdefg", "x"}), ReadAll("abcdefg x", 8, false));
  EXPECT_EQ((Tokens{std::string(255, 'z'), "tail"}), ReadAll(std::string(5000, 'z') + "\ntail", 256, false));
}

TEST(ReadToken, DelimiterIsConsumed) {
  FILE* file = OpenBytes("ab\ncd");
  ASSERT_NE(nullptr, file);
  char buffer[16];
  EXPECT_STREQ("ab", ReadToken(file, buffer, sizeof buffer, false));
  EXPECT_EQ('c', getc(file));
  fclose(file);
}

TEST(ReadToken, ScrambledTokensReadBackWhatTheWriterScrambled) {
  const std::string plain = "dnmx 1 width 12 hand_left 0.5\nrow_3 ABC";
  const std::string scrambled = ScrambleDnmx(plain);
  ASSERT_FALSE(scrambled.empty());
  ASSERT_NE(plain, scrambled);
  FILE* file = OpenBytes(scrambled);
  ASSERT_NE(nullptr, file);
  char buffer[64];
  // The writer leaves the two header words plain.
  EXPECT_STREQ("dnmx", ReadToken(file, buffer, sizeof buffer, false));
  EXPECT_STREQ("1", ReadToken(file, buffer, sizeof buffer, false));
  // From here the same stream is read with scrambled set; spaces and the line end still separate
  // the words.
  for (const char* expected : {"width", "12", "hand_left", "0.5", "row_3", "ABC"}) {
    EXPECT_STREQ(expected, ReadToken(file, buffer, sizeof buffer, true));
  }
  EXPECT_STREQ("", ReadToken(file, buffer, sizeof buffer, true));
  fclose(file);
}

TEST(ReadToken, ScrambleWrapsModulo256) {
  // Reading subtracts SCRAMBLE_OFFSET from each token byte. '!' is 33, so a larger offset takes it
  // below zero and it wraps to 33 + 256 - offset. The raw space still splits the tokens.
  const std::string bytes = {static_cast<char>('a' + SCRAMBLE_OFFSET), '!', ' ', 'x'};
  // The braces build strings from a list of characters; parentheses would mean a count and a fill
  // character.
  const Tokens expected = {std::string{'a', static_cast<char>('!' + 256 - SCRAMBLE_OFFSET)},
                           std::string{static_cast<char>('x' - SCRAMBLE_OFFSET)}};
  EXPECT_EQ(expected, ReadAll(bytes, 16, true));
}

}  // namespace
