// The job pages of the web interface: "Job Previews" lists a printer's
// jobs, each job's page shows its state and the picture of its disc as it
// is printed (JobPreviews), served as a PNG beside the page.
#pragma once

#include <pappl/pappl.h>

namespace k72app {

// Adds the pages of a printer (from PAPPL's printer-created callback, or
// for the printers of the state file after PAPPL has listed them).
void add_preview_pages(pappl_printer_t* printer);

}  // namespace k72app
