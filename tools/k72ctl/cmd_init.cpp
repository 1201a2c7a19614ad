// k72ctl init: set up the platform root (idempotent).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "k72/paths.h"
#include "k72/root.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "win/windows.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl init [--drivers-from-setup]\n"
    "\n"
    "Sets up the platform root ($K72_ROOT, default ~/.local/share/k72): the drive\n"
    "folder C with Program Files, ProgramData, Windows\\System32, Windows\\Temp and\n"
    "the calling user's profile folders, the run and spool folders, and the\n"
    "registry database with HKEY_LOCAL_MACHINE\\SOFTWARE. Records the calling user\n"
    "(under sudo: the user who ran sudo) as an administrator of the root in\n"
    "<root>/admins, places the service control program net in Windows\\System32,\n"
    "and carries out file operations put off until the next start.\n"
    "With --drivers-from-setup the root's printer drivers come only from the\n"
    "installation medium's packages: the spooler adds no built-in driver entry.\n"
    "Running it again changes nothing that is already in place.";

// The user who ran the command; under sudo the one who called sudo.
std::string invoking_user() {
  if (const char* sudo_user = std::getenv("SUDO_USER"); sudo_user && *sudo_user && k72::user_name() == "root")
    return sudo_user;
  return k72::user_name();
}

bool add_admin(const std::filesystem::path& file, const std::string& user, std::string* error) {
  std::set<std::string> users;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) users.insert(line);
  }
  if (users.count(user)) return true;
  std::ofstream out(file, std::ios::app);
  out << user << '\n';
  out.flush();
  if (!out) {
    *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

int run_init(const std::vector<std::string>& args) {
  bool from_setup = args.size() == 2 && args[1] == "--drivers-from-setup";
  if (args.size() > 1 && !from_setup) return fail("init", "takes only --drivers-from-setup (see k72ctl init --help)");
  const auto root = k72::root_dir();
  std::error_code ec;
  std::vector<std::filesystem::path> folders = {k72::run_dir(), root / "spool"};
  for (const std::u16string& w : {k72::program_files_dir(), k72::program_data_dir(), k72::system_dir(),
                                  k72::windows_dir() + u"\\Temp", k72::appdata_dir(), k72::temp_dir()}) {
    uint32_t err = 0;
    auto host = k72::to_host_path(w, &err);
    if (!host) return fail("init", "cannot map " + k72::to_utf8(w) + " (error " + std::to_string(err) + ")");
    folders.push_back(*host);
  }
  for (const auto& folder : folders) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("init", "cannot create " + folder.string() + ": " + ec.message());
  }

  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                   &key, nullptr);
  if (status != ERROR_SUCCESS) return fail("init", "cannot create the registry (error " + std::to_string(status) + ")");
  RegCloseKey(key);

  std::string error;
  const std::string user = invoking_user();
  if (!add_admin(root / "admins", user, &error)) return fail("init", error);

  // The root's own system programs (the service control "net") are the
  // built ones beside this tool.
  if (auto system = k72::to_host_path(k72::system_dir())) {
    std::error_code lec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", lec).parent_path() / "net";
    auto link = *system / "net";
    if (!lec && std::filesystem::exists(program, lec) && !std::filesystem::exists(std::filesystem::symlink_status(link, lec)))
      std::filesystem::create_symlink(program, link, lec);
  }
  if (from_setup) std::ofstream(root / k72::spooler::kDriversFromSetupMarker).flush();
  int failed = k72::run_pending_file_operations();
  std::printf("platform root %s ready; administrator %s\n", root.c_str(), user.c_str());
  if (failed > 0) std::printf("%d pending file operation(s) could not be carried out\n", failed);
  return 0;
}

}  // namespace

K72CTL_COMMAND(init, "init", "set up the platform root (folders, registry, administrators)", kUsage, run_init);

}  // namespace k72ctl
