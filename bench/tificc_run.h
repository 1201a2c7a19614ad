// Runs Little CMS's tificc with its output thrown away, for the benchmarks'
// reference figures.
#pragma once

#include <string>
#include <vector>

namespace bench {

// args without the program name; true when tificc ran and exited 0.
bool run_tificc(const std::vector<std::string>& args);

}  // namespace bench
