/*
 * Decodes PNG through libpng's simplified interface and JPEG through libjpeg into one bitmap
 * layout. Loading and probing share a reader that picks the decoder by the file's first bytes,
 * whatever its extension, and differ only in whether decoding stops after the header. In both
 * decoders the size limit is checked before the pixel buffer is allocated.
 */
#include "image_file.h"

#include <png.h>
// jpeglib.h needs FILE and size_t first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <memory>

namespace k72print {

// Rounds the row up to a multiple of four: width 5 needs 15 bytes and gets 16, width 4 needs 12
// and keeps 12. Widening before the multiplication avoids 32-bit overflow.
size_t dib_row_bytes(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

namespace {

// Larger images are refused rather than decoded into gigabytes.
constexpr uint64_t kMaxPixels = 100'000'000;

// 10000 x 10000 is exactly the limit and passes. The bound on each side also keeps the later casts
// to int32_t in range.
bool too_large(uint64_t width, uint64_t height) {
  return width == 0 || height == 0 || width > 65535 || height > 65535 || width * height > kMaxPixels;
}

std::optional<Image> load_png(const std::filesystem::path& path, bool header_only, std::string* error) {
  png_image image;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = std::string("damaged PNG file (") + image.message + ")";
    return std::nullopt;
  }
  if (too_large(image.width, image.height)) {
    // Releases the read state that the begin call allocated; the early return for header_only
    // needs it too.
    png_image_free(&image);
    *error = "image too large";
    return std::nullopt;
  }
  // Chosen after the header is read; libpng then converts whatever the file holds to 8-bit BGR.
  image.format = PNG_FORMAT_BGR;
  Image out;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.stride = dib_row_bytes(out.width);
  if (header_only) {
    png_image_free(&image);
    return out;
  }
  out.bits.assign(out.stride * static_cast<size_t>(out.height), 0);
  // The output format has no alpha channel, so libpng needs a colour to blend transparent pixels
  // with.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, out.bits.data(), static_cast<png_int_32>(out.stride), nullptr)) {
    *error = std::string("damaged PNG file (") + image.message + ")";
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// mgr has to stay the first member: jpeg_fail casts the library's pointer to it back to the whole
// structure.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect its error handler to return, and the default one ends the process. The
// text is formatted before the jump, while the decoder still exists.
[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Decodes into out; false with the decoder's message in err.message. Kept
// free of objects with destructors because of the long jump.
bool decode_jpeg(FILE* file, bool header_only, JpegError& err, Image& out, bool& large) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  err.message[0] = '\0';
  // Zero on the first pass, 1 when jpeg_fail jumps back. It is armed before the first decoder call
  // that can fail. The pixel buffer belongs to the caller's Image, so it is freed there even after
  // a jump.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  if (too_large(cinfo.image_width, cinfo.image_height)) {
    // Lets the caller tell a refused size from a decoder error, which leaves its text in
    // err.message.
    large = true;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (header_only) {
    out.width = static_cast<int32_t>(cinfo.image_width);
    out.height = static_cast<int32_t>(cinfo.image_height);
    out.stride = dib_row_bytes(out.width);
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  // Must come after the header is read, which sets the defaults, and before decompression starts.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int32_t>(cinfo.output_width);
  out.height = static_cast<int32_t>(cinfo.output_height);
  out.stride = dib_row_bytes(out.width);
  out.bits.assign(out.stride * static_cast<size_t>(out.height), 0);
  // The library advances output_scanline itself, so row is computed afresh each time and skips the
  // padding.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.bits.data() + out.stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

std::optional<Image> load_jpeg(const std::filesystem::path& path, bool header_only, std::string* error) {
  // Closes the file on every return; the long jump ends inside decode_jpeg and so does not pass
  // over this object.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  auto err = std::make_unique<JpegError>();
  Image out;
  bool large = false;
  if (!decode_jpeg(file.get(), header_only, *err, out, large)) {
    *error = large ? "image too large" : std::string("damaged JPEG file (") + err->message + ")";
    return std::nullopt;
  }
  // A truncated file decodes with a warning and grey rows; refuse it.
  if (err->mgr.num_warnings > 0) {
    *error = "damaged JPEG file (truncated or corrupt data)";
    return std::nullopt;
  }
  return out;
}

// The whole image, or only its sizes (bits left empty) from its header.
std::optional<Image> read_image(const std::filesystem::path& path, bool header_only, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open file";
    return std::nullopt;
  }
  unsigned char magic[8] = {};
  in.read(reinterpret_cast<char*>(magic), sizeof magic);
  const auto got = in.gcount();
  in.close();
  // The byte counts keep a shorter file from matching on the zeros magic started with.
  if (got == 8 && png_sig_cmp(magic, 0, 8) == 0) return load_png(path, header_only, error);
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return load_jpeg(path, header_only, error);
  *error = "not a PNG or JPEG file";
  return std::nullopt;
}

}  // namespace

std::optional<Image> load_image(const std::filesystem::path& path, std::string* error) {
  return read_image(path, false, error);
}

std::optional<Image> probe_image(const std::filesystem::path& path, std::string* error) {
  return read_image(path, true, error);
}

}  // namespace k72print
