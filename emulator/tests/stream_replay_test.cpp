// Any split of a stream gives the same result, and no stream, however
// broken, stops the printer from answering.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "harness.h"
#include "stream_samples.h"

namespace k72emu::test {
namespace {

// Plays command streams into an emulated printer through a Host and checks how it copes with
// awkward delivery and damaged bytes. run() sends one stream in pieces and gathers the replies and
// log lines into an Outcome, which the first test compares with that of an unsplit run. mutate()
// damages the sample streams for the second test, which mixes them with random bytes, pauses and
// reconnects, then asks for the status.
struct Outcome {
  std::vector<uint8_t> replies;
  std::vector<std::string> lines;
};

// The cuts are piece lengths, not offsets, and whatever they leave over goes in one last send. An
// empty list therefore sends the whole stream at once. For 10 bytes and cuts {4, 9} the sends
// carry 4, 6 and 0 bytes.
Outcome run(const std::vector<uint8_t>& stream, const std::vector<std::size_t>& cuts) {
  Host h;
  Outcome o;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    std::size_t n = std::min(cut, stream.size() - at);
    auto r = h.send(std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + n));
    o.replies.insert(o.replies.end(), r.begin(), r.end());
    at += n;
  }
  auto r = h.send(std::vector<uint8_t>(stream.begin() + at, stream.end()));
  o.replies.insert(o.replies.end(), r.begin(), r.end());
  for (const auto& l : h.rec.lines)
    o.lines.push_back(l.text + " " + std::to_string(l.params) + " " + std::to_string(l.error));
  return o;
}

TEST(EmulatorStreamReplay, AnySplitGivesTheSameResult) {
  std::vector<uint8_t> commands;
  for (const auto& s : sample_streams()) commands = cat({commands, s});
  // A cut can fall among these three stray bytes too, and the log must still match that of the
  // unsplit run.
  commands = cat({commands, {0, 1, 2}, bytes("R000000")});
  const auto with_plane = cat({commands, plane_block(0, 7), bytes("R000000")});
  struct Trial {
    const std::vector<uint8_t>* stream;
    std::size_t longest_piece;
  };
  // The stream with a plane is paired only with long pieces, which keeps down the number of sends.
  const Trial trials[] = {{&commands, 1}, {&commands, 3}, {&commands, 9},
                          {&with_plane, 5000}, {&with_plane, 70000}};
  std::mt19937 rng(72);
  for (const Trial& t : trials) {
    const Outcome whole = run(*t.stream, {});
    // Two empty logs would compare equal and prove nothing.
    ASSERT_FALSE(whole.lines.empty());
    for (int repeat = 0; repeat < 3; ++repeat) {
      std::vector<std::size_t> cuts;
      std::size_t total = 0;
      std::uniform_int_distribution<std::size_t> piece(1, t.longest_piece);
      while (total < t.stream->size()) total += cuts.emplace_back(piece(rng));
      Outcome split = run(*t.stream, cuts);
      EXPECT_EQ(split.replies, whole.replies) << "pieces up to " << t.longest_piece;
      EXPECT_EQ(split.lines, whole.lines) << "pieces up to " << t.longest_piece;
    }
  }
}

std::vector<uint8_t> mutate(std::vector<uint8_t> s, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 5);
  int edits = 1 + rng() % 6;
  for (int e = 0; e < edits; ++e) {
    // For an empty stream the position is 0, where an insert is still valid; the edits that need
    // an existing byte check for it themselves.
    std::size_t at = s.empty() ? 0 : rng() % s.size();
    switch (kind(rng)) {
      case 0:
        if (!s.empty()) s[at] = static_cast<uint8_t>(byte(rng));
        break;
      case 1:
        s.insert(s.begin() + at, static_cast<uint8_t>(byte(rng)));
        break;
      case 2:
        if (!s.empty()) s.erase(s.begin() + at);
        break;
      case 3: {  // repeat a piece
        std::size_t n = std::min<std::size_t>(rng() % 40, s.size() - at);
        // The piece is copied out first because a vector must not insert a range of its own
        // elements.
        std::vector<uint8_t> piece(s.begin() + at, s.begin() + at + n);
        s.insert(s.begin() + at, piece.begin(), piece.end());
        break;
      }
      case 4:  // a digit changed inside a command text
        if (!s.empty()) s[at] = static_cast<uint8_t>('0' + rng() % 10);
        break;
      default:
        // Position 0 leaves the stream empty, so later edits in the same call must cope with that.
        s.resize(at);  // cut off
        break;
    }
  }
  return s;
}

TEST(EmulatorStreamReplay, RandomAndMutatedStreamsNeverBreakThePrinter) {
  const auto seeds = sample_streams();
  std::mt19937 rng(0x4B72);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline && runs < 20000) {
    ++runs;
    std::vector<uint8_t> s;
    // Every fourth run is pure noise of up to 2999 bytes. The others start from a damaged sample,
    // and those divisible by three join two: runs 3, 6 and 9 do, while run 12 is noise.
    if (runs % 4 == 0) {
      s.resize(rng() % 3000);
      for (auto& b : s) b = static_cast<uint8_t>(rng());
    } else {
      s = mutate(seeds[rng() % seeds.size()], rng);
      if (runs % 3 == 0) s = cat({s, mutate(seeds[rng() % seeds.size()], rng)});
    }
    Host h;
    std::size_t at = 0;
    while (at < s.size()) {
      std::size_t n = std::min<std::size_t>(1 + rng() % 64, s.size() - at);
      h.send(std::vector<uint8_t>(s.begin() + at, s.begin() + at + n));
      at += n;
      h.wait(rng() % 3000);
      if (rng() % 50 == 0) h.reconnect();
    }
    // A refusal lasts as long as its connection, so a fresh one is needed before the status can be
    // expected to be clear.
    h.reconnect();
    h.wait(120000);
    ASSERT_EQ(h.send("R000000").size(), 4u) << "run " << runs;
    ASSERT_EQ(h.printer.refusal(), 0) << "run " << runs;
  }
  // The time limit could end the loop early, and too few runs would make a pass worthless.
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace k72emu::test
