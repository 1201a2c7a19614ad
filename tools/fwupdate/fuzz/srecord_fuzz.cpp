// libFuzzer target of the updater's S-record reader: any text is read or
// refused without a read or write outside the text and the image buffer,
// and an accepted image's header agrees with its data.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "k72fwupdater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto image = std::make_unique<FirmwareImage>();
  // The reader gets exactly the input's bytes, so a read past them is caught.
  auto text = std::make_unique<char[]>(size == 0 ? 1 : size);
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(data[i]);
  int rc = parse_firmware_image(text.get(), size, image.get());
  if (rc == 0) {
    const BYTE* h = image->buffer;
    DWORD start = (DWORD(h[8]) << 24) | (DWORD(h[9]) << 16) | (DWORD(h[10]) << 8) | h[11];
    DWORD end = (DWORD(h[12]) << 24) | (DWORD(h[13]) << 16) | (DWORD(h[14]) << 8) | h[15];
    if (!image->valid || end < start || end - start + 1 != image->dataLength ||
        image->transferLength > FW_BUFFER_SIZE || image->transferLength % 4 != 0 ||
        image->loadAddress != start - FW_HEADER_SIZE)
      std::abort();
    unsigned sum = 0;
    for (DWORD i = 0; i < image->dataLength; ++i) sum += image->buffer[FW_HEADER_SIZE + i];
    if ((sum & 0xFFFF) != ((unsigned(h[0]) << 8) | h[1])) std::abort();
  } else if (rc != -1) {
    std::abort();
  }
  return 0;
}
