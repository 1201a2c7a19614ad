// The records the engine learns the device from: its capabilities (GDIINFO)
// and its device information (DEVINFO) with the default palette.
#include <cstring>

#include "k72b_dr.h"

namespace {
// Pen colours by the pen index of the description (red, green, blue).
constexpr ULONG kPenColors[] = {
    0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF,
    0xFF00FF, 0x00FFFF, 0xFF8000, 0xFFC000, 0x8000FF,
};
constexpr ULONG kPenColorCount = sizeof(kPenColors) / sizeof(kPenColors[0]);

// The pen table is 0xRRGGBB and the palette takes 0xBBGGRR: orange 0xFF8000 becomes 0x0080FF, with
// green left in place.
ULONG swap_red_blue(ULONG rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
}  // namespace

// The length of the diagonal, rounded up, without floating point. From the larger side m, each
// step adds 2m + 1, the distance from m squared to the next square, until the sum reaches the
// square of the smaller side. For 3 and 4 the target is 9; m = 4 adds 9 at once and the result is
// 5. For 400 and 400 it is 566. The 64-bit type keeps n * n from overflowing.
ULONG int_hypotenuse(ULONG a, ULONG b) {
  ULONGLONG m = a > b ? a : b;
  ULONGLONG n = a > b ? b : a;
  if (n == 0) return static_cast<ULONG>(m);
  ULONGLONG target = n * n;
  ULONGLONG sum = 0;
  while (sum < target) {
    sum += 2 * m + 1;
    ++m;
  }
  return static_cast<ULONG>(m);
}

BOOL fill_gdiinfo(PPDEV pPDev, GDIINFO* pGdiInfo) {
  const DeviceDescription* pDD = pPDev->pPlotGPC;
  std::memset(pGdiInfo, 0, sizeof *pGdiInfo);
  get_register_standard_data(pPDev);
  pPDev->PlotDM.dm.dmColor = DMCOLOR_COLOR;
  PRIVATE_COLOR* pc = pPDev->pColor;
  // The buffer pointer is kept aside and put back below, because the memset over the whole record
  // would lose it.
  LPBYTE buffer = pc->pBuffer;
  std::memset(pc, 0, sizeof *pc);
  pc->b1 = 8;
  pc->b2 = 2;
  pc->b3 = 1;
  pc->pBuffer = buffer;
  pc->b20 = 255;

  const ULONG res = pPDev->lCurResolution;
  const ULONG side = pPDev->OutsideDiameter;
  pGdiInfo->ulVersion = 0x500;
  pGdiInfo->ulTechnology = (pDD->flDevice & DDF_RASTER) ? DT_RASPRINTER : DT_PLOTTER;
  // Millimetres: 25.4 / 400 per dot, truncated.
  pGdiInfo->ulHorzSize = static_cast<ULONG>(side * 0.0635);
  pGdiInfo->ulVertSize = pGdiInfo->ulHorzSize;
  pGdiInfo->ulHorzRes = side;
  pGdiInfo->ulVertRes = side;
  pGdiInfo->szlPhysSize = SIZEL{static_cast<LONG>(side), static_cast<LONG>(side)};
  pGdiInfo->ptlPhysOffset = POINTL{0, 0};
  // dmScale is a percentage: 50 at a resolution of 400 reports 200. Multiplying before dividing
  // keeps the integer division from dropping the scale to 0.
  pGdiInfo->ulLogPixelsX = static_cast<ULONG>(static_cast<LONG>(pPDev->PlotDM.dm.dmScale) * static_cast<LONG>(res) / 100);
  pGdiInfo->ulLogPixelsY = pGdiInfo->ulLogPixelsX;
  pGdiInfo->ulAspectX = res;
  pGdiInfo->ulAspectY = res;
  pGdiInfo->ulAspectXY = int_hypotenuse(res, res);
  std::memcpy(&pGdiInfo->ciDevice, &pDD->ci, sizeof pGdiInfo->ciDevice);
  pGdiInfo->ulDevicePelsDPI = 400;
  pGdiInfo->ulPrimaryOrder = PRIMARY_ORDER_CBA;
  pGdiInfo->ulHTPatternSize = static_cast<ULONG>(pDD->lHTPatternSize);
  pGdiInfo->ulHTOutputFormat = HT_FORMAT_4BPP;
  pGdiInfo->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  pGdiInfo->ulNumColors = pDD->cPens;
  pGdiInfo->cBitsPixel = 24;
  pGdiInfo->cPlanes = 1;
  pGdiInfo->xStyleStep = 1;
  pGdiInfo->yStyleStep = 1;
  pGdiInfo->denStyleStep = static_cast<LONG>(res / 25);
  return TRUE;
}

BOOL fill_devinfo(PPDEV pPDev, DEVINFO* pDevInfo) {
  const DeviceDescription* pDD = pPDev->pPlotGPC;
  const bool raster = (pDD->flDevice & DDF_RASTER) != 0;
  std::memset(pDevInfo, 0, sizeof *pDevInfo);
  pDevInfo->iDitherFormat = raster ? BMF_24BPP : BMF_4BPP;

  if (pPDev->hPalDefault) EngDeletePalette(pPDev->hPalDefault);
  // Cleared before the new palette is made, so that a failed creation does not leave a deleted
  // handle for the next call to delete again.
  pPDev->hPalDefault = nullptr;
  HPALETTE hpal = nullptr;
  if (raster) {
    hpal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  } else {
    // Two entries more than the pens: white goes first and 0xFEFFFF last. The cap on pens in the
    // next line keeps n inside the array.
    ULONG colors[DD_MAX_PENS + 2];
    ULONG pens = pDD->cPens <= DD_MAX_PENS ? pDD->cPens : DD_MAX_PENS;
    ULONG n = 0;
    colors[n++] = 0xFFFFFF;
    for (ULONG i = 0; i < pens; ++i) {
      // A pen without an entry in the description, or with an index beyond the colour table, ends
      // up as colour 0, white.
      WORD pen = pDD->pPens && i < pDD->cPenEntries ? pDD->pPens[i] : 0;
      colors[n++] = swap_red_blue(kPenColors[pen < kPenColorCount ? pen : 0]);
    }
    colors[n++] = 0xFEFFFF;
    hpal = EngCreatePalette(PAL_INDEXED, n, colors, 0, 0, 0);
  }
  if (!hpal) return FALSE;
  pPDev->hPalDefault = hpal;
  pDevInfo->hpalDefault = hpal;
  return TRUE;
}
