// Feeds files to a fuzz target's entry point, as libFuzzer would, so that the
// normal and sanitizer builds replay every crash input found so far and a
// seed corpus. Arguments are files or folders (walked recursively); a file
// ending in ".hex" holds its input as hexadecimal text (whitespace ignored).
// "--seeds" first asks the target for its own seeds in a scratch folder.
// Exits 0 when every input ran; a fault aborts, as under the fuzzer.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

bool DecodeHex(const std::string& text, std::vector<uint8_t>* bytes) {
  int high = -1;
  for (char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    const int value = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10;
    if (high < 0) {
      high = value;
    } else {
      bytes->push_back(static_cast<uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  return high < 0;
}

void Collect(const fs::path& path, std::vector<fs::path>* files) {
  if (fs::is_directory(path)) {
    for (const auto& entry : fs::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files->push_back(fs::absolute(entry.path()));
  } else {
    files->push_back(fs::absolute(path));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  std::string seedFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seeds") {
      char pattern[] = "/tmp/fuzz-replay-seeds-XXXXXX";
      if (!mkdtemp(pattern)) return 2;
      seedFolder = pattern;
      setenv("DUNMARROW_FUZZ_SEEDS", pattern, 1);
    } else if (!fs::exists(argument)) {
      std::fprintf(stderr, "no such input: %s\n", argument.c_str());
      return 2;
    } else {
      inputs.push_back(fs::absolute(argument));
    }
  }
  // Some targets change folder here: every path above is absolute already.
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> files;
  if (!seedFolder.empty()) Collect(seedFolder, &files);
  for (const fs::path& input : inputs) Collect(input, &files);

  int ran = 0;
  for (const fs::path& file : files) {
    std::ifstream stream(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    if (file.extension() == ".hex") {
      if (!DecodeHex(text, &bytes)) {
        std::fprintf(stderr, "not hexadecimal: %s\n", file.c_str());
        return 2;
      }
    } else {
      bytes.assign(text.begin(), text.end());
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++ran;
  }
  if (!seedFolder.empty()) fs::remove_all(seedFolder);
  std::printf("%d inputs ran\n", ran);
  // Nothing to replay means the test is looking in the wrong place.
  return ran > 0 ? 0 : 3;
}
