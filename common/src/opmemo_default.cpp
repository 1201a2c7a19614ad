// The built-in default operation memo record of a colour package.
#include <cstring>

#include "opmemo.h"
#include "trace.h"

namespace {

// Decimal value of n characters, each taken as its code minus '0' whatever
// it is, so a name that does not begin with digits still gives a date.
int char_decimal(const char* s, int n) {
  int value = 0;
  for (int i = 0; i < n; ++i) value = value * 10 + (static_cast<unsigned char>(s[i]) - '0');
  return value;
}

}  // namespace

BYTE opmemo_rovu_id(const colorini* ci, int ribbonCode) { return ribbonCode == 0 ? ci->rovuIdPhoto : ci->rovuIdOther; }

int getOpmemoDefault(opmemo* out, const colorini* ci, int ribbonCode) {
  std::memset(out, 0, sizeof(*out));
  if (!ci || ribbonCode < 0 || ribbonCode > 3) {
    trace_number("getOpmemoDefault: no default for ribbon", ribbonCode);
    return 0;
  }
  out->pkgYear = static_cast<WORD>(char_decimal(ci->name, 4));
  out->pkgMonth = static_cast<BYTE>(char_decimal(ci->name + 4, 2));
  out->pkgDay = static_cast<BYTE>(char_decimal(ci->name + 6, 2));

  const auto& block = ci->rbn[ribbonCode];
  for (int i = 0; i < 10; ++i) out->base[i] = static_cast<BYTE>(block.base[i]);
  for (int i = 0; i < 5; ++i) out->fill[i] = static_cast<BYTE>(block.fill[i]);

  out->version = OPMEMO_VERSION;
  out->monoGamma = static_cast<BYTE>(ci->mono_gamma);
  out->rovuId = opmemo_rovu_id(ci, ribbonCode);
  out->set21 = 100;
  out->set22 = 105;
  out->set31 = 50;
  out->set38 = 105;
  out->set3A = 600;
  out->set3C = 100;
  if (ribbonCode == 0) {
    std::memcpy(out->ribbonKind, "DYE ", 4);
    out->set22 = 120;
  } else if (ribbonCode == 3) {
    std::memcpy(out->ribbonKind, "WAXP", 4);
  } else {
    std::memcpy(out->ribbonKind, "WAX ", 4);
  }
#ifdef K72_COMMON_UI
  SYSTEMTIME now;
  GetLocalTime(&now);
  opmemo_stamp_time(out, &now);
#endif
  opmemo_seal(out);
  if (!CheckOpmemoProperOrNot(out)) trace_text("getOpmemoDefault: default record fails its check");
  return 1;
}

void opmemo_stamp_time(opmemo* rec, const SYSTEMTIME* when) {
  rec->wrYear = when->wYear;
  rec->wrMonth = static_cast<BYTE>(when->wMonth);
  rec->wrDay = static_cast<BYTE>(when->wDay);
  rec->wrHour = static_cast<BYTE>(when->wHour);
  rec->wrMinute = static_cast<BYTE>(when->wMinute);
  rec->wrSecond = static_cast<BYTE>(when->wSecond);
  rec->wrZero = 0;
}

