// One fuzz input: the bytes are a conversion data file; a file that reads
// is run over a small plane of every colour.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "k72rovu.h"

namespace rovutest {

// Returns the reader's answer.
inline int fuzz_one(const uint8_t* data, size_t size) {
  int fd = memfd_create("rovu", 0);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  ROVU_SetGeom(13, 6);
  int rc = ROVU_ReadROVU(path);
  close(fd);
  if (rc == 0) {
    ROVU_SetHeadRank(3);
    std::vector<BYTE> plane(13 * 6);
    for (int p = 0; p < 4; ++p) {
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<BYTE>(i * 37 + p);
      ROVU_ProcessOnePlane(p, plane.data());
    }
    ROVU_GetWPDMID();
  }
  ROVU_FreeResource();
  return rc;
}

}  // namespace rovutest
