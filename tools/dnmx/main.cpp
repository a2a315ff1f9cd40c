// dunmarrow-dnmx: packs plain-text stage maps and area files into the
// scrambled .dnmx form the game reads, and unpacks them again for editing.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/writers/writers.h"

namespace {

// Converts one file in either direction and refuses anything it could not turn back exactly. main
// checks the arguments, has ReadFile take the whole input into memory, lets HasKnownHeader judge
// its first two words, converts the text, then runs the opposite conversion and compares before it
// writes. The exit status is 0 on success, 2 for wrong arguments and 1 for a refused or failed
// file.
constexpr char USAGE[] =
    "usage: dunmarrow-dnmx pack PLAIN_FILE DNMX_FILE\n"
    "       dunmarrow-dnmx unpack DNMX_FILE PLAIN_FILE\n"
    "       dunmarrow-dnmx --help\n";

constexpr char HELP[] =
    "\n"
    "Stage maps (maps/stage1.dnmx ..) and terrain areas (models/terrain/*.dnmx)\n"
    "are text: tokens separated by white space. The first two tokens, the header\n"
    "words \"Korvath Map\" or \"Korvath Area\", are stored as they are; every byte\n"
    "of every later token is stored shifted, so that the files are not edited by\n"
    "accident.\n"
    "\n"
    "  pack    reads a plain-text file and writes the shifted form the game reads\n"
    "  unpack  reads a .dnmx file and writes it back as plain text\n"
    "\n"
    "A file that is not a stage map or area (its first words are not \"Korvath\n"
    "Map\" or \"Korvath Area\") is refused, and so is text with bytes the shifted\n"
    "form cannot hold. The output file is written only when all went well.\n";

bool ReadFile(const char* path, std::string* text) {
  // Binary mode keeps line ends as they are; the comparison in main is byte for byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file still counts as read: its text stays empty, and HasKnownHeader refuses it.
  buffer << in.rdbuf();
  *text = buffer.str();
  return !in.bad();
}

// The first two tokens, which both forms keep unshifted.
bool HasKnownHeader(const std::string& text) {
  std::istringstream in(text);
  // With fewer than two tokens a string stays empty and matches nothing.
  std::string first, second;
  in >> first >> second;
  return first == "Korvath" && (second == "Map" || second == "Area");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(USAGE, stdout);
    std::fputs(HELP, stdout);
    return 0;
  }
  // The count is tested first, so argv[1] is not looked at when it may be missing.
  if (argc != 4 || (std::strcmp(argv[1], "pack") != 0 && std::strcmp(argv[1], "unpack") != 0)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const bool pack = std::strcmp(argv[1], "pack") == 0;
  std::string input;
  if (!ReadFile(argv[2], &input)) {
    std::fprintf(stderr, "dunmarrow-dnmx: cannot read %s\n", argv[2]);
    return 1;
  }
  if (!HasKnownHeader(input)) {
    std::fprintf(stderr, "dunmarrow-dnmx: %s does not start with \"Korvath Map\" or \"Korvath Area\"\n", argv[2]);
    return 1;
  }
  // An empty result means failure, since the input holds at least its header words here.
  std::string output = pack ? ScrambleDnmx(input) : UnscrambleDnmx(input);
  // Packing must come back unchanged, or the game would read something else.
  if (output.empty() || (pack && UnscrambleDnmx(output) != input) || (!pack && ScrambleDnmx(output) != input)) {
    std::fprintf(stderr, "dunmarrow-dnmx: %s holds bytes the scrambled form cannot store\n", argv[2]);
    return 1;
  }
  if (!WriteFileBytes(argv[3], std::vector<uint8_t>(output.begin(), output.end()))) {
    std::fprintf(stderr, "dunmarrow-dnmx: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
