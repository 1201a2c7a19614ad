// Lengths: dots of 1/400 inch in the settings store and towards the printer,
// whole millimetres on the pages.
#pragma once

// x mm in dots: the integer part of x * 400 / 25.4, plus 1 when its first
// decimal digit is not 0 (1889.76 gives 1890, 2.05 gives 2). Negative
// lengths are treated by their magnitude; results saturate at the int range.
int mm_to_dots(int mm);

// x dots in mm, by the same rule with the factor 25.4 / 400.
int dots_to_mm(int dots);
