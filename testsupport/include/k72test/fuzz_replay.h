// The replay driver of a fuzz target when it is not built for libFuzzer:
// every seed (files, or the files of folders) once, then N mutations of
// them, through LLVMFuzzerTestOneInput.
//   int main(int argc, char** argv) { return k72test::fuzz_replay(argc, argv); }
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace k72test {

// Pieces the mutations insert: the separators of text formats.
inline constexpr const char* kFuzzTextPieces[] = {" ", ";", "\n", "\r", "\t", "[", "]", "=", ",", "\"", "%", "\\", "\0"};

inline std::string fuzz_mutate(std::string s, std::mt19937& random,
                               std::span<const char* const> pieces = kFuzzTextPieces) {
  int edits = 1 + random() % 8;
  for (int i = 0; i < edits; ++i) {
    size_t at = s.empty() ? 0 : random() % (s.size() + 1);
    switch (random() % 4) {
      case 0:
        if (!s.empty() && at < s.size()) s[at] = static_cast<char>(random());
        break;
      case 1:
        s.insert(at, pieces[random() % pieces.size()]);
        break;
      case 2:
        s.resize(at);
        break;
      default:
        if (!s.empty()) s.insert(at, s.substr(random() % s.size(), random() % 64));
        break;
    }
  }
  return s;
}

// NAME [--runs N] FILE|DIR...
inline int fuzz_replay(int argc, char** argv, std::span<const char* const> pieces = kFuzzTextPieces) {
  long runs = 20000;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.emplace_back(argv[i]);
    }
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  for (const std::string& seed : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  std::mt19937 random(0x72);
  for (long i = 0; i < runs; ++i) {
    std::string input = fuzz_mutate(seeds[i % seeds.size()], random, pieces);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%zu seeds, %ld mutations parsed\n", seeds.size(), runs);
  return 0;
}

}  // namespace k72test
