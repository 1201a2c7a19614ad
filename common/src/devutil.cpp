// Small routines of the device description library: rectangles, paper
// rotation and text in the system's code page.
#include "devdesc.h"

BOOL IntersectRect(RECTL* a, const RECTL* b) {
  if (a != b) {
    if (b->left > a->left) a->left = b->left;
    if (b->top > a->top) a->top = b->top;
    if (b->right < a->right) a->right = b->right;
    if (b->bottom < a->bottom) a->bottom = b->bottom;
  }
  return a->left < a->right && a->top < a->bottom;
}

BOOL RotatePaper(SIZEL* pSize, RECTL* pArea, UINT mode) {
  const SIZEL s = *pSize;
  const RECTL r = *pArea;
  switch (mode) {
    case 0:
      *pSize = SIZEL{s.cy, s.cx};
      *pArea = RECTL{r.top, s.cx - r.right, r.bottom, s.cx - r.left};
      return TRUE;
    case 1:
      *pArea = RECTL{r.left, s.cy - r.bottom, r.right, s.cy - r.top};
      return TRUE;
    case 2:
      *pSize = SIZEL{s.cy, s.cx};
      *pArea = RECTL{s.cy - r.bottom, r.left, s.cy - r.top, r.right};
      return TRUE;
    default:
      return FALSE;
  }
}

int ToWide(WCHAR* pwOut, const CHAR* pIn, int cchOut) {
  if (!pwOut || cchOut <= 0) return 0;
  pwOut[0] = 0;
  if (!pIn) return 0;
  int n = MultiByteToWideChar(CP_ACP, 0, pIn, -1, pwOut, cchOut);
  if (n == 0) {
    // Too long: keep what fits and terminate.
    int full = MultiByteToWideChar(CP_ACP, 0, pIn, -1, nullptr, 0);
    if (full <= 0) return 0;
    WCHAR* tmp = static_cast<WCHAR*>(LocalAlloc(LPTR, sizeof(WCHAR) * full));
    if (!tmp) return 0;
    MultiByteToWideChar(CP_ACP, 0, pIn, -1, tmp, full);
    lstrcpynW(pwOut, tmp, cchOut);
    LocalFree(tmp);
    return lstrlenW(pwOut) + 1;
  }
  return n;
}

int ToNarrow(CHAR* pOut, const WCHAR* pwIn, int cbOut) {
  if (!pOut || cbOut <= 0) return 0;
  pOut[0] = 0;
  if (!pwIn) return 0;
  int n = WideCharToMultiByte(CP_ACP, 0, pwIn, -1, pOut, cbOut, nullptr, nullptr);
  if (n == 0) {
    int full = WideCharToMultiByte(CP_ACP, 0, pwIn, -1, nullptr, 0, nullptr, nullptr);
    if (full <= 0) return 0;
    CHAR* tmp = static_cast<CHAR*>(LocalAlloc(LPTR, full));
    if (!tmp) return 0;
    WideCharToMultiByte(CP_ACP, 0, pwIn, -1, tmp, full, nullptr, nullptr);
    // Cut at a character boundary: no UTF-8 continuation byte starts the cut-off part.
    int keep = cbOut - 1;
    while (keep > 0 && (static_cast<unsigned char>(tmp[keep]) & 0xC0) == 0x80) --keep;
    for (int i = 0; i < keep; ++i) pOut[i] = tmp[i];
    pOut[keep] = 0;
    LocalFree(tmp);
    return keep + 1;
  }
  return n;
}
