// The printer application's own rules: media by size, the device URI of a
// queue, printer answers as IPP state, rendering intents, page making.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device.h"
#include "driver.h"
#include "job_threads.h"
#include "media.h"
#include "page_compose.h"
#include "printer_state.h"
#include "settings_store.h"

using namespace k72app;

// Sizes are in hundredths of a millimetre, so 12090 x 11910 is 0.9 mm off on each side and still
// the 120 mm disc, while 12150 is 1.5 mm off and matches nothing. Both sides must fit the same
// medium: 8000 x 12000 takes one side from each disc and gets null. The card matches in either
// orientation.
TEST(PrinterAppUnits, MediaMatchBySizeWithinAMillimetreEitherWay) {
  struct Case {
    int w, l;
    const char* name;  // null: none
  } cases[] = {
      {12000, 12000, "om_disc-120mm_120x120mm"}, {12090, 11910, "om_disc-120mm_120x120mm"},
      {8000, 8000, "om_disc-80mm_80x80mm"},      {7950, 8050, "om_disc-80mm_80x80mm"},
      {12150, 12000, nullptr},                   {21000, 29700, nullptr},
      {0, 0, nullptr},                           {8000, 12000, nullptr},
      {8400, 5900, "om_card_84x59mm"},           {5900, 8400, "om_card_84x59mm"},
      {8480, 5860, "om_card_84x59mm"},           {8560, 5900, nullptr},
  };
  for (const Case& c : cases) {
    const MediaSize* m = match_media(c.w, c.l);
    if (c.name) {
      // ASSERT leaves the test here on null, so the next line never dereferences a missing match.
      ASSERT_NE(m, nullptr) << c.w << "x" << c.l;
      EXPECT_STREQ(m->pwg_name, c.name);
    } else {
      EXPECT_EQ(m, nullptr) << c.w << "x" << c.l;
    }
  }
}

TEST(PrinterAppUnits, QueueNamesTravelInTheDeviceUri) {
  // These names hold characters with a meaning of their own in a URI (space, slash, percent,
  // question mark, hash) and must come back unchanged.
  for (const std::u16string q : {u"K72", u"Vorn K-72B(1xx)", u"Drucker ä/100%", u"a?b#c"}) {
    const std::string uri = queue_uri(q);
    EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
    auto back = uri_queue(uri.c_str());
    ASSERT_TRUE(back) << uri;
    EXPECT_EQ(*back, q);
  }
  EXPECT_EQ(queue_uri(u"Vorn K-72B(1xx)"), "k72://Vorn%20K-72B%281xx%29");
  // Refused in turn: a foreign scheme, an empty name, an escape cut short, an escape that is not
  // hex, and an encoded NUL.
  for (const char* bad : {"usb://K72", "k72://", "k72://%4", "k72://%zz", "k72://a%00b"}) EXPECT_FALSE(uri_queue(bad)) << bad;
  // A raw slash ends the queue name and the rest is dropped, so a slash inside a name survives
  // only when it is escaped.
  EXPECT_EQ(uri_queue("k72://K72/extra"), std::u16string(u"K72"));
}

TEST(PrinterAppUnits, PrinterAnswersBecomeStateReasons) {
  // Builds an answer with a disc in place and supplies left, so that only the code, or a ribbon
  // type of 0, can raise a reason.
  auto snap = [](WORD code, signed char ribbon_type = 1) {
    PrinterSnapshot s;
    s.answered = true;
    s.status.code = code;
    s.status.flags = STATUS_FLAG_DISC_PRESENT;
    ConsumablesInfo c{};
    c.ribbonType = ribbon_type;
    c.ribbonKind = 1;
    c.ribbonLeft = 50;
    c.filmLeft = 60;
    s.consumables = c;
    return s;
  };
  // A default snapshot has not answered and counts as offline. An open door sets two bits at once,
  // and codes without a reason of their own become OTHER with the code in the message.
  struct Case {
    PrinterSnapshot s;
    pappl_preason_t reasons;
    const char* message_part;
  } cases[] = {
      {PrinterSnapshot{}, PAPPL_PREASON_OFFLINE, "does not answer"},
      {snap(0x0000), PAPPL_PREASON_NONE, ""},
      {snap(0x7F00), PAPPL_PREASON_NONE, ""},
      {snap(0x8002), PAPPL_PREASON_NONE, ""},
      {snap(0x8100), PAPPL_PREASON_MARKER_SUPPLY_EMPTY, "ribbon is used up"},
      {snap(0x8103), PAPPL_PREASON_MARKER_SUPPLY_EMPTY, "film is used up"},
      {snap(0x8104), PAPPL_PREASON_MARKER_SUPPLY_EMPTY, "No ribbon"},
      {snap(0x0000, 0), PAPPL_PREASON_MARKER_SUPPLY_EMPTY, "No ribbon"},
      {snap(0x8500), PAPPL_PREASON_DOOR_OPEN | PAPPL_PREASON_COVER_OPEN, "door is open"},
      {snap(0x8203), PAPPL_PREASON_MEDIA_NEEDED, "No disc"},
      {snap(0x8201), PAPPL_PREASON_OTHER, "0x8201"},
      {snap(0x8016), PAPPL_PREASON_OTHER, "0x8016"},
  };
  for (const Case& c : cases) {
    StateReasons r = state_reasons(c.s);
    EXPECT_EQ(r.reasons, c.reasons) << std::hex << c.s.status.code;
    // An empty message part is found in any string, so the rows without a reason do not check the
    // text.
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
    EXPECT_EQ(r.reasons & ~kPrinterReasons, 0u);
  }
  auto levels = supplies(snap(0));
  // The order is fixed: ribbon first, then film, with the printer's levels passed on unchanged.
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].level, 50);
  EXPECT_EQ(levels[1].level, 60);
  for (const auto& s : levels) EXPECT_NE(s.color, PAPPL_SUPPLY_COLOR_MULTIPLE);
  EXPECT_TRUE(supplies(PrinterSnapshot{}).empty());
}

TEST(PrinterAppUnits, DiscAndMediumFromTheStatusFlags) {
  PrinterSnapshot s;
  s.answered = true;
  s.status.flags = STATUS_FLAG_DISC_PRESENT;
  EXPECT_EQ(loaded_medium(s), Medium::Disc120);
  // The consumables are left unset here, and that alone must not be reported as a missing ribbon.
  EXPECT_EQ(state_reasons(s).reasons, PAPPL_PREASON_NONE);
  s.status.flags = STATUS_FLAG_DISC_PRESENT | STATUS_FLAG_MEDIUM_8CM;
  EXPECT_EQ(loaded_medium(s), Medium::Disc80);
  // After a print: the tray out with the printed disc.
  s.status.flags = STATUS_FLAG_DISC_PRESENT | STATUS_FLAG_TRAY_NOT_LOADED;
  EXPECT_EQ(state_reasons(s).reasons, PAPPL_PREASON_NONE);
  // The tray in, empty.
  s.status.flags = 0;
  EXPECT_EQ(state_reasons(s).reasons, PAPPL_PREASON_MEDIA_EMPTY);
}

TEST(PrinterAppUnits, RenderingIntentsBecomeColourMatching) {
  EXPECT_EQ(icm_intent_for("perceptual"), DWORD{ICM_PERCEPTUAL});
  EXPECT_EQ(icm_intent_for("relative"), DWORD{ICM_RELATIVE});
  EXPECT_EQ(icm_intent_for("saturation"), DWORD{ICM_SATURATION});
  // Absolute shares the relative intent; unknown names, "auto" and null yield no intent at all.
  EXPECT_EQ(icm_intent_for("absolute"), DWORD{ICM_RELATIVE});
  EXPECT_FALSE(icm_intent_for("auto"));
  EXPECT_FALSE(icm_intent_for("bogus"));
  EXPECT_FALSE(icm_intent_for(nullptr));
}

TEST(PrinterAppUnits, PicturesAreFittedOntoThePageAndCentred) {
  // A red picture twice as wide as high on a 40 x 40 page: rows 10-29 red,
  // the rest white.
  k72print::Image red = blank_page(20, 10);
  for (size_t i = 0; i < red.bits.size(); i += 3) {
    if (i % red.stride >= 60) continue;
    // Bytes run blue, green, red. Blue therefore tells the two colours apart below: 0 in red, 255
    // in white.
    red.bits[i] = 0, red.bits[i + 1] = 0, red.bits[i + 2] = 255;
  }
  // The scale is the smaller of 40/20 and 40/10, so 2: the picture becomes 40 x 20 with (40 - 20)
  // / 2 = 10 white rows above it.
  k72print::Image page = fit_onto_page(red, 40, 40);
  ASSERT_EQ(page.width, 40);
  ASSERT_EQ(page.height, 40);
  // Captures page by reference, so it also reads the page assigned further down.
  auto px = [&](int x, int y) { return page.bits.data() + page.stride * y + 3 * x; };
  EXPECT_EQ(px(20, 5)[0], 255);
  EXPECT_EQ(px(20, 20)[2], 255);
  EXPECT_EQ(px(20, 20)[0], 0);
  EXPECT_EQ(px(0, 10)[0], 0);
  EXPECT_EQ(px(39, 29)[0], 0);
  EXPECT_EQ(px(0, 30)[0], 255);
  make_grey(page);
  EXPECT_EQ(px(20, 20)[0], px(20, 20)[2]);
  // Red is weighted at about 30 per cent of 255; a plain average of the channels would give 85.
  EXPECT_EQ(px(20, 20)[1], 77);

  // Into a 20 x 16 area centred on the page (a card on the disc page): the
  // picture is 20 x 10 at (10, 15), white all around, even inside the area.
  page = fit_onto_page(red, 40, 40, 20, 16);
  // The area starts at (10, 12) and the picture, at scale 1, leaves 3 of its 16 rows free above
  // and below. The spots sit on both sides of the picture's edges; (20, 12) is inside the area but
  // still white.
  const struct {
    int x, y;
    bool red;
  } spots[] = {{10, 15, true}, {29, 24, true}, {20, 20, true}, {9, 20, false}, {30, 20, false},
               {20, 14, false}, {20, 25, false}, {20, 12, false}, {0, 0, false}};
  for (const auto& s : spots) EXPECT_EQ(px(s.x, s.y)[0] == 0, s.red) << s.x << "," << s.y;
  // An area larger than the page is the page.
  EXPECT_EQ(fit_onto_page(red, 40, 40, 90, 90).bits, fit_onto_page(red, 40, 40).bits);
}

TEST(PrinterAppUnits, APrintersEndWaitsForItsJobCallbacksAndRefusesNewOnes) {
  using namespace std::chrono_literals;
  k72app::JobThreads threads;
  int a = 0, b = 0;  // two printers (only their addresses count)
  auto* first = reinterpret_cast<pappl_printer_t*>(&a);
  auto* other = reinterpret_cast<pappl_printer_t*>(&b);
  ASSERT_TRUE(threads.enter(first));
  std::atomic<bool> ended{false}, refused{false}, other_entered{false};
  // end() blocks until the callback entered above has left, so it needs its own thread. The loop
  // below waits until the end has been announced, otherwise enter() could still succeed.
  std::thread ender([&] { ended = threads.end(first, 10s); });
  while (!threads.ending(first)) std::this_thread::sleep_for(1ms);
  // While it ends: no new callback for it, the other printer goes on.
  refused = !threads.enter(first);
  other_entered = threads.enter(other);
  // EXPECT, not ASSERT: returning early would destroy a thread not yet joined, which terminates
  // the program.
  EXPECT_TRUE(refused);
  EXPECT_TRUE(other_entered);
  EXPECT_FALSE(ended);
  threads.leave(first);
  // Join before reading ended, as the thread may not have stored the result yet.
  ender.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(threads.ending(first));  // its address may serve a new printer
  // A callback that does not leave: the end gives up after its wait.
  EXPECT_FALSE(threads.end(other, 20ms));
  // Balances the enter() made for the other printer above, which was still counted when the wait
  // of 20 ms ran out.
  threads.leave(other);
}
