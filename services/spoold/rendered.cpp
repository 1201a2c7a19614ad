// Jobs recorded by an application's device context are played through the
// queue's graphics driver (k72/gdi.h), page by page while they are spooled.
#include "datatypes.h"
#include "k72/gdi.h"

namespace k72::spoold {
namespace {

bool play(DespoolJob& job) {
  gdi::PlayJob play;
  play.id = job.id;
  play.printer = job.printer;
  play.document = job.document;
  play.spool_file = job.spool_file;
  play.write = job.write;
  play.read = job.read;
  play.cancelled = job.cancelled;
  play.page_sent = job.page_sent;
  play.printer_data = job.printer_data;
  play.failed = [&job](std::u16string_view reason) { job.reported_failure = reason; };
  if (job.wait_spooled)
    play.wait_spooled = [&job](uint64_t have) {
      gdi::Spooled now;
      job.wait_spooled(have, &now.size, &now.complete);
      return now;
    };
  job.error = gdi::play_recorded_job(play);
  return job.error == 0;
}

const bool registered = [] {
  register_datatype(gdi::kRecordedDatatype, play, true);
  return true;
}();

}  // namespace
}  // namespace k72::spoold
