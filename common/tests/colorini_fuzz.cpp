// Fuzz target of the color.ini parser. Built with libFuzzer when K72_FUZZ is
// on and the compiler is clang; otherwise a program that replays the given
// files and a bounded number of mutations of them (run under the sanitizers
// by the test suite). libFuzzer writes new inputs into its first corpus
// folder, so give it a copy:
//   cp -r common/tests/corpus /tmp/ci-corpus
//   build-fuzz/test-bin/common_colorini_fuzz -max_total_time=60 /tmp/ci-corpus
#include <cstdint>
#include <cstdlib>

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
#include "k72test/fuzz_replay.h"

// colorini_fuzz [--runs N] FILE|DIR...
int main(int argc, char** argv) {
  static const char* const pieces[] = {" ", ";", "\n", "\r", "\t", "ON_YOUR_MARK", "0x", "-", "9999999999999", "\0"};
  return k72test::fuzz_replay(argc, argv, pieces);
}
#endif
