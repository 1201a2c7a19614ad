// Where the emulated printer meets a host: a Unix socket that takes one
// connection at a time, or a pseudo-terminal reached through a symlink.
#pragma once

#include <csignal>
#include <string>

#include "printer.h"
#include "state_store.h"

namespace k72emu {

// Both return the program's exit status; they end when stop becomes non-zero.
int serve_socket(const std::string& path, Printer& printer, StateStore& store,
                 const volatile std::sig_atomic_t& stop);
int serve_device(const std::string& link, Printer& printer, StateStore& store,
                 const volatile std::sig_atomic_t& stop);
// The serial line of the firmware update, on a pseudo-terminal like
// serve_device: bytes go to Printer::serial_receive, nothing is sent back.
int serve_serial(const std::string& link, Printer& printer, StateStore& store,
                 const volatile std::sig_atomic_t& stop);

}  // namespace k72emu
