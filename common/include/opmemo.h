// The operation memo: the printer's 512-byte colour-setting records, their
// numbering, CRC and validity rules, and the built-in default record. The
// graphics driver, the user interface and the setdata tool share this code.
#pragma once

#include <bit>
#include <cstddef>

#include "colorini.h"
#include "win/windows.h"

#define OPMEMO_SIZE 512
#define OPMEMO_RECORDS 256         // 0-127 user area, 128-255 factory area
#define OPMEMO_USER_RECORDS 128
#define OPMEMO_FACTORY_BASE 128    // factory record of user record i: i + 128
#define OPMEMO_GROUP_RECORDS 40    // records per ribbon group
#define OPMEMO_VERSION 0x100u
#define OPMEMO_CRC_OFFSET 0x1FC    // the CRC covers the bytes before it
#define OPMEMO_CRC_POLY 0xD8018001u  // reflected; 0x8001801B in normal notation
#define OPMEMO_HEADER_BOM 0x01     // bit of byte 0 that must be clear

// One record, little-endian as the printer stores it.
typedef struct _opmemo {
  DWORD header;          // 0x000: bit 0 of byte 0 clear
  char ribbonKind[4];    // 0x004: "DYE ", "WAX " or "WAXP"
  DWORD version;         // 0x008: OPMEMO_VERSION
  DWORD rewriteCount;    // 0x00C: writes of the user area
  WORD pkgYear;          // 0x010: colour package date
  BYTE pkgMonth;
  BYTE pkgDay;
  BYTE reserved14[4];
  WORD wrYear;           // 0x018: time of the last write
  BYTE wrMonth;
  BYTE wrDay;
  BYTE wrHour;
  BYTE wrMinute;
  BYTE wrSecond;
  BYTE wrZero;           // 0x01F: always 0
  BYTE reserved20;
  BYTE set21;            // 0x021: printer setting, 100
  BYTE set22;            // 0x022: printer setting, 105 (120 photo)
  BYTE rovuId;           // 0x023: the package's ROVU-ID for the ribbon kind
  BYTE base[10];         // 0x024: low bytes of the ribbon block's base values
  BYTE reserved2E[3];
  BYTE set31;            // 0x031: printer setting, 50
  BYTE fill[5];          // 0x032: low bytes of the ribbon block's fill values
  BYTE reserved37;
  WORD set38;            // 0x038: printer setting, 105
  WORD set3A;            // 0x03A: printer setting, 600
  WORD set3C;            // 0x03C: printer setting, 100
  BYTE reserved3E[6];
  signed char colorAdjust[8];  // 0x044: C low, C high, M low, M high, Y low, Y high, K low, K high
  BYTE monoGamma;        // 0x04C: mono gamma in percent
  BYTE reserved4D[431];
  DWORD crc;             // 0x1FC: CRC of bytes 0x000-0x1FB
} opmemo;

static_assert(std::endian::native == std::endian::little, "records are used in the printer's byte order");
static_assert(sizeof(opmemo) == OPMEMO_SIZE);
static_assert(offsetof(opmemo, ribbonKind) == 0x004 && offsetof(opmemo, version) == 0x008 &&
              offsetof(opmemo, rewriteCount) == 0x00C && offsetof(opmemo, pkgYear) == 0x010 &&
              offsetof(opmemo, pkgMonth) == 0x012 && offsetof(opmemo, pkgDay) == 0x013 &&
              offsetof(opmemo, wrYear) == 0x018 && offsetof(opmemo, wrSecond) == 0x01E &&
              offsetof(opmemo, wrZero) == 0x01F && offsetof(opmemo, set21) == 0x021 &&
              offsetof(opmemo, set22) == 0x022 && offsetof(opmemo, rovuId) == 0x023 &&
              offsetof(opmemo, base) == 0x024 && offsetof(opmemo, set31) == 0x031 &&
              offsetof(opmemo, fill) == 0x032 && offsetof(opmemo, set38) == 0x038 &&
              offsetof(opmemo, set3A) == 0x03A && offsetof(opmemo, set3C) == 0x03C &&
              offsetof(opmemo, colorAdjust) == 0x044 && offsetof(opmemo, monoGamma) == 0x04C &&
              offsetof(opmemo, crc) == OPMEMO_CRC_OFFSET);

// The CRC update: processes length bytes, least significant bit first,
// starting from crc (0 for a fresh CRC; there is no final exclusive-or).
DWORD opmemo_crc_update(DWORD crc, const BYTE* data, size_t length);

// The CRC of bytes 0x000-0x1FB, and the same stored into the record.
DWORD opmemo_compute_crc(const opmemo* rec);
void opmemo_seal(opmemo* rec);

// Why a record is not intact, in the order the checks run.
enum OpmemoFault {
  OPMEMO_INTACT = 0,
  OPMEMO_BAD_CRC = 1,      // the CRC over all 512 bytes is not 0
  OPMEMO_BAD_HEADER = 2,   // bit 0 of byte 0 is set
  OPMEMO_BAD_VERSION = 3,  // the version is not OPMEMO_VERSION
};
OpmemoFault opmemo_fault(const opmemo* rec);

// 1 when the record is intact, 0 otherwise.
int CheckOpmemoProperOrNot(const opmemo* rec);

// 1 when all 512 bytes are 0xFF (a record never written).
int opmemo_is_blank(const opmemo* rec);
// 1 when the bytes before the CRC are all 0xFF, whatever the CRC holds (the
// setdata tool's test before it rewrites the factory area).
int opmemo_data_is_blank(const opmemo* rec);

// The record number of a colour package's ROVU-ID and a ribbon code:
// (ROVU-ID & 0x7F) + 40 x group, group 0 for code 0, 1 for codes 1 and 2,
// 2 for code 3; -1 for any other ribbon code.
int GetSectorNumber(BYTE rovuId, int ribbonCode);

// The package's ROVU-ID for a ribbon code: the photo identifier for code 0,
// the other identifier otherwise.
BYTE opmemo_rovu_id(const colorini* ci, int ribbonCode);

// Builds the default record of a colour package for ribbon code 0-3 (the
// user interface passes 0, 1 or 3 for its three groups) and seals it. The
// user interface's variant also stamps the current local time. Returns 0,
// with the record cleared, for a missing package or another ribbon code.
int getOpmemoDefault(opmemo* out, const colorini* ci, int ribbonCode);

// Writes a time into the record's time of the last write (no new CRC).
void opmemo_stamp_time(opmemo* rec, const SYSTEMTIME* when);

// The largest rewrite count among the intact records, 0 when none is.
DWORD opmemo_max_rewrite_count(const opmemo* records, size_t count);
