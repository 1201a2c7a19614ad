// libFuzzer entry for the conversion data reader.
#include "rovu_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rovutest::fuzz_one(data, size);
  return 0;
}
