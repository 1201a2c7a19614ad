// The timed side of the printer: printing, transfer, tray, busy periods.
// Nothing runs on its own; advance() plays every deadline up to now in order.
#include <algorithm>
#include <limits>

#include "printer.h"
#include "status_codes.h"

namespace k72emu {

namespace {
// Stands for "no deadline": later than real times, so it drops out of every std::min below.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
}

bool Printer::busy(int64_t now) const { return now < busy_until_; }

// Pending is cleared before the check, so a refused transfer is not tried again by itself. The
// time at is when the transfer begins, which advance() may be playing back later than it happened.
void Printer::start_transfer(int64_t at) {
  transfer_pending_ = false;
  if (tray_ != Tray::in || !st_.disc) {
    attention_ = code::no_disc;
    note("transfer refused: no disc in the printer (0x8203)", at);
    return;
  }
  transfer_phase_ = 1;
  transfer_until_ = at + sc_.timings.transfer_ms;
  note("transfer started", at);
}

// tray_out is set for both directions, and only the arrival in advance() clears it. A state saved
// while the tray moves in thus starts up again with the tray out.
void Printer::start_tray(bool load, int64_t at) {
  tray_ = load ? Tray::moving_in : Tray::moving_out;
  tray_until_ = at + sc_.timings.tray_ms;
  if (load) load_brings_disc_ = sc_.disc_on_load;
  st_.tray_out = true;
}

// Each pass plays the earliest deadline, and follow-ups count from that deadline rather than from
// the call. With a print due at 100, a transfer pending, transfer_ms 50 and tray_ms 30,
// advance(200) ends the print at 100, the transfer at 150 and has the tray out at 180.
void Printer::advance(int64_t now) {
  if (now < now_) now = now_;  // the clock never runs backwards here
  for (;;) {
    int64_t next = kNever;
    if (print_until_ >= 0) next = std::min(next, print_until_);
    if (transfer_phase_ != 0) next = std::min(next, transfer_until_);
    if (tray_ == Tray::moving_in || tray_ == Tray::moving_out) next = std::min(next, tray_until_);
    // The simulated user acts only once the tray is out and the transfer has settled. A negative
    // reload_tray_ms turns this off.
    int64_t reload = kNever;
    if (tray_ == Tray::out && transfer_phase_ == 0 && sc_.reload_tray_ms >= 0)
      reload = tray_out_since_ + sc_.reload_tray_ms;
    next = std::min(next, reload);
    if (next > now) break;
    now_ = next;

    // One event is played per pass. Others due at the same moment stay due and follow in the order
    // of these branches. Each branch must clear or move its own deadline, or the loop would not
    // end.
    if (print_until_ == next) {
      print_until_ = -1;
      film_printed_ = true;
      note("print finished", next);
      if (transfer_pending_) start_transfer(next);
    } else if (transfer_phase_ != 0 && transfer_until_ == next) {
      if (transfer_phase_ == 1) {
        // Done: the printed disc comes out on the tray.
        film_printed_ = false;
        ++st_.second_count;
        transfer_phase_ = 2;
        tray_ = Tray::moving_out;
        st_.tray_out = true;
        // During phase 2 the transfer deadline brings the tray out, so the tray's own deadline is
        // put out of reach to keep the branch below from playing the same arrival.
        tray_until_ = kNever;
        transfer_until_ = next + sc_.timings.tray_ms;
        stored(Stored::state);
      } else if (transfer_phase_ == 2) {
        tray_ = Tray::out;
        tray_out_since_ = next;
        // Phase 3 is the settling time: the tray is already out, but the status still says
        // transferring.
        transfer_phase_ = 3;
        transfer_until_ = next + sc_.timings.transfer_settle_ms;
        note("transfer finished, tray out", next);
        if (load_after_eject_) {
          load_after_eject_ = false;
          start_tray(true, next);
        }
      } else {
        transfer_phase_ = 0;
      }
    } else if ((tray_ == Tray::moving_in || tray_ == Tray::moving_out) && tray_until_ == next) {
      if (tray_ == Tray::moving_in) {
        tray_ = Tray::in;
        st_.tray_out = false;
        // Decided when the load began, though a scenario fault may have withdrawn the disc since.
        st_.disc = load_brings_disc_;
        note(st_.disc ? "tray in with a disc" : "tray in without a disc", next);
      } else {
        tray_ = Tray::out;
        tray_out_since_ = next;
        note("tray out", next);
      }
      stored(Stored::state);
    } else if (reload == next) {
      note("the user pushes the tray in", next);
      start_tray(true, next);
    }
  }
  now_ = std::max(now_, now);
}

uint8_t Printer::status_flags() const {
  uint8_t f = 0;
  if (tray_ != Tray::in) f |= flag::tray_out;
  if (st_.disc) f |= flag::disc;
  if (st_.small_disc) f |= flag::small_disc;
  return f;
}

// The order of the tests is the priority. A refusal hides everything else, and the tray movement
// at the end of a transfer reads as transferring, not as tray moving. Ribbon and film are looked
// at only when nothing is going on.
uint16_t Printer::status_code(int64_t now) const {
  if (refusal_) return refusal_;
  if (attention_) return attention_;
  if (transfer_phase_ != 0) return code::transferring;
  if (print_until_ >= 0) return code::printing;
  if (now < busy_until_) return code::busy_write;
  if (tray_ == Tray::moving_out) return code::tray_out_moving;
  if (tray_ == Tray::moving_in) return code::tray_in_moving;
  if (now < door_until_) return code::door_open;
  if (now < prepare_until_) return code::preparing;
  if (platen_) return code::platen_rotating;
  if (ribbon_code(st_.ribbon_type, st_.ribbon_kind) == 8) return code::no_ribbon;
  if (st_.ribbon_remaining <= 0) return code::ribbon_end;
  if (st_.film_remaining <= 0) return code::film_end;
  return code::idle;
}

// Deadlines are played first, so the answer fits the time asked for. The code goes out high byte
// first: 0x8203 becomes 0x82, 0x03.
std::array<uint8_t, 4> Printer::peek_status(int64_t now) {
  advance(now);
  uint16_t c = status_code(now_);
  return {0, status_flags(), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

}  // namespace k72emu
