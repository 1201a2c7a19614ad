// The calibration images: three maintenance patterns and the colour
// adjusting chart, drawn with the platform's drawing calls into one shared
// 1890 x 1890 bitmap (400 dpi, a 120 mm square holding the disc) and
// printed as one-page documents through the printer's own driver.
#pragma once

#include "k72b_ui.h"
#include "settings_store.h"

#define PATTERN_SIZE 1890             // pixels each way
#define PATTERN_DPI 400
#define PATTERN_CENTRE 945            // the disc centre, pixels from the top left
#define PATTERN_FONT_HEIGHT 42        // label font; also the pitch of every vernier scale
#define PATTERN_FONT_WIDTH 14
#define PATTERN_LABEL_HALF 35         // half the label box unit (5 x the font width)
#define PATTERN_INSIDE_DIAMETER 331   // the hole the driver is told about while printing

// Ink masks of the maintenance patterns (each byte of a pixel the same).
#define MASK_CYAN 0x01
#define MASK_MAGENTA 0x02
#define MASK_YELLOW 0x04
#define MASK_BLACK 0x08
#define MASK_COLOR(m) RGB((m), (m), (m))

// The buttons that print the three maintenance patterns.
enum { PATTERN_POSITIONING = 0, PATTERN_CMYK = 1, PATTERN_ASPECT = 2 };

// String ids of the instruction texts.
#define IDS_PATTERN_CMYK_TEXT 2040
#define IDS_PATTERN_POSITION_TEXT 2041
#define IDS_PATTERN_ASPECT_TEXT 2042

// The maintenance patterns' geometry in pixels, origin at the disc centre,
// y down (converted from hundredths of a millimetre, y up, at load).
struct PatternGeometry {
  RECT square, circle21, circle15;
  POINT cross[4];
  POINT figure[3], bar[2];
  RECT block_left, block_right;
  RECT text_position, text_cmyk, text_aspect;
  POINT aspect_top[2], aspect_bottom[2];
  LONG aspect_tick;
  LONG anchor_40, anchor_14, anchor_56;  // positioning scale anchors
  LONG tick_8, tick_5, tick_1;           // positioning tick offsets
  POINT cmyk_anchor[3];                  // cyan, magenta, yellow
  LONG cmyk_tick, cmyk_half_range;
  LONG figure_thickness;
};

// One per process, prepared at load.
struct PatternImage {
  HBITMAP bitmap;
  BYTE* bits;            // the DIB section's rows, bottom-up
  BITMAPINFO info;
  int busy;              // a drawing owns the bitmap; read and written under hPatternSemaphore
  PatternGeometry geo;
};
extern PatternImage g_pattern;

// ---- preparation (pattern_image.cpp) ----------------------------------------
// 400 v / 2540 with the magnitude rounded up.
LONG mm100_to_dots(LONG v);
// Clears the state, converts the geometry, makes the bitmap; 0 when the
// bitmap cannot be had (nothing stays prepared).
int init_pattern_image();
void free_pattern_image();
// A white bottom-up DIB section of the size and resolution (8-32 bits
// per pixel are accepted here; the platform makes 24-bit ones); null on
// failure.
HBITMAP create_pattern_bitmap(int width, int height, int bitsPerPixel, int dpi, BITMAPINFO* info, BYTE** bits);
// Takes the busy flag under the semaphore: 1 when it was free.
int pattern_busy_take();
void pattern_busy_release();

// ---- drawing primitives (pattern_primitives.cpp), on the memory context
// holding the bitmap, in its logical coordinates ----------------------------
void fill_rect_pixels(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
void draw_ellipse(HDC dc, COLORREF color, const RECT& box, int penWidth, const COLORREF* fill);
void draw_thick_segments(HDC dc, int thickness, int count, const POINT* points, COLORREF mask);
void recolor_nonzero(HDC dc, const RECT& box, COLORREF color);
void fill_disc_dot(HDC dc, int x, int y, int r, COLORREF color);
void fill_stripes(HDC dc, int x1, int x2, int y1, int y2, int m, int n, COLORREF a, COLORREF b);
// The number in the font that is selected (the flat one for horizontal
// labels, the turned one for vertical), then its box recoloured.
void draw_scale_label(HDC dc, POINT at, int number, int vertical, COLORREF mask);
void rotate_quarter_turn(HDC dc);

// ---- the images (pattern_maintenance.cpp, pattern_chart.cpp) ----------------
// The label fonts: Tahoma 42 x 14, flat and turned a quarter turn.
int create_pattern_fonts(HFONT* flat, HFONT* turned);
// Draws pattern 0, 1 or 2 into the bitmap (on a memory context the caller
// made); 0 for a ribbon code outside 0-3.
int draw_maintenance_pattern(HDC dc, HFONT flat, HFONT turned, int pattern, int ribbonCode);
// Draws and prints a maintenance pattern; the caller holds the busy flag.
void draw_image(int pattern, int ribbonCode, Uidata* p, LPCWSTR printerName);
// Draws the colour adjusting chart for the record's package and ribbon.
int draw_color_chart(HDC dc, HFONT flat, int ribbonCode, const Uidata* p);
// Draws and prints the chart; takes and releases the busy flag itself.
// 1 when it was printed.
int draw_color_adjust_image(int ribbonCode, Uidata* p, LPCWSTR printerName);

// ---- printing (pattern_print.cpp) ----------------------------------------------
// Marks the printer data for the driver's test-pattern mode (ncaBd) and
// prints the bitmap as a one-page document; waits until the job reached
// the queue. 0 when nothing was printed.
int print_pattern_image(LPCWSTR printerName, const Uidata* p, DWORD ncaBd, LPCWSTR docName);
