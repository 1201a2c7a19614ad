// Reading a scenario file: the printer's initial state, timings, the
// simulated user and the faults to inject. The format is in emulator/README.md.
#pragma once

#include <filesystem>
#include <string_view>

#include "printer_state.h"
#include "scenario.h"

namespace k72emu {

// Applies the scenario text over state and fills scenario. Relative file
// names inside it are taken from base_dir. Throws std::runtime_error with a
// message that names the offending key.
void apply_scenario(std::string_view json_text, const std::filesystem::path& base_dir,
                    PrinterState& state, Scenario& scenario);
void load_scenario(const std::filesystem::path& file, PrinterState& state, Scenario& scenario);

}  // namespace k72emu
