// The page surface: one engine bitmap of the disc's size per device, drawn
// into by the engine itself (no hooks), and the drawing entry points, which
// draw nothing.
#include "k72b_dr.h"
#include "trace.h"

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  PPDEV pPDev = reinterpret_cast<PPDEV>(dhpdev);
  get_register_standard_data(pPDev);
  if (!page_size_supported(pPDev->OutsideDiameter)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  LONG side = static_cast<LONG>(pPDev->OutsideDiameter);
  SIZEL size{side, side};
  // The whole page in one bitmap or nothing: the page pipeline reads the
  // page as one block, so there is no banding fallback.
  HBITMAP hbm = EngCreateBitmap(size, 3 * side, BMF_24BPP, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  if (!hbm) {
    trace_text("DrvEnableSurface: page bitmap not created");
    return nullptr;
  }
  HSURF hsurf = reinterpret_cast<HSURF>(hbm);
  if (!EngAssociateSurface(hsurf, pPDev->hpdev, 0)) {
    EngDeleteSurface(hsurf);
    return nullptr;
  }
  pPDev->hsurf = hsurf;
  pPDev->cbOutBuffer = 0;
  return hsurf;
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  PPDEV pPDev = reinterpret_cast<PPDEV>(dhpdev);
  if (pPDev->hsurf) EngDeleteSurface(pPDev->hsurf);
  pPDev->hsurf = nullptr;
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return ValidatePDEV(pso) ? TRUE : FALSE;
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                   POINTL*, MIX, FLONG) {
  return ValidatePDEV(pso) ? TRUE : FALSE;
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return ValidatePDEV(pso) ? TRUE : FALSE;
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  return ValidatePDEV(psoTarget) ? TRUE : FALSE;
}

// The surface is associated without hooks, so the engine draws everything
// itself; these answer a call that reaches the driver anyway.
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                        POINTL*, ROP4) {
  ValidatePDEV(psoTrg);
  return TRUE;
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  ValidatePDEV(psoDest);
  return TRUE;
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  ValidatePDEV(pso);
  return TRUE;
}

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                         MIX) {
  ValidatePDEV(pso);
  return TRUE;
}

ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ* pfo) {
  IFIMETRICS* pifi = pfo ? FONTOBJ_pifi(pfo) : nullptr;
  return pifi && (pifi->flInfo & FM_INFO_TECH_BITMAP) ? FO_GLYPHBITS : FO_PATHOBJ;
}
