// PAPPL jobs printed through the platform's print path: a device context
// on the queue, one page of the driver's size per document page drawn at
// 1:1, the copies as the document's copy count, and the spooler job
// followed to its end. PDF, PNG and JPEG documents are rendered by
// k72-render (a child process); PWG and Apple raster come in through the
// driver's raster callbacks.
#pragma once

#include <pappl/pappl.h>

namespace k72app {

// The format the driver names as its own; no document comes in it (raw
// jobs are refused): the filters print PDF, PNG and JPEG to it.
constexpr const char* kDeviceFormat = "application/vnd.vorn-k72";

// The raster and raw-file callbacks of the driver.
void install_job_callbacks(pappl_pr_driver_data_t* data);

// The filters for PDF, PNG and JPEG documents.
void register_document_filters(pappl_system_t* system);

}  // namespace k72app
