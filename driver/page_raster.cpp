// Placing the rendered page into the printer raster, and sending the planes
// as plane blocks.
#include <cstring>

#include "page_image.h"
#include "settings_store.h"
#include "trace.h"

void place_page_in_raster(const BYTE* pBits, LONG stride, LONG width, LONG height, LPBYTE pRaster) {
  if (!pBits || !pRaster || width <= 0 || height <= 0) return;
  const LONG rasterWidth = static_cast<LONG>(PLANE_WIDTH), rasterHeight = static_cast<LONG>(PLANE_HEIGHT);
  const LONG h = height < rasterHeight ? height : rasterHeight;
  // A page wider than the raster keeps its middle, so that its centre
  // stays on the disc centre.
  LONG w = width, skip = 0, column = 0;
  if (w > rasterWidth) {
    skip = (w - rasterWidth) / 2;
    w = rasterWidth;
  } else {
    column = (rasterWidth - w) / 2;
  }
  const LONG row = (rasterHeight - h) / 2;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* src = pBits + static_cast<ptrdiff_t>(y) * stride + 3 * static_cast<ptrdiff_t>(skip);
    LPBYTE dst = pRaster + static_cast<size_t>(row + y) * RASTER_STRIDE + 3 * static_cast<size_t>(column);
    std::memcpy(dst, src, 3 * static_cast<size_t>(w));
  }
}

void copy_page_to_raster(PPDEV pPDev, LPBYTE pBufferA) {
  place_page_in_raster(pPDev->pvPageBits, pPDev->lPageDelta, pPDev->cxPage, pPDev->cyPage, pBufferA);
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
                    DWORD testPattern) {
  if (pPDev->Flags & PDEVF_CANCEL_JOB) return 0;
  if (!pPlanes || planeSize == 0 || planeSize > PLANE_SIZE) {
    trace_text("send_image_data: no planes to send");
    return 0;
  }
  // A failed write sets the cancel flag, and every later write is refused.
  if (ribbon != RIBBON_MONO) {
    send_plane_block(pPDev, "M009999", pPlanes->plane[0], planeSize);
    send_plane_block(pPDev, "M019999", pPlanes->plane[1], planeSize);
    send_plane_block(pPDev, "M029999", pPlanes->plane[2], planeSize);
  }
  if (strongBlack != 0 || testPattern != 0)
    send_plane_block(pPDev, ribbon == RIBBON_COLOR_P ? "M049999" : "M039999", pPlanes->plane[3], planeSize);
  return 1;
}
