// Recording of each page DrvSendPage receives: when the platform root holds
// a folder "driver-pages", the page bitmap is written there as a binary
// PPM (RGB, top row first) with its row stride and the job's copy count in
// comments, numbered in the order the pages were sent. Tests compare it with what was drawn.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "k72/root.h"
#include "k72b_dr.h"
#include "trace.h"

namespace {
std::mutex record_mutex;

bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

void record_sent_page(PPDEV pPDev) {
  std::error_code ec;
  const std::filesystem::path dir = k72::root_dir() / "driver-pages";
  if (!std::filesystem::is_directory(dir, ec)) return;
  if (!pPDev->pvPageBits || pPDev->cxPage <= 0 || pPDev->cyPage <= 0) return;

  std::lock_guard lock(record_mutex);
  auto name = [](const char* format, unsigned n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return std::string(text);
  };
  unsigned number = 1;
  while (std::filesystem::exists(dir / name("page-%u.ppm", number), ec)) ++number;
  const std::filesystem::path final_path = dir / name("page-%u.ppm", number);
  const std::filesystem::path temp_path = dir / name(".page-%u.tmp", number);

  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    trace_text("record_sent_page: file not created");
    return;
  }
  char header[128];
  int len = std::snprintf(header, sizeof header, "P6\n# stride %ld\n# copies %d\n%ld %ld\n255\n",
                          static_cast<long>(pPDev->lPageDelta), static_cast<int>(pPDev->PlotDM.dm.dmCopies),
                          static_cast<long>(pPDev->cxPage), static_cast<long>(pPDev->cyPage));
  bool ok = write_all(fd, header, static_cast<size_t>(len));
  std::vector<BYTE> row(static_cast<size_t>(pPDev->cxPage) * 3);
  for (LONG y = 0; ok && y < pPDev->cyPage; ++y) {
    const BYTE* src = pPDev->pvPageBits + static_cast<ptrdiff_t>(y) * pPDev->lPageDelta;
    for (LONG x = 0; x < pPDev->cxPage; ++x) {  // the surface is blue, green, red
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
    ok = write_all(fd, row.data(), row.size());
  }
  ok = (::close(fd) == 0) && ok;
  if (ok) std::filesystem::rename(temp_path, final_path, ec);
  if (!ok || ec) std::filesystem::remove(temp_path, ec);
}
