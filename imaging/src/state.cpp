/*
 * Creates the library's single State on first use and passes log messages from the rest of the
 * library to writers supplied by the caller. The exported setters store the writers, the number
 * sent with each message and a directory in that State, then log through it, so a setter's own
 * message already uses the new values.
 */
#include "rovu_state.h"

namespace rovu {

State& state() {
  // The gamma table is all zeros before the first build; the geometry is the
  // printer raster until ROVU_SetGeom changes it.
  static State s = [] {
    State t{};
    t.next_x = 2040;
    t.next_y = 2048;
    // Runs while the static is still being initialised, so head_coefficient must not reach
    // state(), not even through a log helper.
    t.head_coef = head_coefficient(0, 0);
    return t;
  }();
  return s;
}

void log_text(const char* text) {
  State& s = state();
  if (s.log_text) s.log_text(s.sn, 'W', text);
}

void log_dec(const char* text, int value) {
  State& s = state();
  if (s.log_dec) s.log_dec(s.sn, 'W', text, value);
}

void log_hex(const char* text, uintptr_t value) {
  State& s = state();
  if (s.log_hex) s.log_hex(s.sn, 'W', text, value);
}

void log_str(const char* text, const char* value) {
  State& s = state();
  if (s.log_str) s.log_str(s.sn, 'W', text, value);
}

void log_wstr(const char* text, const WCHAR* value) {
  State& s = state();
  if (s.log_wstr) s.log_wstr(s.sn, 'W', text, value);
}

}  // namespace rovu

using rovu::state;

K72_EXPORT void WINAPI NCA2_SetDebugMessage(NCA2_LOG_WSTR log_wstr, NCA2_LOG_HEX log_hex,
                                            NCA2_LOG_DEC log_dec, NCA2_LOG_STR log_str,
                                            NCA2_LOG_TEXT log_text) {
  rovu::State& s = state();
  // A null writer silences just its own kind of message.
  s.log_wstr = log_wstr;
  s.log_hex = log_hex;
  s.log_dec = log_dec;
  s.log_str = log_str;
  s.log_text = log_text;
  rovu::log_text("NCA2_SetDebugMessage");
}

K72_EXPORT void WINAPI NCA2_SetSN(INT sn) {
  state().sn = sn;
  rovu::log_dec("NCA2_SetSN:", sn);
}

K72_EXPORT void WINAPI NCA2_InfoDir(LPCWSTR dir) {
  rovu::State& s = state();
  size_t n = 0;
  if (dir) {
    // Stops at MAX_PATH - 1 characters, cutting longer paths to leave room for the terminator; a
    // null dir stores an empty string.
    while (n + 1 < MAX_PATH && dir[n]) {
      s.info_dir[n] = dir[n];
      ++n;
    }
  }
  s.info_dir[n] = 0;
  rovu::log_wstr("NCA2_InfoDir:", s.info_dir);
}
