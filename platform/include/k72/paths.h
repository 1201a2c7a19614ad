// Windows paths of the platform root and its known folders.
//
// "C:\Program Files\Vorn\x" maps to <root>/C/Program Files/Vorn/x: the drive
// letter is a folder of the root, backslashes and slashes separate, and each
// component is matched case-insensitively against what exists (an exact
// match wins; a component that does not exist keeps its spelling). A path
// without a drive ("\x") is on drive C; a relative path is taken from the
// current directory. A host absolute path ("/...") passes through
// unchanged. ".." that would climb above the drive folder is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace k72 {

// The host path, or nullopt with *error set: ERROR_BAD_PATHNAME for a climb
// above the drive or a device path, ERROR_PATH_NOT_FOUND for an empty path,
// ERROR_INVALID_NAME for a character Windows refuses in a name,
// ERROR_BAD_NETPATH for a UNC path.
std::optional<std::filesystem::path> to_host_path(std::u16string_view windows_path, uint32_t* error = nullptr);
std::optional<std::filesystem::path> to_host_path(std::string_view windows_path_utf8, uint32_t* error = nullptr);

// "C:\..." for a host path inside the root's drive folders; nullopt for a
// path outside them.
std::optional<std::u16string> to_windows_path(const std::filesystem::path& host_path);
// to_windows_path, or the host path itself (as UTF-16) when outside the root.
std::u16string to_windows_path_or_host(const std::filesystem::path& host_path);

// Known folders as Windows paths (no trailing backslash).
std::u16string windows_dir();        // C:\Windows
std::u16string system_dir();         // C:\Windows\System32
std::u16string program_files_dir();  // C:\Program Files
std::u16string program_data_dir();   // C:\ProgramData (common application data)
std::u16string user_profile_dir();   // C:\Users\<user>
std::u16string appdata_dir();        // C:\Users\<user>\AppData\Roaming
std::u16string local_appdata_dir();  // C:\Users\<user>\AppData\Local
std::u16string temp_dir();           // C:\Users\<user>\AppData\Local\Temp
// The invoking user's login name (from the uid).
std::string user_name();

// Expands %NAME% with GetEnvironmentVariableW's variables; an unknown name
// stays as written.
std::u16string expand_environment(std::u16string_view text);

// Carries out the moves and deletes recorded with MOVEFILE_DELAY_UNTIL_REBOOT
// in order and empties the list. Returns the number of operations that
// failed (a source that no longer exists is not a failure).
int run_pending_file_operations();
// The list file (<root>/pending-file-operations).
std::filesystem::path pending_file_operations_path();

}  // namespace k72
