// The media the K-72 prints on, as the printer application offers them:
// PWG self-describing names, sizes in hundredths of millimetres, and the
// medium the printer reports for each.
#pragma once

#include <span>
#include <string_view>

namespace k72app {

// A card is printed on the 120 mm disc page with the card layout (no hole,
// no disc fills); the printer cannot tell a card from a disc.
enum class Medium { Disc120, Disc80, Card };

struct MediaSize {
  const char* pwg_name;
  int width = 0, length = 0;  // hundredths of millimetres
  Medium medium;
  const char* label;  // for messages: "120 mm discs"
};

// Whether the printer reports this medium when it is loaded (a card is
// not seen as such).
inline bool medium_reported(Medium m) { return m != Medium::Card; }

std::span<const MediaSize> media_sizes();
const MediaSize& default_media();

// The medium of a requested size: clients rename sizes (CUPS sends
// "80x80mm" or a custom name), so only the dimensions count, to within
// kMediaTolerance either way, in either orientation. Null when none fits.
constexpr int kMediaTolerance = 100;  // 1 mm
const MediaSize* match_media(int width, int length);

const MediaSize& media_of(Medium medium);

}  // namespace k72app
