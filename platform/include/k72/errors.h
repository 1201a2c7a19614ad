// Mapping host errors to Windows error numbers.
#pragma once

#include <cstdint>
#include <system_error>

namespace k72 {

// ENOENT -> ERROR_FILE_NOT_FOUND, EACCES -> ERROR_ACCESS_DENIED, ...;
// unknown values give ERROR_GEN_FAILURE, 0 gives ERROR_SUCCESS.
uint32_t win_error_from_errno(int err);
inline uint32_t win_error_from(const std::error_code& ec) { return win_error_from_errno(ec.value()); }
// Sets the thread's last error from errno and returns it.
uint32_t set_last_error_from_errno();

}  // namespace k72
