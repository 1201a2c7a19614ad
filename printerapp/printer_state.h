// What the printer application knows of one printer from its last queries
// (status word, consumables, versions), and how that shows over IPP:
// printer-state-reasons, supply levels and the medium ready.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media.h"
#include "printer_command.h"

namespace k72app {

// Conditions the printer reports in its status code that a person has to
// remedy.
constexpr WORD kCodeRibbonEnd = 0x8100;
constexpr WORD kCodeFilmEnd = 0x8103;
constexpr WORD kCodeNoRibbon = 0x8104;
constexpr WORD kCodeNoDisc = 0x8203;
constexpr WORD kCodeDoorOpen = 0x8500;

struct PrinterSnapshot {
  bool answered = false;  // the status word was read
  StatusWord status{};
  std::optional<ConsumablesInfo> consumables;
  std::optional<VersionInfo> version;
};

struct StateReasons {
  pappl_preason_t reasons = PAPPL_PREASON_NONE;
  std::string message;  // empty when all is well
};

// The state reasons of a snapshot: no reply -> offline; no ribbon, ribbon
// or film used up -> marker-supply-empty; door open -> door-open (and
// cover-open, which PAPPL 1.3.1 can show); no disc
// for the transfer -> media-needed; the tray in without a disc ->
// media-empty; any other error code -> other with the code in the message.
StateReasons state_reasons(const PrinterSnapshot& snapshot);

// Ribbon and film as IPP supplies (levels 0-100); none without a
// consumables reply.
std::vector<pappl_supply_t> supplies(const PrinterSnapshot& snapshot);

// The medium the printer is set up for (the 8 cm flag of the status
// word): the ready medium.
Medium loaded_medium(const PrinterSnapshot& snapshot);

// Every reason this module sets (so that old ones can be cleared).
constexpr pappl_preason_t kPrinterReasons = PAPPL_PREASON_OFFLINE | PAPPL_PREASON_MARKER_SUPPLY_EMPTY |
                                            PAPPL_PREASON_DOOR_OPEN | PAPPL_PREASON_COVER_OPEN |
                                            PAPPL_PREASON_MEDIA_NEEDED | PAPPL_PREASON_MEDIA_EMPTY |
                                            PAPPL_PREASON_OTHER;

}  // namespace k72app
