// Jobs recorded by an application's device context are played through the
// queue's graphics driver (k72/gdi.h).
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
  job.error = gdi::play_recorded_job(play);
  return job.error == 0;
}

const bool registered = [] {
  register_datatype(gdi::kRecordedDatatype, play);
  return true;
}();

}  // namespace
}  // namespace k72::spoold
