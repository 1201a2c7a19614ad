/*
 * Looks media up in one fixed table, by dimensions or by medium; the first entry, the 120 mm disc,
 * is the default and the fallback.
 */
#include "media.h"

#include <cstdlib>

namespace k72app {

namespace {

const MediaSize kMedia[] = {
    {"om_disc-120mm_120x120mm", 12000, 12000, Medium::Disc120, "120 mm discs"},
    {"om_disc-80mm_80x80mm", 8000, 8000, Medium::Disc80, "80 mm discs"},
    {"om_card_84x59mm", 8400, 5900, Medium::Card, "84 x 59 mm cards"},
};

bool near(int a, int b) { return std::abs(a - b) <= kMediaTolerance; }

}  // namespace

std::span<const MediaSize> media_sizes() { return kMedia; }
const MediaSize& default_media() { return kMedia[0]; }

// 8080 x 8000 is 80 off, within 100, and gives Disc80; 8101 x 8000 gives null. 5900 x 8400 fits
// the card turned round.
const MediaSize* match_media(int width, int length) {
  for (const MediaSize& m : kMedia) {
    if ((near(width, m.width) && near(length, m.length)) || (near(width, m.length) && near(length, m.width)))
      return &m;
  }
  return nullptr;
}

const MediaSize& media_of(Medium medium) {
  for (const MediaSize& m : kMedia)
    if (m.medium == medium) return m;
  return kMedia[0];
}

}  // namespace k72app
