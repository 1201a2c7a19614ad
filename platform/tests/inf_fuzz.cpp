// The INF reader and what the device installation reads from a package, on
// any bytes: nothing may read outside the input or crash.
#include <cstdint>

#include "k72/inf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k72::inf::File f;
  unsigned line = 0;
  if (k72::inf::parse({data, size}, f, &line) != 0) return 0;
  for (const auto& model : k72::inf::models(f)) {
    auto install = k72::inf::printer_install(f, model.install_section);
    (void)install;
  }
  (void)f.value(u"Version", u"Signature");
  (void)f.find_line(u"Vorn", u"");
  return 0;
}

#ifndef K72_LIBFUZZER
#include "k72test/fuzz_replay.h"
int main(int argc, char** argv) { return k72test::fuzz_replay(argc, argv); }
#endif
