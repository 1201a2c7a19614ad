#include "stream_prints.h"

#include <algorithm>

#include "commands.h"
#include "printer.h"

namespace k72emu {

namespace {

class Collect : public Events {
 public:
  explicit Collect(StreamPrints* out) : out_(out) {}
  void note(std::string_view line) override { out_->notes.emplace_back(line); }
  void printed(const PrintedImage& image) override {
    StreamPrint p;
    p.image = image;
    p.planes.resize(image.planes.size());
    for (std::size_t i = 0; i < image.planes.size(); ++i) {
      if (!image.planes[i]) continue;
      p.planes[i].assign(image.planes[i], image.planes[i] + kPlaneBytes);
      p.image.planes[i] = p.planes[i].data();
    }
    out_->prints.push_back(std::move(p));
  }

 private:
  StreamPrints* out_;
};

}  // namespace

StreamPrints prints_of_stream(std::span<const uint8_t> stream, int ribbon, bool small_disc, bool card) {
  StreamPrints out;
  PrinterState st;
  // The type and kind a host reads as this ribbon code.
  st.ribbon_type = ribbon == 0 ? 1 : ribbon;
  st.ribbon_kind = ribbon == 0 ? 0 : 1;
  st.small_disc = small_disc;
  st.card = card;
  Collect events(&out);
  Printer printer(std::move(st), Scenario{}, &events);
  // A file holds the stream as a host would send it without waiting for
  // the printer; the printer core is given time between small pieces, so
  // that nothing it does meanwhile (storing, printing) refuses the next
  // command. Any split of the stream parses the same.
  constexpr std::size_t kPiece = 64;
  constexpr int64_t kPieceMs = 60'000;
  int64_t now = 0;
  printer.connect(now);
  for (std::size_t at = 0; at < stream.size(); at += kPiece) {
    printer.receive(stream.subspan(at, std::min(kPiece, stream.size() - at)), now);
    printer.take_replies();
    now += kPieceMs;
  }
  printer.disconnect(now);
  return out;
}

}  // namespace k72emu
