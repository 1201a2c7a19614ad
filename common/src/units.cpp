/*
 * Converts whole millimetres to dots and back, rounding up on the first decimal alone.
 */
#include "units.h"

#include <climits>
#include <cmath>

namespace {

// Later decimals are dropped: 1 dot is 0.0635 mm and gives 0, 2 dots are 0.127 mm and give 1.
int round_up_first_decimal(double v) {
  double magnitude = std::fabs(v);
  if (magnitude >= static_cast<double>(INT_MAX)) return v < 0 ? INT_MIN : INT_MAX;
  long long tenths = static_cast<long long>(magnitude * 10.0);
  long long result = tenths / 10 + (tenths % 10 != 0 ? 1 : 0);
  if (result > INT_MAX) result = INT_MAX;
  return static_cast<int>(v < 0 ? -result : result);
}

}  // namespace

int mm_to_dots(int mm) { return round_up_first_decimal(mm * 15.748031496062993); }

int dots_to_mm(int dots) { return round_up_first_decimal(dots * 0.0635); }
