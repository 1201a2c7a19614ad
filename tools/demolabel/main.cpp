// k72-demo-label FILE.png: draws the demonstration's disc label, a 1890 x
// 1890 picture (a 12 cm disc at 400 dpi): a sunset sky, sea and a sun over
// the horizon, with the printer's name.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// The font library keeps its caches until the process ends; the leak checker
// of sanitizer builds leaves them alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: k72-demo-label FILE.png\n");
    return argc == 2 ? 0 : 2;
  }
  const int side = 1890;
  const double c = side / 2.0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
  cairo_t* cr = cairo_create(surface);

  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, c * 1.1);
  cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.16, 0.20, 0.55);
  cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.93, 0.45, 0.35);
  cairo_pattern_add_color_stop_rgb(sky, 1.0, 1.00, 0.80, 0.40);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  cairo_arc(cr, c, c * 1.1, side * 0.18, M_PI, 2 * M_PI);
  cairo_set_source_rgb(cr, 1.0, 0.93, 0.55);
  cairo_fill(cr);

  cairo_pattern_t* sea = cairo_pattern_create_linear(0, c * 1.1, 0, side);
  cairo_pattern_add_color_stop_rgb(sea, 0.0, 0.10, 0.45, 0.60);
  cairo_pattern_add_color_stop_rgb(sea, 1.0, 0.02, 0.15, 0.30);
  cairo_set_source(cr, sea);
  cairo_rectangle(cr, 0, c * 1.1, side, side);
  cairo_fill(cr);
  cairo_pattern_destroy(sea);

  cairo_set_source_rgba(cr, 1.0, 0.90, 0.60, 0.6);
  for (int i = 0; i < 7; ++i) {
    double y = c * 1.14 + i * 45.0, half = side * (0.16 - i * 0.018);
    cairo_rectangle(cr, c - half, y, 2 * half, 14);
  }
  cairo_fill(cr);

  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 150);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, "K-72", &ext);
  cairo_move_to(cr, c - ext.width / 2 - ext.x_bearing, side * 0.30);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_text(cr, "K-72");

  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "k72-demo-label: %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
