// The service's own files and folders below the platform root: made without
// following links, never over a file someone else put there, and trusted
// only when the service wrote them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace k72::spoold {

// Whether the service may serve a root: "" when the root belongs to the
// service's user and no one else may write it, else why not.
std::string foreign_root_reason(const std::filesystem::path& root);

// Makes dir when missing (mode), or checks that it is a real folder of the
// service's user (no link) and gives it mode; "" on success, else why not.
std::string own_folder(const std::filesystem::path& dir, mode_t mode);

// Replaces dir/name with text through a fresh temporary file that is
// written and renamed over it (synced to the disk first, with the folder
// after, when durable); false (errno set) on any failure, and the old file
// stays as it was. A killed service never leaves a part-written file
// either way; durable also survives a power cut.
bool replace_file(const std::filesystem::path& dir, const std::string& name, std::string_view text,
                  bool durable = true);

// A new spool file for writing (0600): never through a link and never over
// another file (a stale file of that name left by an earlier run is removed
// first). -1 with errno set on failure.
int create_spool_file(const std::filesystem::path& path);

// An existing spool file for reading, not through a link; -1 when it is
// not a regular file of the service's user.
int open_spool_file(const std::filesystem::path& path);

// The text of a file the service wrote: a regular file (not a link) of the
// service's user, with one name and writable by no one else. Nothing
// otherwise.
std::optional<std::string> read_own_file(const std::filesystem::path& path);

}  // namespace k72::spoold
