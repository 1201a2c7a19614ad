// The "K-72 settings" page of each printer in the web interface: the
// queue's colour package, hue, colour balance, strong black, transfer
// speeds and no-transfer, which CUPS would drop as vendor job options,
// written to the queue's printer data. The form carries PAPPL's session
// and CSRF checks; only an administrator of the platform root (the peer
// of the connection, by its uid) may change the settings.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>
#include <sys/types.h>

namespace k72app {

// Adds the page and its link for a printer (PAPPL's printer-created
// callback).
void add_settings_page(pappl_printer_t* printer, void* data);

// The user behind a connection from this machine: SO_PEERCRED for a
// domain socket, the owner of the peer's socket (/proc/net/tcp, tcp6) for
// loopback TCP; none for a remote peer or when it cannot be told.
std::optional<uid_t> peer_uid(int fd);

// Whether that user administers the root (root, or named in its admins
// file).
bool root_administrator(uid_t uid);

}  // namespace k72app
