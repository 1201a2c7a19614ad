#include "printer_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ribbon.h"

namespace k72app {

namespace {

std::string code_text(WORD code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", code);
  return buf;
}

void describe(pappl_supply_t& s, const char* text) {
  std::snprintf(s.description, sizeof s.description, "%s", text);
}

}  // namespace

StateReasons state_reasons(const PrinterSnapshot& snapshot) {
  StateReasons out;
  if (!snapshot.answered) {
    out.reasons = PAPPL_PREASON_OFFLINE;
    out.message = "The printer does not answer.";
    return out;
  }
  if (snapshot.consumables && GetRibbonType(snapshot.consumables->ribbonType, snapshot.consumables->ribbonKind) ==
                                  RIBBON_NONE) {
    out.reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
    out.message = "No ribbon is loaded.";
  }
  const WORD code = snapshot.status.code;
  // The tray is in without a disc on it (after a print the tray stays out
  // with the printed disc until the next job loads it).
  if (code == 0 && !(snapshot.status.flags & (STATUS_FLAG_TRAY_NOT_LOADED | STATUS_FLAG_DISC_PRESENT))) {
    out.reasons |= PAPPL_PREASON_MEDIA_EMPTY;
    out.message = "No disc is on the tray.";
  }
  switch (code) {
    case kCodeNoRibbon:
      out.reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
      out.message = "No ribbon is loaded.";
      break;
    case kCodeRibbonEnd:
      out.reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
      out.message = "The ribbon is used up.";
      break;
    case kCodeFilmEnd:
      out.reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
      out.message = "The transfer film is used up.";
      break;
    case kCodeDoorOpen:
      // PAPPL 1.3.1 lists no reason above toner-low in its answers, so
      // door-open alone would show nothing: cover-open goes with it.
      out.reasons |= PAPPL_PREASON_DOOR_OPEN | PAPPL_PREASON_COVER_OPEN;
      out.message = "The printer's door is open.";
      break;
    case kCodeNoDisc:
      out.reasons |= PAPPL_PREASON_MEDIA_NEEDED;
      out.message = "No disc is in the printer.";
      break;
    default:
      // Waiting (0x8002) is a busy printer, not an error.
      if ((code & 0x8000) && classify_status_code(code) != STATUS_WAITING) {
        out.reasons |= PAPPL_PREASON_OTHER;
        out.message = "Printer error " + code_text(code) + ".";
      }
      break;
  }
  return out;
}

std::vector<pappl_supply_t> supplies(const PrinterSnapshot& snapshot) {
  std::vector<pappl_supply_t> out;
  if (!snapshot.consumables) return out;
  const ConsumablesInfo& c = *snapshot.consumables;
  const int ribbon = GetRibbonType(c.ribbonType, c.ribbonKind);
  pappl_supply_t r{};
  // Not the "multiple" colour: PAPPL's supplies page reads past its colour
  // table for it.
  r.color = ribbon == RIBBON_MONO ? PAPPL_SUPPLY_COLOR_BLACK : PAPPL_SUPPLY_COLOR_NO_COLOR;
  r.is_consumed = true;
  r.level = ribbon == RIBBON_NONE ? 0 : std::clamp<int>(c.ribbonLeft, 0, 100);
  r.type = c.ribbonKind == 0 ? PAPPL_SUPPLY_TYPE_INK_RIBBON : PAPPL_SUPPLY_TYPE_RIBBON_WAX;
  static const char* const kRibbonNames[] = {"Photo ribbon", "Color ribbon", "Monochrome ribbon", "Color(+P) ribbon"};
  describe(r, ribbon <= RIBBON_COLOR_P ? kRibbonNames[ribbon] : ribbon == RIBBON_NONE ? "No ribbon" : "Ribbon");
  out.push_back(r);
  pappl_supply_t f{};
  f.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
  f.is_consumed = true;
  f.level = std::clamp<int>(c.filmLeft, 0, 100);
  f.type = PAPPL_SUPPLY_TYPE_TRANSFER_UNIT;
  describe(f, "Transfer film");
  out.push_back(f);
  return out;
}

Medium loaded_medium(const PrinterSnapshot& snapshot) {
  return (snapshot.status.flags & STATUS_FLAG_MEDIUM_8CM) ? Medium::Disc80 : Medium::Disc120;
}

}  // namespace k72app
