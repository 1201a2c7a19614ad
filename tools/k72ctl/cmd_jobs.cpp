// k72ctl jobs, cancel and restart: the spooler's jobs.
#include <cstdio>

#include "command.h"
#include "k72/strings.h"
#include "spooler_util.h"

namespace k72ctl {
namespace {

const char kJobsUsage[] =
    "usage: k72ctl jobs [PRINTER]\n"
    "\n"
    "Prints \"ID<TAB>PRINTER<TAB>DOCUMENT<TAB>USER<TAB>STATUS<TAB>PRINTED/TOTAL\" per job\n"
    "of every queue (or of PRINTER), in queue order. STATUS lists the job's status\n"
    "bits (spooling, printing, paused, error, deleting, printed, restart) or \"queued\".\n"
    "A job that says why it stopped (a failure, or interrupted by a restart of the\n"
    "spooler) has that text in a seventh column.";

const char kCancelUsage[] =
    "usage: k72ctl cancel ID\n"
    "\n"
    "Cancels the job with that id on whichever queue holds it. Your own jobs, or\n"
    "any job with administrator rights.";

const char kRestartUsage[] =
    "usage: k72ctl restart ID\n"
    "\n"
    "Prints the job with that id again from its start (for example one interrupted\n"
    "by a restart of the spooler). Your own jobs, or any job with administrator rights.";

std::string status_words(DWORD status) {
  static const struct {
    DWORD bit;
    const char* word;
  } words[] = {{JOB_STATUS_SPOOLING, "spooling"}, {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_PAUSED, "paused"},
               {JOB_STATUS_ERROR, "error"},       {JOB_STATUS_DELETING, "deleting"}, {JOB_STATUS_PRINTED, "printed"},
               {JOB_STATUS_RESTART, "restart"}};
  std::string out;
  for (const auto& w : words)
    if (status & w.bit) out += (out.empty() ? "" : ",") + std::string(w.word);
  return out.empty() ? "queued" : out;
}

struct Job {
  std::string printer;
  DWORD id, status, printed, total;
  std::string document, user, status_text;
};

// Jobs of one queue, or false with the error.
bool queue_jobs(const std::string& printer, std::vector<Job>& out, DWORD& error) {
  HANDLE h = open_queue(printer, false);
  if (!h) {
    error = GetLastError();
    return false;
  }
  DWORD needed = 0, count = 0;
  EnumJobsW(h, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed + 1);
  bool ok = EnumJobsW(h, 0, 0xFFFFFFFF, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count);
  error = ok ? 0 : GetLastError();
  if (ok) {
    auto* j = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
      out.push_back({printer, j[i].JobId, j[i].Status, j[i].PagesPrinted, j[i].TotalPages, k72::to_utf8(j[i].pDocument),
                     k72::to_utf8(j[i].pUserName), j[i].pStatus ? k72::to_utf8(j[i].pStatus) : ""});
  }
  ClosePrinter(h);
  return ok;
}

bool all_jobs(const std::vector<std::string>& only, std::vector<Job>& out, std::string& what, DWORD& error) {
  std::vector<std::string> names = only;
  if (names.empty()) {
    std::vector<k72::spooler::Queue> queues;
    if ((error = k72::spooler::list_queues(queues))) {
      what = "list";
      return false;
    }
    for (const auto& q : queues) names.push_back(q.name);
  }
  for (const auto& n : names) {
    if (!queue_jobs(n, out, error)) {
      what = n;
      return false;
    }
  }
  return true;
}

int jobs(const std::vector<std::string>& args) {
  if (args.size() > 2) return fail("jobs", "bad arguments (see k72ctl jobs --help)");
  std::vector<Job> list;
  std::string what;
  DWORD error = 0;
  if (!all_jobs({args.begin() + 1, args.end()}, list, what, error)) return spooler_fail("jobs", what, error);
  for (const auto& j : list) {
    std::printf("%u\t%s\t%s\t%s\t%s\t%u/%u", j.id, j.printer.c_str(), j.document.c_str(), j.user.c_str(),
                status_words(j.status).c_str(), j.printed, j.total);
    if (!j.status_text.empty()) std::printf("\t%s", j.status_text.c_str());
    std::printf("\n");
  }
  return 0;
}

// k72ctl cancel|restart ID: one job control on whichever queue holds the job.
int control(const std::vector<std::string>& args, const char* name, DWORD command) {
  if (args.size() != 2) return fail(name, std::string("expected one job id (see k72ctl ") + name + " --help)");
  char* end = nullptr;
  unsigned long id = std::strtoul(args[1].c_str(), &end, 10);
  if (args[1].empty() || *end || id == 0 || id > 0xFFFFFFFFul) return fail(name, "not a job id: " + args[1]);
  std::vector<Job> list;
  std::string what;
  DWORD error = 0;
  if (!all_jobs({}, list, what, error)) return spooler_fail(name, what, error);
  for (const auto& j : list) {
    if (j.id != id) continue;
    // An administrator may control anyone's job; others their own.
    HANDLE h = open_queue(j.printer, true);
    if (!h) h = open_queue(j.printer, false);
    if (!h) return spooler_fail(name, j.printer, GetLastError());
    BOOL ok = SetJobW(h, j.id, 0, nullptr, command);
    DWORD err = GetLastError();
    ClosePrinter(h);
    return ok ? 0 : spooler_fail(name, "job " + args[1], err);
  }
  return fail(name, "no job " + args[1]);
}

int cancel(const std::vector<std::string>& args) { return control(args, "cancel", JOB_CONTROL_CANCEL); }
int restart(const std::vector<std::string>& args) { return control(args, "restart", JOB_CONTROL_RESTART); }

}  // namespace
}  // namespace k72ctl

K72CTL_COMMAND(jobs, "jobs", "list the spooler's jobs", k72ctl::kJobsUsage, k72ctl::jobs);
K72CTL_COMMAND(cancel, "cancel", "cancel a print job", k72ctl::kCancelUsage, k72ctl::cancel);
K72CTL_COMMAND(restart, "restart", "print a job again from its start", k72ctl::kRestartUsage, k72ctl::restart);
