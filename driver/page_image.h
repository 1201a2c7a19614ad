// The page image: the printer raster the page is placed in, the four ink
// planes it is separated into, the plane blocks sent to the printer, and the
// colour pipeline (image-processing library, gamma table, CMYK raster,
// conversion data) around the separation.
#pragma once

#include "colorini.h"
#include "k72b_dr.h"

namespace rovu {
struct Progress;
}

// ---- Raster and planes -------------------------------------------------------
#define PLANE_WIDTH 2040u
#define PLANE_HEIGHT 2048u
#define PLANE_SIZE (PLANE_WIDTH * PLANE_HEIGHT)  // 4,177,920 bytes
#define RASTER_STRIDE (3u * PLANE_WIDTH)         // the BGR raster's row
#define PAGE_BUFFER_SIZE 0x1000000u              // each of the two page buffers
#define PLANE_SPACING 0x400000u                  // planes lie 4 MiB apart

// Plane 0 yellow, 1 magenta, 2 cyan, 3 black (the primer panel with ribbon
// code 3); one byte per pixel, 0 no ink, 255 full ink.
typedef struct _PlaneSet {
  LPBYTE plane[4];
} PlaneSet;

// Points the four planes into one 16 MiB page buffer.
void init_plane_set(PlaneSet* pPlanes, LPBYTE pBuffer);

// Separation kinds.
enum { SEPARATE_MONO = 0, SEPARATE_PROFILE = 1, SEPARATE_DIRECT = 2 };

// The mask of the raster: the disc (outer radius r1, hole radius r2) or,
// with card set, the card outline alone.
typedef struct _MaskGeometry {
  int card;
  LONG r1;  // at most 972
  LONG r2;
} MaskGeometry;

// Mask of one page from the disc diameters in dots; a test pattern always
// prints on the standard 12 cm ring.
MaskGeometry page_mask_geometry(DWORD OutsideDiameter, DWORD InsideDiameter, int card, DWORD testPattern);

// Everything a separation reads besides the input raster.
typedef struct _SeparationParams {
  int kind;              // SEPARATE_*
  DWORD ribbon;          // ribbon code 0..3
  DWORD strongBlack;     // 0, 1, 2
  DWORD testPattern;     // 0 off, 1 colour adjust, 2 maintenance
  LONG monoGamma;        // percent; the exponent is monoGamma x 0.01
  const BYTE* gamma;     // 1024 bytes: curves cyan, magenta, yellow, black
  DWORD adjustYellow, adjustMagenta, adjustCyan, adjustBlack;
  BYTE fill[5];          // low bytes of the ribbon block's fills
  BYTE preheatPower;
  LONG preheatLine;      // rows from the top that carry preheatPower
  BYTE primerFill;       // fill[4] of ribbon block 3: the primer panel
  MaskGeometry mask;
} SeparationParams;

// The fill, preheat and primer values of ribbon code `ribbon` from the
// package's ribbon blocks. FALSE for a ribbon code without a block.
BOOL separation_fills(SeparationParams* pParams, const ci_ribbon_dr rbn[4], DWORD ribbon);

// Separates the raster (3 bytes per pixel, 4 for SEPARATE_PROFILE; 2040 x
// 2048 pixels, no row padding) into the planes; returns the plane size.
// Every byte of the four planes is written: what a method leaves is 0.
DWORD separate_planes(const SeparationParams* pParams, const BYTE* pInput, PlaneSet* pPlanes);

// Colour balance of one plane value (percentage 100 = neutral).
BYTE apply_balance(BYTE v, DWORD percent);
// Black from the three colour planes of pixel `index`, by strong black mode.
void apply_strong_black(PlaneSet* pPlanes, DWORD index, DWORD mode);

// ---- Page placement ------------------------------------------------------------
// Copies a BGR page of width x height pixels (row stride in bytes, may be
// negative) centred into the raster (RASTER_STRIDE bytes a row); rows below
// 2048 and columns beyond 2040 are cut, the rest of the raster is left.
void place_page_in_raster(const BYTE* pBits, LONG stride, LONG width, LONG height, LPBYTE pRaster);
// Fills with 0xFF (white) every byte of the raster that place_page_in_raster
// leaves for a page of that size (all of it for an empty size). Together
// they give the raster of a buffer filled with 0xFF and then the page,
// without writing the page's bytes twice; the buffer past the raster is
// never read.
void whiten_around_page(LONG width, LONG height, LPBYTE pRaster);
// Both at once: the raster of a white buffer with the page placed, each byte
// written once, in chunks of rows on the imaging threads (no page for a null
// pBits).
void fill_raster(const BYTE* pBits, LONG stride, LONG width, LONG height, LPBYTE pRaster);
// The page bitmap DrvSendPage took, into buffer A: white around it.
void copy_page_to_raster(PPDEV pPDev, LPBYTE pBufferA);

// ---- Separation and plane blocks on the device -----------------------------------
// Separates the raster with the PDEV's disc geometry, gamma table and colour
// balance; card_layout_on (the printer's or the machine's DecaCard) selects
// the card layout. Returns the plane size, or 0 without a gamma table or for
// a ribbon code without a block (then no plane is written).
DWORD get_image_data(int kind, PPDEV pPDev, const BYTE* pInput, PlaneSet* pPlanes, DWORD ribbon, DWORD strongBlack,
                     DWORD testPattern, LONG monoGamma, const ci_ribbon_dr rbn[4]);

// Sends the plane blocks: yellow, magenta, cyan unless monochrome, then
// plane 3 (black, or the primer panel) when strong black or the test
// pattern is on. 0 when the job is cancelled or the plane size is not one a
// plane holds (nothing is sent then); a failed write cancels the job.
// With `processed` (rovu_filter's count, see there) each block waits until
// its plane is processed; 0, and nothing more sent, if the filter fails.
int send_image_data(PPDEV pPDev, PlaneSet* pPlanes, DWORD planeSize, DWORD ribbon, DWORD strongBlack,
                    DWORD testPattern, rovu::Progress* processed = nullptr);

// ---- Colour pipeline -----------------------------------------------------------
#define OPMEMO_SIZE 512
#define ROVU_ID_NONE 0xEE


// Loads the package's image-processing library into hZeduDuv, builds the
// gamma table (gamma_tbl) and, unless IccIntent is 3 or a test pattern is
// printed, converts buffer A into the CMYK raster of buffer B. 1 when
// ready; 0 on failure, with the library released again.
int SPT2_SetupGammaTblAndROVU(PPDEV pPDev, DWORD ribbon, DWORD IccHue, LPCWSTR printerName, const BYTE* pOpmemo,
                              const colorini* pCI, DWORD testPattern, LPBYTE pBufferA, LPBYTE pBufferB);

// Runs the package's conversion data over the planes (plane 3 only when it
// is not the primer panel) and releases the library in every case. 1 when
// processed, -1 on failure. *pRovuId is the data's ROVU-ID, else 0xEE.
// With `processed`, the count of planes done is published after each one
// (kAllPlanesProcessed at the end), kPlanesFailed on failure, for a thread
// that sends them meanwhile.
int rovu_filter(PlaneSet* pPlanes, DWORD ribbon, BYTE* pRovuId, PPDEV pPDev, const colorini* pCI, DWORD headRank,
                rovu::Progress* processed = nullptr);
constexpr int kAllPlanesProcessed = 4;
constexpr int kPlanesFailed = 1 << 20;

// Frees a library left loaded (a page ended between the two calls above).
void release_rovu_library(PPDEV pPDev);

// The library's five log writers, in the order NCA2_SetDebugMessage takes
// them; each writes one line into the operation log of the serial number.
void WINAPI rovu_log_wstr(INT sn, CHAR tag, LPCSTR text, LPCWSTR value);
void WINAPI rovu_log_hex(INT sn, CHAR tag, LPCSTR text, ULONG_PTR value);
void WINAPI rovu_log_dec(INT sn, CHAR tag, LPCSTR text, INT value);
void WINAPI rovu_log_str(INT sn, CHAR tag, LPCSTR text, LPCSTR value);
void WINAPI rovu_log_text(INT sn, CHAR tag, LPCSTR text);
