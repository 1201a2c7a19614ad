// The run-time choice of the processor-specific forms of hot loops: they
// run where the processor has the instructions, unless K72_SCALAR=1 in the
// environment forces the plain forms (for comparison and for the tests of
// the plain forms). Both forms give the same bytes.
#pragma once

#include <cstdlib>

namespace rovu {

inline bool scalar_forced() {
  const char* force = std::getenv("K72_SCALAR");
  return force && *force == '1';
}

}  // namespace rovu
