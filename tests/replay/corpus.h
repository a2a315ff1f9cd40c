// The replay corpus kept as hex text (tests/replay/corpus/*.hex): one reader
// for every test that plays it. DM_CORPUS_DIR is the folder.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CorpusRecording {
  std::string name;    // the file's stem: "stage1-one-easy"
  std::string bytes;   // the replay file itself
};

// The bytes of hex text; anything but hex digits (line breaks, spaces) is skipped.
inline std::string CorpusBytesFromHex(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

inline std::string ReadCorpusFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return CorpusBytesFromHex(text.str());
}

// One recording by name; empty bytes when it is not there.
inline CorpusRecording CorpusGame(const std::string& name) {
  return {name, ReadCorpusFile(std::filesystem::path(DM_CORPUS_DIR) / (name + ".hex"))};
}

// Every recording, in name order.
inline std::vector<CorpusRecording> ReadCorpus() {
  std::vector<CorpusRecording> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(DM_CORPUS_DIR))
    if (entry.path().extension() == ".hex") corpus.push_back({entry.path().stem().string(), ReadCorpusFile(entry.path())});
  std::sort(corpus.begin(), corpus.end(),
            [](const CorpusRecording& a, const CorpusRecording& b) { return a.name < b.name; });
  return corpus;
}
