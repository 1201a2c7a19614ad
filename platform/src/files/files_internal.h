// Pieces shared by the sources of the files area.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k72 {

// A Windows path taken apart: drive letter and components, with "." and
// ".." already applied. relative: no drive; the components (which may
// start with "..") apply to the host's current directory.
struct SplitPath {
  char16_t drive = u'C';
  bool relative = false;
  std::vector<std::u16string> parts;
};
std::optional<SplitPath> split_windows_path(std::u16string_view w, uint32_t* error);
std::filesystem::path host_path_of(const SplitPath& sp);

// The entry of dir named name, matched case-insensitively (exact first).
std::optional<std::filesystem::path> resolve_component(const std::filesystem::path& dir, std::u16string_view name);

// Maps a Windows or host path for a file call; on failure sets the last
// error and returns nullopt.
std::optional<std::filesystem::path> map_path(const char16_t* path);

}  // namespace k72

#include <sys/stat.h>

#include "win/windef.h"

namespace k72 {

// ERROR_FILE_NOT_FOUND when the parent folder exists, else
// ERROR_PATH_NOT_FOUND.
uint32_t not_found_error(const std::filesystem::path& host);
// The last error for a failed host call on host (errno mapped, ENOENT
// refined by not_found_error).
uint32_t set_error_for(const std::filesystem::path& host, int err);

// Windows attributes of a host file.
DWORD attributes_of(const struct stat& st);
FILETIME filetime_of(const struct timespec& ts);

// Open files of this process, for share-mode checks. access holds
// GENERIC_READ / GENERIC_WRITE / DELETE bits.
struct OpenFileKey {
  dev_t dev;
  ino_t ino;
  bool operator<(const OpenFileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};
// True when a new open with access/share fits every current open of key.
bool share_allows(const OpenFileKey& key, DWORD access, DWORD share);
// True when no current open of key keeps others from deleting it.
bool delete_allowed(const OpenFileKey& key);

// True for the running executable and the modules loaded in this process.
bool is_loaded_image(dev_t dev, ino_t ino);

// The host descriptor of a file handle, or -1 (ERROR_INVALID_HANDLE) when
// the handle is not a file.
int file_descriptor_of(HANDLE handle);

// "COM1", "COM1:" or "\\.\COM1" (any case, 1-255): the port number, else 0.
unsigned com_port_number(std::u16string_view name);
// The host terminal device of a serial port, from <root>/com-ports; nullopt
// with the last error set when the port is not configured or its device is
// missing or not a terminal.
std::optional<std::filesystem::path> com_port_device(unsigned number);

// Records a move (or, with to NULL, a delete) for the next start.
BOOL record_pending_operation(const char16_t* from, const char16_t* to, DWORD flags);

}  // namespace k72
