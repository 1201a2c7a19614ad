// Fuzz target of the color.ini parser. Built with libFuzzer when K72_FUZZ is
// on and the compiler is clang; otherwise a program that replays the given
// files and a bounded number of mutations of them (run under the sanitizers
// by the test suite). libFuzzer writes new inputs into its first corpus
// folder, so give it a copy:
//   cp -r common/tests/corpus /tmp/ci-corpus
//   build-fuzz/test-bin/common_colorini_fuzz -max_total_time=60 /tmp/ci-corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "colorini_test_text.h"

namespace {

template <class Record>
void parse_checked(const uint8_t* data, size_t size) {
  Record record = citest::parse_exact<Record>(data, size);
  for (const auto& rb : record.rbn) {
    if (rb.nOfIcc < 0 || rb.nOfIcc > 6) std::abort();
  }
  if (record.pkgName[15] != 0 || record.name[15] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  parse_checked<colorini_dr>(data, size);
  parse_checked<colorini_ui>(data, size);
  return 0;
}

#ifndef K72_LIBFUZZER
namespace {

std::string mutate(std::string s, std::mt19937& random) {
  static const char* pieces[] = {" ", ";", "\n", "\r", "\t", "ON_YOUR_MARK", "0x", "-", "9999999999999", "\0"};
  int edits = 1 + random() % 8;
  for (int i = 0; i < edits; ++i) {
    size_t at = s.empty() ? 0 : random() % (s.size() + 1);
    switch (random() % 4) {
      case 0:
        if (!s.empty() && at < s.size()) s[at] = static_cast<char>(random());
        break;
      case 1:
        s.insert(at, pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))]);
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

}  // namespace

// colorini_fuzz [--runs N] FILE|DIR...
int main(int argc, char** argv) {
  long runs = 20000;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) files.push_back(entry.path());
    } else {
      files.emplace_back(argv[i]);
    }
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  for (const std::string& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  std::mt19937 random(0x72);
  for (long i = 0; i < runs; ++i) {
    std::string input = mutate(seeds[i % seeds.size()], random);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%zu seeds, %ld mutations parsed\n", seeds.size(), runs);
  return 0;
}
#endif
