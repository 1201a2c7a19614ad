// Operation memo records: CRC, checks and numbering.
#include "opmemo.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<DWORD, 256> make_crc_table() {
  std::array<DWORD, 256> table{};
  for (DWORD k = 0; k < 256; ++k) {
    DWORD c = k;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ OPMEMO_CRC_POLY : c >> 1;
    table[k] = c;
  }
  return table;
}

constexpr std::array<DWORD, 256> kCrcTable = make_crc_table();

const BYTE* bytes_of(const opmemo* rec) { return reinterpret_cast<const BYTE*>(rec); }

}  // namespace

DWORD opmemo_crc_update(DWORD crc, const BYTE* data, size_t length) {
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF];
  return crc;
}

DWORD opmemo_compute_crc(const opmemo* rec) { return opmemo_crc_update(0, bytes_of(rec), OPMEMO_CRC_OFFSET); }

void opmemo_seal(opmemo* rec) { rec->crc = opmemo_compute_crc(rec); }

OpmemoFault opmemo_fault(const opmemo* rec) {
  if (opmemo_crc_update(0, bytes_of(rec), OPMEMO_SIZE) != 0) return OPMEMO_BAD_CRC;
  if (bytes_of(rec)[0] & OPMEMO_HEADER_BOM) return OPMEMO_BAD_HEADER;
  if (rec->version != OPMEMO_VERSION) return OPMEMO_BAD_VERSION;
  return OPMEMO_INTACT;
}

int CheckOpmemoProperOrNot(const opmemo* rec) { return opmemo_fault(rec) == OPMEMO_INTACT ? 1 : 0; }

namespace {
int all_ff(const BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0xFF) return 0;
  return 1;
}
}  // namespace

int opmemo_is_blank(const opmemo* rec) { return all_ff(bytes_of(rec), OPMEMO_SIZE); }

int opmemo_data_is_blank(const opmemo* rec) { return all_ff(bytes_of(rec), OPMEMO_CRC_OFFSET); }

int GetSectorNumber(BYTE rovuId, int ribbonCode) {
  int group;
  switch (ribbonCode) {
    case 0: group = 0; break;
    case 1:
    case 2: group = 1; break;
    case 3: group = 2; break;
    default: return -1;
  }
  return (rovuId & 0x7F) + OPMEMO_GROUP_RECORDS * group;
}

DWORD opmemo_max_rewrite_count(const opmemo* records, size_t count) {
  DWORD best = 0;
  for (size_t i = 0; i < count; ++i)
    if (CheckOpmemoProperOrNot(&records[i]) && records[i].rewriteCount > best) best = records[i].rewriteCount;
  return best;
}
