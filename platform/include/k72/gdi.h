// Printing through the graphics engine: the data type of recorded jobs and
// the player the spooler runs for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "k72/spooler.h"

namespace k72::gdi {

// The data type an application's device context spools its pages as.
inline constexpr const char16_t* kRecordedDatatype = u"K72EMF";

struct Spooled {
  uint64_t size = 0;
  bool complete = false;
};

struct PlayJob {
  uint32_t id = 0;
  std::u16string printer, document;
  std::filesystem::path spool_file;
  // The driver's WritePrinter and ReadPrinter on its printer handle.
  std::function<bool(const uint8_t* data, size_t size)> write;
  std::function<bool(uint8_t* data, uint32_t size, uint32_t* got)> read;
  // True once the job is cancelled or deleted (EngCheckAbort).
  std::function<bool()> cancelled;
  // Called after each page the driver sent (DrvSendPage TRUE).
  std::function<void()> page_sent;
  // Printer data the driver sees for this job alone on handles of its
  // printer (k72::spooler::DataOverlay), such as the job's output mode.
  std::vector<spooler::DataOverlayValue> printer_data;
  // Called when the driver reports the job failed (SetJobW level 1 with
  // JOB_STATUS_ERROR on its handle), with its reason.
  std::function<void(std::u16string_view reason)> failed;
  // For a job still being spooled: waits until more than `have` bytes are
  // spooled, the spooling has ended or the job is cancelled, and tells how
  // many bytes are spooled (complete records and pieces of them) and
  // whether that is all. Unset: the spool file is complete.
  std::function<Spooled(uint64_t have)> wait_spooled;
};

// Plays a recorded job through the printer's driver: the library is loaded
// and enabled, a device made with the job's devmode and a printer handle
// whose writes and reads are the job's, the surface enabled, the document
// started, each page started, drawn and sent, the document ended and
// everything disabled and unloaded again. Returns 0 when every page was
// sent; ERROR_CANCELLED when the job was cancelled (or the driver said so);
// ERROR_INVALID_DATA for a recording that is not well formed; otherwise the
// driver's or engine's error. A complete recording is checked whole before
// the driver is loaded; one still being spooled (wait_spooled) is played
// as it grows: its header is checked before the driver is loaded, and each
// page is played once all its records are spooled and checked.
uint32_t play_recorded_job(const PlayJob& job);

}  // namespace k72::gdi
