// The k72:// device scheme: one device per K-72 queue of the platform
// root (k72://QUEUE, the queue name percent-encoded). Jobs never write to
// the device: they go through the platform's print path; the device only
// names the queue and reports the printer's cached state.
#pragma once

#include <optional>
#include <string>

namespace k72app {

constexpr const char* kDeviceScheme = "k72";
constexpr const char* kDeviceId = "MFG:Vorn;MDL:K-72B;CMD:K72;";
// Drivers of the queues the application shows.
constexpr const char* kQueueDriverPrefix = "Vorn K-72";

std::string queue_uri(const std::u16string& queue);
// The queue of a k72:// URI; none for another scheme or a bad encoding.
std::optional<std::u16string> uri_queue(const char* uri);

void register_device_scheme();

}  // namespace k72app
