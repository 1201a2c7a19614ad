// One private installation for the page benchmark, and the driver running a
// page in this process: a platform root with the sample colour package, a
// spooler serving it, a queue set to print into a file (no printer is
// asked anything), and the built driver loaded and enabled on that queue as
// the spooler's player enables it, its writes going straight into the
// print file as the player's do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct PageFigures {
  double seconds = 0;           // the DrvSendPage call
  std::uint64_t bytes = 0;      // written to the print file
  std::uint64_t digest = 0;     // FNV-1a of the print file's bytes
  std::size_t heap_peak = 0;    // heap bytes above the level at the call's start
  std::size_t heap_peak_level = 0;  // the highest heap level during the call
  long max_rss_growth_kib = 0;  // growth of the process's peak resident size
};

class PageRig {
 public:
  PageRig();
  ~PageRig();
  PageRig(const PageRig&) = delete;
  PageRig& operator=(const PageRig&) = delete;

  // Builds the installation from the build folder (bin/k72spoold,
  // lib/k72b_dr.so, share/colourpack/...) and enables the driver.
  bool start(const std::filesystem::path& build, std::string& error);
  // Draws bgr (rows of 3 * width bytes) centred on the page after
  // DrvStartPage, then times DrvSendPage alone (and has callgrind count its
  // instructions when count_instructions is set).
  bool send_page(const std::vector<std::uint8_t>& bgr, int width, int rows, PageFigures& out, std::string& error,
                 bool count_instructions = true);
  // The page size the driver gave its surface.
  int page_side() const;
  // The colour profile the colour ribbon's separation uses.
  std::filesystem::path profile() const;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace bench
