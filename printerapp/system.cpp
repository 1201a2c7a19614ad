#include "system.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "device.h"
#include "driver.h"
#include "job.h"
#include "k72/root.h"
#include "web_preview.h"
#include "web_settings.h"

namespace k72app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLoopback = "loopback";
constexpr int kTimerSeconds = 1;

App g_app;

std::string option(int n, cups_option_t* options, const char* name, const char* fallback) {
  const char* v = cupsGetOption(name, n, options);
  return v && *v ? v : fallback;
}

pappl_loglevel_t log_level(const std::string& name) {
  if (name == "debug") return PAPPL_LOGLEVEL_DEBUG;
  if (name == "warn") return PAPPL_LOGLEVEL_WARN;
  if (name == "error") return PAPPL_LOGLEVEL_ERROR;
  if (name == "fatal") return PAPPL_LOGLEVEL_FATAL;
  return PAPPL_LOGLEVEL_INFO;
}

// A stop signal (SIGTERM, SIGINT) came.
std::atomic<bool> g_stop_signal{false};

// The stop signals are taken by a thread of their own, which shuts PAPPL's
// server down. PAPPL's own handler would only note the signal where no job
// sees it, let the active jobs run on for up to a minute and then free
// them, running or not; through a shutdown the jobs learn of it
// (server_stopping) and end first. Called before PAPPL starts its threads,
// which inherit the blocked signals.
void take_stop_signals(pappl_system_t* system) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([system, stops] {
    int sig = 0;
    if (sigwait(&stops, &sig) != 0) return;
    g_stop_signal.store(true);
    papplLog(system, PAPPL_LOGLEVEL_INFO, "Stopping on signal %d.", sig);
    papplSystemShutdown(system);
  }).detach();
}

bool status_timer(pappl_system_t* system, void*) {
  app().monitor.tick(system);
  app().paused.scan(system);
  return true;
}

void note_event(pappl_system_t*, pappl_printer_t* printer, pappl_job_t*, pappl_event_t event, void*) {
  app().paused.note_event(printer, event);
}

bool save_state(pappl_system_t* system, void*) { return papplSystemSaveState(system, app().state_file.c_str()); }

// The printer's own pages of the web interface.
void add_pages(pappl_printer_t* printer, void*) {
  add_settings_page(printer, nullptr);
  add_preview_pages(printer);
}

fs::path program_dir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

}  // namespace

App& app() { return g_app; }

bool server_stopping() { return g_stop_signal.load() || (g_app.system && papplSystemIsShutdown(g_app.system)); }

std::u16string printer_queue(pappl_printer_t* printer) {
  auto q = uri_queue(papplPrinterGetDeviceURI(printer));
  return q ? *q : std::u16string();
}

pappl_system_t* create_system(int n, cups_option_t* options, void*) {
  const fs::path home = k72::root_dir() / "printer-app";
  std::error_code ec;
  fs::create_directories(home, ec);
  const std::string spool = option(n, options, "spool-directory", (home / "spool").c_str());
  fs::create_directories(spool, ec);
  const std::string log = option(n, options, "log-file", (home / "k72-printer-app.log").c_str());
  const std::string state = option(n, options, "state-file", (home / "k72-printer-app.state").c_str());
  const std::string port_text = option(n, options, "server-port", std::to_string(kDefaultPort).c_str());
  char* end = nullptr;
  const long port = std::strtol(port_text.c_str(), &end, 10);
  if (*end || port < 1 || port > 65535) {
    std::fprintf(stderr, "k72-printer-app: bad server-port \"%s\"\n", port_text.c_str());
    return nullptr;
  }
  const std::string max_doc = option(n, options, "max-document-size", "");
  if (!max_doc.empty()) {
    const unsigned long long v = std::strtoull(max_doc.c_str(), &end, 10);
    if (*end || v == 0) {
      std::fprintf(stderr, "k72-printer-app: bad max-document-size \"%s\"\n", max_doc.c_str());
      return nullptr;
    }
    g_app.max_document_bytes = static_cast<size_t>(v);
  }
  const pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                    PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_NO_TLS;
  pappl_system_t* system =
      papplSystemCreate(soptions, option(n, options, "system-name", "K-72 Printer Application").c_str(),
                        static_cast<int>(port), "_print,_universal", spool.c_str(), log.c_str(),
                        log_level(option(n, options, "log-level", "info")), nullptr, false);
  if (!system) return nullptr;

  // Loopback only unless asked otherwise: both address families, since
  // "localhost" binds only one.
  const std::string listen = option(n, options, "listen-hostname", kLoopback);
  bool listening = false;
  if (listen == kLoopback) {
    listening = papplSystemAddListeners(system, "127.0.0.1");
    listening = papplSystemAddListeners(system, "::1") || listening;
  } else if (listen == "*") {
    listening = papplSystemAddListeners(system, nullptr);
  } else {
    listening = papplSystemAddListeners(system, listen.c_str());
  }
  if (!listening) {
    std::fprintf(stderr, "k72-printer-app: cannot listen on %s port %ld\n", listen.c_str(), port);
    papplSystemDelete(system);
    return nullptr;
  }
  papplSystemSetHostName(system, "localhost");
  // PAPPL's page footer reads this text; without one it fails.
  papplSystemSetFooterHTML(system, "K-72 disc label printer");
  auto list = drivers();
  papplSystemSetPrinterDrivers(system, static_cast<int>(list.size()), list.data(), autoadd_callback,
                               add_pages, driver_callback, nullptr);
  register_document_filters(system);
  g_app.system = system;
  g_app.renderer = program_dir() / "k72-render";
  g_app.previews.set_folder(home / "previews");
  papplSystemLoadState(system, state.c_str());
  g_app.paused.load(home / "paused-printers");
  g_app.paused.restore(system);
  // Printers from the state file get their pages here (PAPPL calls the
  // created callback for new printers only); collected first, since pages
  // must not be added while PAPPL iterates its printers.
  std::vector<pappl_printer_t*> loaded;
  papplSystemIteratePrinters(
      system, [](pappl_printer_t* p, void* d) { static_cast<std::vector<pappl_printer_t*>*>(d)->push_back(p); },
      &loaded);
  for (pappl_printer_t* p : loaded) add_pages(p, nullptr);
  papplSystemSetEventCallback(system, note_event, nullptr);
  g_app.state_file = state;
  papplSystemSetSaveCallback(system, save_state, nullptr);
  papplSystemAddTimerCallback(system, 0, kTimerSeconds, status_timer, nullptr);
  take_stop_signals(system);
  g_app.monitor.start();
  // With "message-boxes=web" the driver's message boxes of the jobs come
  // to this agent and wait for an answer in the web interface.
  if (option(n, options, "message-boxes", "off") == "web") {
    std::string agent_error;
    if (!g_app.boxes.start(&agent_error))
      papplLog(system, PAPPL_LOGLEVEL_WARN, "No session agent for the driver's messages: %s", agent_error.c_str());
  }
  return system;
}

}  // namespace k72app
