// Placing the rendered page into the printer raster, and sending the planes
// as plane blocks.
#include <cstring>

#include "page_image.h"
#include "parallel.h"
#include "settings_store.h"
#include "trace.h"

namespace {

// Where a page of width x height lands in the raster: its first raster row
// and column, the rows and columns copied, and the page columns skipped on
// the left.
struct Placement {
  LONG row = 0, column = 0, rows = 0, columns = 0, skip = 0;
};

Placement place(LONG width, LONG height) {
  Placement p;
  if (width <= 0 || height <= 0) return p;
  const LONG rasterWidth = static_cast<LONG>(PLANE_WIDTH), rasterHeight = static_cast<LONG>(PLANE_HEIGHT);
  p.rows = height < rasterHeight ? height : rasterHeight;
  // A page wider than the raster keeps its middle, so that its centre
  // stays on the disc centre.
  p.columns = width;
  if (p.columns > rasterWidth) {
    p.skip = (p.columns - rasterWidth) / 2;
    p.columns = rasterWidth;
  } else {
    p.column = (rasterWidth - p.columns) / 2;
  }
  p.row = (rasterHeight - p.rows) / 2;
  return p;
}

}  // namespace

void place_page_in_raster(const BYTE* pBits, LONG stride, LONG width, LONG height, LPBYTE pRaster) {
  if (!pBits || !pRaster || width <= 0 || height <= 0) return;
  const Placement p = place(width, height);
  for (LONG y = 0; y < p.rows; ++y) {
    const BYTE* src = pBits + static_cast<ptrdiff_t>(y) * stride + 3 * static_cast<ptrdiff_t>(p.skip);
    LPBYTE dst = pRaster + static_cast<size_t>(p.row + y) * RASTER_STRIDE + 3 * static_cast<size_t>(p.column);
    std::memcpy(dst, src, 3 * static_cast<size_t>(p.columns));
  }
}

namespace {

// Raster rows [y0, y1): white outside the page; inside it the page's pixels
// when pBits is given, else left as they are.
void fill_rows(const Placement& p, const BYTE* pBits, LONG stride, LPBYTE pRaster, LONG y0, LONG y1) {
  const size_t rowBytes = RASTER_STRIDE, left = 3 * static_cast<size_t>(p.column),
               columns = 3 * static_cast<size_t>(p.columns), right = rowBytes - left - columns;
  for (LONG y = y0; y < y1; ++y) {
    LPBYTE line = pRaster + static_cast<size_t>(y) * rowBytes;
    if (y < p.row || y >= p.row + p.rows) {
      std::memset(line, 0xFF, rowBytes);
      continue;
    }
    std::memset(line, 0xFF, left);
    if (pBits)
      std::memcpy(line + left,
                  pBits + static_cast<ptrdiff_t>(y - p.row) * stride + 3 * static_cast<ptrdiff_t>(p.skip), columns);
    std::memset(line + left + columns, 0xFF, right);
  }
}

// Rows of the raster a thread fills at a time.
constexpr int kFillChunkRows = 64;

}  // namespace

void whiten_around_page(LONG width, LONG height, LPBYTE pRaster) {
  if (!pRaster) return;
  fill_rows(place(width, height), nullptr, 0, pRaster, 0, static_cast<LONG>(PLANE_HEIGHT));
}

void fill_raster(const BYTE* pBits, LONG stride, LONG width, LONG height, LPBYTE pRaster) {
  if (!pRaster) return;
  if (!pBits) width = height = 0;
  const Placement p = place(width, height);
  // Each row is filled on its own, so chunks of rows run on the imaging
  // threads; the bytes do not depend on the split.
  rovu::run_chunks(rovu::thread_setting(), static_cast<int>(PLANE_HEIGHT), kFillChunkRows,
                   [&](int y0, int y1, int) { fill_rows(p, pBits, stride, pRaster, y0, y1); });
}

void copy_page_to_raster(PPDEV pPDev, LPBYTE pBufferA) {
  if (!pBufferA) return;
  fill_raster(static_cast<const BYTE*>(pPDev->pvPageBits), pPDev->lPageDelta, pPDev->cxPage, pPDev->cyPage,
              pBufferA);
}

namespace {

// One plane block: command, size (most significant byte first), plane.
void send_plane_block(PPDEV pPDev, const char* command, const BYTE* plane, DWORD planeSize) {
  const BYTE size[4] = {static_cast<BYTE>(planeSize >> 24), static_cast<BYTE>(planeSize >> 16),
                        static_cast<BYTE>(planeSize >> 8), static_cast<BYTE>(planeSize)};
  OutputBytes(pPDev, command, 7);
  OutputBytes(pPDev, size, sizeof size);
  OutputBytes(pPDev, plane, planeSize);
}

}  // namespace

int send_image_data(PPDEV pPDev, PlaneSet* pPlanes, DWORD planeSize, DWORD ribbon, DWORD strongBlack,
                    DWORD testPattern, rovu::Progress* processed) {
  if (pPDev->Flags & PDEVF_CANCEL_JOB) return 0;
  if (!pPlanes || planeSize == 0 || planeSize > PLANE_SIZE) {
    trace_text("send_image_data: no planes to send");
    return 0;
  }
  // Waits until plane p is processed; false when the filter failed.
  auto ready = [&](int p) {
    if (!processed) return true;
    rovu::wait_for(*processed, p + 1);
    return processed->done.load(std::memory_order_acquire) < kPlanesFailed;
  };
  // A failed write sets the cancel flag, and every later write is refused.
  if (ribbon != RIBBON_MONO) {
    static const char* const kBlocks[3] = {"M009999", "M019999", "M029999"};
    for (int p = 0; p < 3; ++p) {
      if (!ready(p)) return 0;
      send_plane_block(pPDev, kBlocks[p], pPlanes->plane[p], planeSize);
    }
  }
  if (strongBlack != 0 || testPattern != 0) {
    if (!ready(3)) return 0;
    send_plane_block(pPDev, ribbon == RIBBON_COLOR_P ? "M049999" : "M039999", pPlanes->plane[3], planeSize);
  }
  return 1;
}
