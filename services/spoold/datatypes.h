// Data types a job may carry besides RAW. A processor registered for a data
// type despools such a job: it reads the spool file and writes what the
// printer is to get through the job's document on the port (reads of the
// printer's replies pass the same way). A processor that plays while
// spooling may be given a job still being spooled, with wait_spooled to
// learn how it grows; any other waits until its job is completely spooled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "k72/spooler.h"

namespace k72::spoold {

struct DespoolJob {
  uint32_t id = 0;
  std::u16string printer, document, datatype;
  std::filesystem::path spool_file;
  // To the port (or the job's output file), trying again while the port
  // refuses data; false once the job is cancelled or the service stops.
  std::function<bool(const uint8_t* data, size_t size)> write;
  // What the printer sent back; 0 bytes after the port's bounded wait.
  std::function<bool(uint8_t* data, uint32_t size, uint32_t* got)> read;
  std::function<bool()> cancelled;
  // Printer data the processor's driver is to see for this job alone.
  std::vector<spooler::DataOverlayValue> printer_data;
  // A processor that knows its pages reports each one sent; the job's
  // pages printed then count these instead of spool offsets.
  std::function<void()> page_sent;
  // Set for a job still being spooled: waits until more than `have` bytes
  // are spooled, the spooling has ended, or the job is cancelled (or
  // paused: it waits while paused); *size is the bytes spooled so far,
  // *complete whether that is all.
  std::function<void(uint64_t have, uint64_t* size, bool* complete)> wait_spooled;
  // Set by a processor that fails: ERROR_CANCELLED cancels the job, any
  // other number leaves it in error with that reason in its status text.
  uint32_t error = 0;
  // Set by a processor whose driver reported the job failed (a page that
  // ended after a failure notice): the job ends in error with this reason,
  // even when every page was sent.
  std::u16string reported_failure;
};

// Returns true when the job was printed completely.
using DatatypeProcessor = std::function<bool(DespoolJob& job)>;

// Names compare without regard to case; a later registration replaces one.
// plays_while_spooling: the processor can take a job still being spooled.
void register_datatype(const std::u16string& name, DatatypeProcessor processor, bool plays_while_spooling = false);
const DatatypeProcessor* find_datatype(const std::u16string& name);
bool is_raw_datatype(const std::u16string& name);
// Whether a job of the type may be despooled while it is still spooled:
// raw data, and the types whose processor plays while spooling.
bool streams_while_spooling(const std::u16string& name);

}  // namespace k72::spoold
