// The printer application's process-wide state: the PAPPL system, the
// printer queries, the document renderer and the settings every callback
// uses.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "job_preview.h"
#include "job_threads.h"
#include "pause_state.h"
#include "session_boxes.h"
#include "status_monitor.h"

namespace k72app {

// Documents above this size are refused at submission (the setting
// "max-document-size", in bytes).
constexpr size_t kDefaultMaxDocumentBytes = size_t{256} << 20;

struct App {
  pappl_system_t* system = nullptr;
  StatusMonitor monitor;
  PauseState paused;
  SessionBoxes boxes;
  JobThreads job_threads;
  JobPreviews previews;
  std::filesystem::path renderer;  // k72-render beside the program
  std::string state_file;          // PAPPL's state
  size_t max_document_bytes = kDefaultMaxDocumentBytes;
};

App& app();

// The server is stopping (a stop signal, or PAPPL's Shutdown): running jobs
// end as if cancelled and no new one starts, so that none runs on when
// PAPPL frees its jobs.
bool server_stopping();

// The K-72 queue a printer prints to, from its k72:// device URI; empty
// when the URI is not one.
std::u16string printer_queue(pappl_printer_t* printer);

}  // namespace k72app
