// The autoloader link's 524-byte message: building, wire form and answers.
#include <cstring>

#include "autoloader_link.h"

namespace {

// Turns the message record into wire bytes and back, field by field with shifts, so the layout
// does not depend on the byte order of the host. A request is filled first and then packed; a
// reply is either unpacked whole or read for its code alone. The three numbers take bytes 0 to 11
// and the 256 UTF-16 units of the name follow. The functions keep no state between calls.
void put_le32(BYTE* p, LONG v) {
  DWORD u = static_cast<DWORD>(v);
  p[0] = static_cast<BYTE>(u);
  p[1] = static_cast<BYTE>(u >> 8);
  p[2] = static_cast<BYTE>(u >> 16);
  p[3] = static_cast<BYTE>(u >> 24);
}

// Each byte is widened to DWORD before its shift, since p[3] << 24 as an int could reach the sign
// bit. The bytes FF FF FF FF come back as -1.
LONG get_le32(const BYTE* p) {
  return static_cast<LONG>(static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
                           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24);
}

constexpr DWORD kNameOffset = 12;

}  // namespace

void autoloader_fill_message(AutoloaderMessage* msg, LPCWSTR printerName, LONG value, LONG code, LONG count) {
  // The loop below copies at most 255 units and writes no NUL, so the terminator comes from this
  // memset.
  std::memset(msg, 0, sizeof *msg);
  msg->value = value;
  msg->code = code;
  msg->count = count;
  for (int i = 0; printerName && i < AUTOLOADER_NAME_CHARS - 1 && printerName[i]; ++i)
    msg->printerName[i] = printerName[i];
}

void autoloader_pack_message(const AutoloaderMessage* msg, BYTE out[AUTOLOADER_MESSAGE_SIZE]) {
  put_le32(out, msg->value);
  put_le32(out + 4, msg->code);
  put_le32(out + 8, msg->count);
  for (int i = 0; i < AUTOLOADER_NAME_CHARS; ++i) {
    out[kNameOffset + 2 * i] = static_cast<BYTE>(msg->printerName[i] & 0xFF);
    out[kNameOffset + 2 * i + 1] = static_cast<BYTE>(msg->printerName[i] >> 8);
  }
}

void autoloader_unpack_message(const BYTE in[AUTOLOADER_MESSAGE_SIZE], AutoloaderMessage* msg) {
  msg->value = get_le32(in);
  msg->code = get_le32(in + 4);
  msg->count = get_le32(in + 8);
  for (int i = 0; i < AUTOLOADER_NAME_CHARS; ++i)
    msg->printerName[i] =
        static_cast<WCHAR>(in[kNameOffset + 2 * i] | static_cast<WCHAR>(in[kNameOffset + 2 * i + 1]) << 8);
  msg->printerName[AUTOLOADER_NAME_CHARS - 1] = 0;
}

LONG autoloader_answer_code(const BYTE* reply, DWORD received, LONG sentCode) {
  // A reply that ends inside the code field is no answer to take apart:
  // the code that was sent stays.
  if (!reply || received < 8) return sentCode;
  return get_le32(reply + 4);
}

LONG autoloader_consumables_value(DWORD ribbonCode, DWORD ribbonRemain, DWORD filmRemain) {
  // Ribbon code 2 with 100 ribbon and 50 film left gives 0x02006432; bits 16-23 stay 0.
  return static_cast<LONG>((ribbonCode & 0xFFu) << 24 | (ribbonRemain & 0xFFu) << 8 | (filmRemain & 0xFFu));
}

LONG autoloader_exchange_mode(BOOL lastCopy, BOOL v0RemoveDisk, DWORD firmware) {
  if (lastCopy || v0RemoveDisk) return 0;
  return firmware < 5207 ? 1 : 2;
}
