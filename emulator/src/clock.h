// Platform time for the emulator's mechanism: milliseconds that run
// K72_TIME_SCALE times shorter in real time when the scale is below 1.
#pragma once

#include <cstdint>

namespace k72emu {

int64_t platform_now_ms();
// Real milliseconds that correspond to a platform duration (at least 1).
int real_ms_for(int64_t platform_ms);

}  // namespace k72emu
