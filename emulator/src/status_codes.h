// Status codes the emulated printer reports in bytes 2-3 of the status word.
#pragma once

#include <cstdint>

namespace k72emu {

namespace code {
inline constexpr uint16_t idle = 0x0000;
inline constexpr uint16_t preparing = 0x0100;      // image announced, buffers being set up
inline constexpr uint16_t printing = 0x7F00;
inline constexpr uint16_t transferring = 0x7F01;
inline constexpr uint16_t tray_out_moving = 0x7F10;
inline constexpr uint16_t tray_in_moving = 0x7F11;
inline constexpr uint16_t platen_rotating = 0x7F20;
inline constexpr uint16_t busy_write = 0x7FFF;

// Host errors: the printer refused what it was sent.
inline constexpr uint16_t unknown_command = 0x8010;
inline constexpr uint16_t wrong_length = 0x8011;
inline constexpr uint16_t bad_parameter = 0x8012;
inline constexpr uint16_t bad_plane_size = 0x8013;
inline constexpr uint16_t no_image = 0x8014;
inline constexpr uint16_t ribbon_mismatch = 0x8015;
inline constexpr uint16_t not_now = 0x8016;
inline constexpr uint16_t firmware_sequence = 0x8020;
inline constexpr uint16_t firmware_checksum = 0x8021;
inline constexpr uint16_t firmware_length = 0x8022;

// Conditions a person has to remedy.
inline constexpr uint16_t ribbon_end = 0x8100;
inline constexpr uint16_t film_end = 0x8103;
inline constexpr uint16_t no_ribbon = 0x8104;
inline constexpr uint16_t no_disc = 0x8203;
inline constexpr uint16_t door_open = 0x8500;
}  // namespace code

// Flag bits of status byte 1.
namespace flag {
inline constexpr uint8_t tray_out = 0x01;
inline constexpr uint8_t disc = 0x02;
inline constexpr uint8_t small_disc = 0x10;
}  // namespace flag

}  // namespace k72emu
