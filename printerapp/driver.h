// The printer driver the application gives its printers: what the K-72
// prints (discs at 400 dpi, colour), its job callbacks, and how a job's
// rendering intent becomes the queue's colour matching.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <span>

#include "win/windows.h"

namespace k72app {

constexpr const char* kDriverName = "vorn_k72b";
constexpr int kPrinterDpi = 400;

std::span<pappl_pr_driver_t> drivers();

bool driver_callback(pappl_system_t* system, const char* driver_name, const char* device_uri, const char* device_id,
                     pappl_pr_driver_data_t* data, ipp_t** attrs, void* cbdata);
const char* autoadd_callback(const char* device_info, const char* device_uri, const char* device_id, void* data);

// "print-rendering-intent" of a job as the queue's "ICMIntent"; none for
// "auto", an unknown value or no value (the queue's own setting stays).
std::optional<DWORD> icm_intent_for(const char* rendering_intent);

}  // namespace k72app
