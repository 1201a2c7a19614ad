/*
 * Serves three web resources for a printer: a list of its jobs, a page about one job, and the PNG
 * of that job's disc. add_preview_pages fills a Pages record and gives its address to PAPPL as the
 * callback data, from which the handlers get the printer and the paths back. The list links to the
 * job page with an id query, and the job page points its image at the picture with the same id.
 * The job page and the picture look the preview up again on each request, by printer id and job
 * id, so the handlers keep nothing between requests.
 */
#include "web_preview.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace k72app {

namespace {

constexpr int kRefreshSeconds = 5;  // a page of a job that is not over
constexpr int kListedJobs = 50;

// The callback data of the three handlers. It is filled before registration and only read
// afterwards, so the handlers need no lock.
struct Pages {
  pappl_printer_t* printer;
  std::string list, job, picture;  // paths
};

// The job id of a query such as "id=12".
std::optional<int> query_id(pappl_client_t* client) {
  const char* query = papplClientGetOptions(client);
  if (!query) return std::nullopt;
  // Goes through the parameters between the '&' signs: p moves behind the next '&', or becomes
  // null when there is none, which ends the loop. In "x=1&id=12" the first pass skips "x=1" and
  // the second gives 12.
  for (const char* p = query; p && *p; p = std::strchr(p, '&'), p = p ? p + 1 : nullptr) {
    if (std::strncmp(p, "id=", 3) != 0) continue;
    char* end = nullptr;
    const long id = std::strtol(p + 3, &end, 10);
    // Refuses "id=" (no digits), "id=12a" (other text behind the number) and numbers that are not
    // positive ints, so the cast below keeps the value. The first id decides: a bad one ends the
    // search even if a good one follows.
    if (end == p + 3 || (*end && *end != '&') || id < 1 || id > INT32_MAX) return std::nullopt;
    return static_cast<int>(id);
  }
  return std::nullopt;
}

const char* state_text(ipp_jstate_t s) {
  switch (s) {
    case IPP_JSTATE_PENDING: return "pending";
    case IPP_JSTATE_HELD: return "held";
    case IPP_JSTATE_PROCESSING: return "printing";
    case IPP_JSTATE_STOPPED: return "stopped";
    case IPP_JSTATE_CANCELED: return "cancelled";
    case IPP_JSTATE_ABORTED: return "aborted";
    case IPP_JSTATE_COMPLETED: return "completed";
  }
  return "unknown";
}

void not_found(pappl_client_t* client, const Pages& pages, const char* text) {
  papplClientHTMLPrinterHeader(client, pages.printer, "Job Preview", 0, nullptr, nullptr);
  papplClientHTMLPrintf(client, "<p>%s</p>\n", text);
  papplClientHTMLPrinterFooter(client);
}

bool serve_list(pappl_client_t* client, void* data) {
  const auto* pages = static_cast<const Pages*>(data);
  papplClientHTMLPrinterHeader(client, pages->printer, "Job Previews", kRefreshSeconds, nullptr, nullptr);
  struct Row {
    int id;
    std::string name;
    ipp_jstate_t state;
  };
  std::vector<Row> rows;
  // The callback only collects the rows, and the HTML is written once the iteration is over. The 1
  // is the index of the first job, counted from 1, and kListedJobs is the limit.
  papplPrinterIterateAllJobs(
      pages->printer,
      [](pappl_job_t* job, void* d) {
        // A std::string cannot be built from a null pointer, so a job without a name gets an empty
        // one.
        const char* name = papplJobGetName(job);
        static_cast<std::vector<Row>*>(d)->push_back({papplJobGetID(job), name ? name : "", papplJobGetState(job)});
      },
      &rows, 1, kListedJobs);
  if (rows.empty()) {
    papplClientHTMLPuts(client, "<p>No jobs.</p>\n");
  } else {
    papplClientHTMLPuts(client,
                        "<table class=\"list\"><thead><tr><th>Job</th><th>Name</th><th>State</th></tr></thead>"
                        "<tbody>\n");
    for (const Row& r : rows) {
      papplClientHTMLPrintf(client, "<tr><td><a href=\"%s?id=%d\">%d</a></td><td>", pages->job.c_str(), r.id, r.id);
      // A job name is free text, so it is escaped; length 0 means up to the terminator.
      papplClientHTMLEscape(client, r.name.c_str(), 0);
      papplClientHTMLPrintf(client, "</td><td>%s</td></tr>\n", state_text(r.state));
    }
    papplClientHTMLPuts(client, "</tbody></table>\n");
  }
  papplClientHTMLPrinterFooter(client);
  return true;
}

// What the page says instead of a picture.
std::string no_picture_text(ipp_jstate_t state, const std::optional<PreviewState>& preview, const char* message) {
  // serve_job comes here only when there is no ready preview, so a preview found here has its own
  // message to show, which goes before the job's state.
  if (preview) return "No preview: " + preview->message + ".";
  switch (state) {
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_PROCESSING:
      return "The preview is made when the disc has been printed.";
    case IPP_JSTATE_CANCELED:
      return "No preview: the job was cancelled.";
    default:
      break;
  }
  // Left for aborted and completed jobs that have no preview record. With the message "Ribbon out"
  // the page says "No preview: the job printed no page (Ribbon out)."
  std::string text = "No preview: the job printed no page";
  if (message && *message) text += std::string(" (") + message + ")";
  return text + ".";
}

bool serve_job(pappl_client_t* client, void* data) {
  const auto* pages = static_cast<const Pages*>(data);
  const std::optional<int> id = query_id(client);
  // A missing or malformed id and an id without a job both end as a null job, so one check covers
  // them.
  pappl_job_t* job = id ? papplPrinterFindJob(pages->printer, *id) : nullptr;
  if (!job) {
    not_found(client, *pages, "There is no such job.");
    return true;
  }
  const ipp_jstate_t state = papplJobGetState(job);
  const char* name = papplJobGetName(job);
  const char* message = papplJobGetMessage(job);
  const auto preview = app().previews.state(papplPrinterGetID(pages->printer), *id);
  // IPP numbers the job states in order: canceled is 7, aborted 8 and completed 9, and the states
  // below 7 can still change.
  const bool over = state >= IPP_JSTATE_CANCELED;
  const std::string title = "Job " + std::to_string(*id);
  // Reloading stops only when the job is over and a preview record exists, ready or not. A
  // finished job without a record keeps reloading, so a record that comes after the last state
  // change still appears.
  papplClientHTMLPrinterHeader(client, pages->printer, title.c_str(), over && preview ? 0 : kRefreshSeconds, nullptr,
                               nullptr);
  papplClientHTMLPuts(client, "<table class=\"form\"><tbody>\n<tr><th>Name:</th><td>");
  papplClientHTMLEscape(client, name ? name : "", 0);
  papplClientHTMLPrintf(client, "</td></tr>\n<tr><th>State:</th><td>%s</td></tr>\n", state_text(state));
  if (message && *message) {
    papplClientHTMLPuts(client, "<tr><th>Message:</th><td>");
    papplClientHTMLEscape(client, message, 0);
    papplClientHTMLPuts(client, "</td></tr>\n");
  }
  papplClientHTMLPuts(client, "</tbody></table>\n");
  if (preview && preview->ready) {
    papplClientHTMLPrintf(client,
                          "<p>The disc as printed (the driver's planes for the first page with the job's "
                          "settings):</p>\n<p><img src=\"%s?id=%d\" alt=\"Preview of job %d\" "
                          "style=\"width:480px;max-width:100%%;\"></p>\n",
                          pages->picture.c_str(), *id, *id);
  } else {
    papplClientHTMLPuts(client, "<p>");
    // The text may contain the preview's or the job's message, so the whole of it is escaped here.
    papplClientHTMLEscape(client, no_picture_text(state, preview, message).c_str(), 0);
    papplClientHTMLPuts(client, "</p>\n");
  }
  papplClientHTMLPrintf(client, "<p><a href=\"%s\">All job previews</a></p>\n", pages->list.c_str());
  papplClientHTMLPrinterFooter(client);
  return true;
}

bool serve_picture(pappl_client_t* client, void* data) {
  const auto* pages = static_cast<const Pages*>(data);
  const std::optional<int> id = query_id(client);
  const auto preview = id ? app().previews.state(papplPrinterGetID(pages->printer), *id) : std::nullopt;
  std::string bytes;
  if (preview && preview->ready) {
    // A file that cannot be opened yields no characters, so bytes stays empty and the request ends
    // in the same 404 as a missing id or a preview that is not ready.
    std::ifstream in(preview->png, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (bytes.empty()) {
    // The length sent is sizeof minus 1, which leaves out the string's terminator.
    static const char kMissing[] = "No preview.\n";
    papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, "text/plain", 0, sizeof kMissing - 1);
    httpWrite2(papplClientGetHTTP(client), kMissing, sizeof kMissing - 1);
    return true;
  }
  // The file is already in memory because the response header carries its length. When the header
  // cannot be sent, no body is written.
  if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, "image/png", 0, bytes.size())) return true;
  httpWrite2(papplClientGetHTTP(client), bytes.data(), bytes.size());
  httpFlushWrite(papplClientGetHTTP(client));
  return true;
}

}  // namespace

// PAPPL is given the address of the record, which therefore must not move. The vector may shift
// its pointers when it grows, but the Pages objects they own stay where they are.
void add_preview_pages(pappl_printer_t* printer) {
  // Pages live as long as the program.
  static std::mutex mutex;
  static std::vector<std::unique_ptr<Pages>> all;
  auto pages = std::make_unique<Pages>();
  pages->printer = printer;
  char path[1024];
  papplPrinterGetPath(printer, "k72jobs", path, sizeof path);
  pages->list = path;
  papplPrinterGetPath(printer, "k72job", path, sizeof path);
  pages->job = path;
  papplPrinterGetPath(printer, "k72preview.png", path, sizeof path);
  pages->picture = path;
  // Guards the vector shared by all calls; the record itself was filled while only this call knew
  // it.
  std::lock_guard lock(mutex);
  all.push_back(std::move(pages));
  Pages* p = all.back().get();
  pappl_system_t* system = papplPrinterGetSystem(printer);
  papplSystemAddResourceCallback(system, p->list.c_str(), "text/html", serve_list, p);
  papplSystemAddResourceCallback(system, p->job.c_str(), "text/html", serve_job, p);
  papplSystemAddResourceCallback(system, p->picture.c_str(), "image/png", serve_picture, p);
  papplPrinterAddLink(printer, "Job Previews", p->list.c_str(), PAPPL_LOPTIONS_JOB | PAPPL_LOPTIONS_STATUS);
}

}  // namespace k72app
