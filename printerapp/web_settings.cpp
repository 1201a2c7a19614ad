/*
 * Gives each printer two web pages: a form for the settings in its queue's printer data, and a
 * page that shows the message a driver waits on and takes the answer. add_settings_page registers
 * both, each with its own Page record as callback data. A POST is checked and carried out first
 * and leaves a note; the same handler then draws the page from the current state with the note on
 * top. Before settings are written, peer_uid finds the user behind the connection and
 * root_administrator decides on that user. The table kNumbers drives the drawing, the checking and
 * the writing of the number fields, so the three agree.
 */
#include "web_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "app.h"
#include "colorini.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "queue_settings.h"
#include "settings_store.h"
#include "von.h"

namespace k72app {

namespace {

// One number of the page: its printer-data name, label and range.
struct NumberField {
  // Serves both as the name in the printer data and, in UTF-8, as the name of the form field.
  const char16_t* name;
  const char* label;
  // Both ends of the range are allowed. The browser gets them as hints and apply_form checks them
  // again; fallback is shown when the queue has no value.
  int min, max, fallback;
};

// A row added here appears in the form, is checked when posted and is written to the queue without
// other changes. The hue row, for example, takes 0 to 5 and shows 0 when nothing is stored.
const NumberField kNumbers[] = {
    {SV_ICC_HUE, "Hue (ICC profile of the package)", 0, 5, 0},
    {SV_ADJUST_CYAN, "Colour balance: cyan (%)", 75, 125, SD_ADJUST},
    {SV_ADJUST_MAGENTA, "Colour balance: magenta (%)", 75, 125, SD_ADJUST},
    {SV_ADJUST_YELLOW, "Colour balance: yellow (%)", 75, 125, SD_ADJUST},
    {SV_ADJUST_BLACK, "Colour balance: black (%)", 75, 125, SD_ADJUST},
    {SV_STRONG_BLACK, "Strong black (Photo ribbon: 0 none, 1 K 1, 2 K 2)", 0, 2, 0},
    {SV_TRSPEED_PHOTO, "Transfer speed, Photo ribbon", 1, 5, 1},
    {SV_TRSPEED_COLOR, "Transfer speed, Color ribbon", 1, 5, 1},
    {SV_TRSPEED_MONO, "Transfer speed, Monochrome ribbon", 1, 5, 1},
    {SV_TRSPEED_P, "Transfer speed, Color(+P) ribbon", 1, 5, 1},
    {SV_NO_TRANSFER_COMMAND, "No transfer (print onto the film only: 0 or 1)", 0, 1, 0},
};

// The callback data of one page; path is also the address its form posts back to.
struct Page {
  std::string path;
  pappl_printer_t* printer;
};

std::string field_name(const char16_t* name) { return k72::to_utf8(name); }

std::vector<std::string> installed_packages() {
  // A static local is initialised once, and other threads wait for it, so VON_Init has finished
  // before the first scan starts. The scan itself is run again on each call.
  static bool started = [] {
    VON_Init();
    return true;
  }();
  (void)started;
  std::vector<std::string> out;
  CI_ScanPackageFolders(
      colorDirK72B,
      [](colorini* ci, LPCWSTR folder, void* ctx) {
        // Folders that come without a colorini are left out. The folder's name is what the form
        // offers and what the queue stores.
        if (ci) static_cast<std::vector<std::string>*>(ctx)->push_back(k72::to_utf8(folder));
      },
      &out);
  return out;
}

std::optional<std::string> read_package(HANDLE h) {
  // The size is in bytes and a WCHAR takes two, hence the half; the extra element leaves room for
  // a terminator.
  WCHAR value[SD_COLOR_PACKAGE_BYTES / 2 + 1] = {};
  DWORD type = 0, got = 0;
  std::u16string n = SV_COLOR_PACKAGE;
  if (GetPrinterDataW(h, n.data(), &type, reinterpret_cast<LPBYTE>(value), SD_COLOR_PACKAGE_BYTES, &got) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  // Ends the string even when the stored data fill all the bytes asked for.
  value[SD_COLOR_PACKAGE_BYTES / 2] = 0;
  return k72::to_utf8(value);
}

bool parse_int(const char* text, int* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The number must reach the end of the text, so "12x" fails. Text without digits fails here too,
  // because strtol then leaves end at its first character. On failure *out is not touched.
  if (*end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool write_dword(HANDLE h, const char16_t* name, DWORD v) {
  std::u16string n = name;
  return SetPrinterDataW(h, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v) == ERROR_SUCCESS;
}

bool write_package(HANDLE h, const std::string& name) {
  std::u16string wide = k72::to_utf16(name);
  // The value has a fixed size, with the name in front and zeros behind it, so a short name leaves
  // nothing of a longer one stored earlier.
  std::vector<char16_t> buf(SD_COLOR_PACKAGE_BYTES / 2, 0);
  std::copy(wide.begin(), wide.end(), buf.begin());
  std::u16string n = SV_COLOR_PACKAGE;
  return SetPrinterDataW(h, n.data(), REG_SZ, reinterpret_cast<LPBYTE>(buf.data()), SD_COLOR_PACKAGE_BYTES) ==
         ERROR_SUCCESS;
}

// Applies a posted form; an empty string when all went in, else why not.
std::string apply_form(const std::u16string& queue, int num, cups_option_t* form) {
  // The fields are all checked before the queue is opened, so a refused form changes nothing.
  const std::vector<std::string> packages = installed_packages();
  // The keys are compared as pointers, which is enough because they come straight from kNumbers
  // and are only iterated over. The writing order is therefore not the table's order.
  std::map<const char16_t*, DWORD> numbers;
  for (const NumberField& f : kNumbers) {
    int v = 0;
    // A field that was not posted gives null, which parse_int refuses, so a form has to carry
    // every number.
    const char* text = cupsGetOption(field_name(f.name).c_str(), num, form);
    if (!parse_int(text, &v) || v < f.min || v > f.max)
      return std::string(f.label) + " must be a number from " + std::to_string(f.min) + " to " + std::to_string(f.max) +
             ".";
    // No range in kNumbers starts below 0, so the cast to DWORD keeps the value.
    numbers[f.name] = static_cast<DWORD>(v);
  }
  const char* package = cupsGetOption(field_name(SV_COLOR_PACKAGE).c_str(), num, form);
  bool known = false;
  // The name must equal an installed folder exactly. A missing or empty one is no error and leaves
  // the stored package as it is, so the numbers can be saved even when the list of packages is
  // empty.
  for (const auto& p : packages) known = known || (package && p == package);
  if (package && *package && !known) return "The colour package is not installed.";
  std::u16string name = queue;
  // Writing needs these rights asked for explicitly; show_form only reads and opens the queue with
  // the defaults.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) return "The queue's settings cannot be opened for writing.";
  std::string error;
  // A failed write does not stop the others, so part of the form may be stored although an error
  // is returned. The last failure gives the text.
  for (const auto& [n, v] : numbers)
    if (!write_dword(h, n, v)) error = "A setting could not be written.";
  if (package && *package && !write_package(h, package)) error = "The colour package could not be written.";
  ClosePrinter(h);
  return error;
}

void show_form(pappl_client_t* client, const Page& page, const std::u16string& queue, const std::string& note) {
  papplClientHTMLPrinterHeader(client, page.printer, "K-72 Settings", 0, nullptr, nullptr);
  if (!note.empty()) papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", note.c_str());
  std::u16string name = queue;
  HANDLE h = nullptr;
  // The page's header has already gone out, so the failure is told inside the page, and the footer
  // still has to close it.
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    papplClientHTMLPuts(client, "<p>The queue cannot be opened.</p>\n");
    papplClientHTMLPrinterFooter(client);
    return;
  }
  papplClientHTMLPrintf(client, "<p>Settings of the queue \"%s\", used by every job of this printer.</p>\n",
                        k72::to_utf8(queue).c_str());
  papplClientHTMLStartForm(client, page.path.c_str(), false);
  papplClientHTMLPuts(client, "<table class=\"form\">\n<tbody>\n");
  // When the stored package is missing or not installed, no option is marked and a browser
  // preselects the first one, which Save then posts.
  const std::optional<std::string> current = read_package(h);
  papplClientHTMLPrintf(client, "<tr><th><label for=\"%s\">Colour package:</label></th><td><select name=\"%s\">",
                        field_name(SV_COLOR_PACKAGE).c_str(), field_name(SV_COLOR_PACKAGE).c_str());
  for (const auto& p : installed_packages()) {
    papplClientHTMLPrintf(client, "<option%s>", current && *current == p ? " selected" : "");
    papplClientHTMLEscape(client, p.c_str(), 0);
    papplClientHTMLPuts(client, "</option>");
  }
  papplClientHTMLPuts(client, "</select></td></tr>\n");
  for (const NumberField& f : kNumbers) {
    // Showing the fallback does not store it, but Save posts the numbers as shown, so it is
    // written then.
    const int v = static_cast<int>(read_queue_dword(h, f.name).value_or(static_cast<DWORD>(f.fallback)));
    papplClientHTMLPrintf(client,
                          "<tr><th><label for=\"%s\">%s:</label></th><td><input type=\"number\" name=\"%s\" "
                          "min=\"%d\" max=\"%d\" value=\"%d\"></td></tr>\n",
                          field_name(f.name).c_str(), f.label, field_name(f.name).c_str(), f.min, f.max, v);
  }
  ClosePrinter(h);
  papplClientHTMLPuts(client,
                      "<tr><th></th><td><input type=\"submit\" value=\"Save\"></td></tr>\n</tbody></table></form>\n");
  papplClientHTMLPrinterFooter(client);
}

bool serve(pappl_client_t* client, void* data) {
  const auto* page = static_cast<const Page*>(data);
  const std::u16string queue = printer_queue(page->printer);
  std::string note;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) {
    cups_option_t* form = nullptr;
    const int num = papplClientGetForm(client, &form);
    // Looked up while the request is being served, because a TCP peer is found through its open
    // socket.
    const auto uid = peer_uid(httpGetFd(papplClientGetHTTP(client)));
    // The first refusal ends the chain: the form's validity, then the user, then the values.
    // apply_form, which does the writing, runs only after the first two have passed.
    if (!papplClientIsValidForm(client, num, form))
      note = "The form has expired; reload the page.";
    else if (!uid || !root_administrator(*uid))
      note = "Only an administrator of the platform root may change these settings.";
    else if (std::string error = apply_form(queue, num, form); !error.empty())
      note = error;
    else
      note = "Saved.";
    // The texts from cupsGetOption point into the form, so it is freed only after the chain; note
    // has its own copy.
    cupsFreeOptions(num, form);
  }
  // PAPPL's page header sends the HTTP response itself.
  show_form(client, *page, queue, note);
  return true;
}

// The message a job's driver waits on, with its buttons.
bool serve_box(pappl_client_t* client, void* data) {
  const auto* page = static_cast<const Page*>(data);
  const std::u16string queue = printer_queue(page->printer);
  std::string note;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) {
    cups_option_t* form = nullptr;
    const int num = papplClientGetForm(client, &form);
    int box = 0, button = 0;
    // The posted id tells boxes.answer which message the person was looking at, since another one
    // may be waiting by now. Numbers that do not parse get the same note as an answer that is not
    // accepted.
    if (!papplClientIsValidForm(client, num, form))
      note = "The form has expired; reload the page.";
    else if (!parse_int(cupsGetOption("box", num, form), &box) ||
             !parse_int(cupsGetOption("button", num, form), &button) ||
             !app().boxes.answer(queue, static_cast<uint64_t>(box), static_cast<DWORD>(button)))
      note = "That message is no longer waiting.";
    else
      note = std::string("Answered ") + button_label(static_cast<DWORD>(button)) + ".";
    cupsFreeOptions(num, form);
  }
  // Without a note the page reloads every 5 seconds, so a new message appears by itself. After a
  // POST it stays still, so the note can be read.
  papplClientHTMLPrinterHeader(client, page->printer, "Printer Message", note.empty() ? 5 : 0, nullptr, nullptr);
  if (!note.empty()) papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", note.c_str());
  // Asked after the answer was handled, so the next waiting message can appear right below the
  // note.
  const auto box = app().boxes.pending(queue);
  if (!box) {
    papplClientHTMLPuts(client, "<p>No message is waiting.</p>\n");
  } else {
    papplClientHTMLPuts(client, "<h2 class=\"title\">");
    papplClientHTMLEscape(client, box->title.c_str(), 0);
    papplClientHTMLPuts(client, "</h2>\n<p>");
    size_t start = 0;
    // Writes the text line by line with a break after each newline. For "ab\ncd" nl is 2, so "ab"
    // is written and start becomes 3; "cd" follows after the loop.
    for (size_t nl; (nl = box->text.find('\n', start)) != std::string::npos; start = nl + 1) {
      papplClientHTMLEscape(client, box->text.c_str() + start, nl - start);
      papplClientHTMLPuts(client, "<br>");
    }
    papplClientHTMLEscape(client, box->text.c_str() + start, 0);
    papplClientHTMLPuts(client, "</p>\n");
    papplClientHTMLStartForm(client, page->path.c_str(), false);
    papplClientHTMLPrintf(client, "<input type=\"hidden\" name=\"box\" value=\"%llu\">",
                          static_cast<unsigned long long>(box->id));
    // The buttons share one field name, and a browser sends only the pressed one, together with
    // the hidden box id.
    for (DWORD b : box->buttons)
      papplClientHTMLPrintf(client, "<button type=\"submit\" name=\"button\" value=\"%u\">%s</button> ",
                            static_cast<unsigned>(b), button_label(b));
    papplClientHTMLPuts(client, "</form>\n");
  }
  papplClientHTMLPrinterFooter(client);
  return true;
}

// want_port is compared as text, so it must look as /proc prints it: four upper-case hex digits.
std::optional<uid_t> uid_from_proc(const char* file, const std::string& want_port) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string sl, local, remote, st, queues, timer, retr;
    unsigned long uid = 0;
    // The uid is the eighth column. The two queue sizes are joined by a colon and count as one
    // word, as do the timer's two numbers.
    f >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid;
    const auto colon = local.rfind(':');
    // The port stands behind the last colon: "0100007F:1F90" gives "1F90", which is port 8080.
    if (colon != std::string::npos && local.substr(colon + 1) == want_port) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uid_t> peer_uid(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return std::nullopt;
  // For a domain socket the kernel itself names the peer's user, so no port has to be looked up.
  if (peer.ss_family == AF_UNIX) {
    ucred cred{};
    socklen_t cl = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &cl) != 0) return std::nullopt;
    return cred.uid;
  }
  int port = 0;
  if (peer.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
    // /proc lists only this machine's sockets, so a peer from elsewhere must be turned away before
    // its port is looked up. The top byte 127 covers the whole loopback block.
    if (ntohl(a->sin_addr.s_addr) >> 24 != 127) return std::nullopt;
    port = ntohs(a->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
    // An IPv4 client of an IPv6 socket shows up as a mapped address with its four IPv4 bytes at
    // the end, so byte 12 is the one to compare with 127.
    const bool mapped = IN6_IS_ADDR_V4MAPPED(&a->sin6_addr) && a->sin6_addr.s6_addr[12] == 127;
    if (!IN6_IS_ADDR_LOOPBACK(&a->sin6_addr) && !mapped) return std::nullopt;
    port = ntohs(a->sin6_port);
  } else {
    return std::nullopt;
  }
  // The peer's own socket on this machine has the peer's port as its
  // local port; its line in /proc names its owner.
  char hex[8];
  // Padded to four digits to match the /proc text: port 631 becomes "0277".
  std::snprintf(hex, sizeof hex, "%04X", port);
  // The peer's address family does not settle which table holds its socket, as a mapped peer may
  // be a plain IPv4 socket, so both are searched.
  if (auto uid = uid_from_proc("/proc/net/tcp", hex)) return uid;
  return uid_from_proc("/proc/net/tcp6", hex);
}

bool root_administrator(uid_t uid) {
  // Decided before the admins are read, so root keeps access whatever the file says.
  if (uid == 0) return true;
  auto admins = k72::root_admins(k72::root_dir());
  const std::string name = k72::account_name(uid);
  if (!admins) return uid == getuid();  // without the file, the root's own user
  // The account name must match an entry exactly. A list that exists but is empty admits nobody
  // except root, unlike a missing one.
  for (const auto& a : *admins)
    if (a == name) return true;
  return false;
}

void add_settings_page(pappl_printer_t* printer, void*) {
  char path[1024];
  papplPrinterGetPath(printer, "k72settings", path, sizeof path);
  // Pages live as long as the program.
  static std::mutex mutex;
  static std::vector<std::unique_ptr<Page>> pages;
  // Held to the end, because both pages are added to the shared vector. The records are allocated
  // one by one, so the addresses given to PAPPL stay valid when the vector grows.
  std::lock_guard lock(mutex);
  pages.push_back(std::make_unique<Page>(Page{path, printer}));
  Page* page = pages.back().get();
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), page->path.c_str(), "text/html", serve, page);
  papplPrinterAddLink(printer, "K-72 Settings", page->path.c_str(), PAPPL_LOPTIONS_CONFIGURATION);
  // The buffer can be used again because the first Page has copied its path into a string.
  papplPrinterGetPath(printer, "k72message", path, sizeof path);
  pages.push_back(std::make_unique<Page>(Page{path, printer}));
  Page* box = pages.back().get();
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), box->path.c_str(), "text/html", serve_box, box);
  papplPrinterAddLink(printer, "Printer Message", box->path.c_str(), PAPPL_LOPTIONS_JOB | PAPPL_LOPTIONS_STATUS);
}

}  // namespace k72app
