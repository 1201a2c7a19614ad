/*
 * Keeps the printer's state in a folder and brings it back at the next start. load_state lays the
 * saved parts over the defaults and checks them; StateStore then receives the printer's events and
 * writes commands, notes, pictures and changed parts. Nothing of the state is saved until attach
 * has named the PrinterState to read from. Most parts are written as soon as a change is reported,
 * but the large printer log is just marked dirty and waits for flush_log or save_all.
 */
#include "state_store.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "printable.h"
#include "setdata_table.h"

namespace k72emu {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

// Written beside the target and renamed over it, so a crash never leaves
// half a file.
void write_file(const fs::path& p, const void* data, std::size_t size) {
  fs::path tmp = p;
  tmp += ".tmp";
  {
    // The inner scope closes the stream, and so flushes it, before the rename gives the file its
    // final name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

// The keys have to match the take calls in load_state: a field missing from either list falls back
// to its default after a restart. Memo, conversion data, firmware image and log have files of
// their own.
json state_json(const PrinterState& s) {
  return json{
      {"firmware", s.firmware},
      {"fpga", s.fpga},
      {"hct", s.hct},
      {"number", s.number},
      {"serial", s.serial},
      {"ribbon_type", s.ribbon_type},
      {"ribbon_kind", s.ribbon_kind},
      {"ribbon_remaining", s.ribbon_remaining},
      {"film_kind", s.film_kind},
      {"film_remaining", s.film_remaining},
      {"life_count", s.life_count},
      {"second_count", s.second_count},
      {"temperatures", s.temperatures},
      {"small_disc", s.small_disc},
      {"card", s.card},
      {"tray_out", s.tray_out},
      {"disc", s.disc},
      {"log_position", s.log_position},
      {"log_recording", s.log_recording},
      {"counter_index", s.counter_index},
      {"head_counter", s.head_counter},
      {"platen_counter", s.platen_counter},
      {"prints_rendered", s.prints_rendered},
  };
}

// An absent key leaves the default in place, so a state.json without some of the fields still
// loads. A value of the wrong type throws a json exception, which load_state reports with the file
// name.
template <typename T>
void take(const json& j, const char* key, T& field) {
  if (j.contains(key)) j.at(key).get_to(field);
}

}  // namespace

PrinterState load_state(const fs::path& dir) {
  PrinterState s;
  const fs::path state_file = dir / "state.json";
  if (fs::exists(state_file)) {
    try {
      std::vector<uint8_t> text = read_file(state_file);
      json j = json::parse(text.begin(), text.end());
      take(j, "firmware", s.firmware);
      take(j, "fpga", s.fpga);
      take(j, "hct", s.hct);
      take(j, "number", s.number);
      take(j, "serial", s.serial);
      take(j, "ribbon_type", s.ribbon_type);
      take(j, "ribbon_kind", s.ribbon_kind);
      take(j, "ribbon_remaining", s.ribbon_remaining);
      take(j, "film_kind", s.film_kind);
      take(j, "film_remaining", s.film_remaining);
      take(j, "life_count", s.life_count);
      take(j, "second_count", s.second_count);
      take(j, "temperatures", s.temperatures);
      take(j, "small_disc", s.small_disc);
      take(j, "card", s.card);
      take(j, "tray_out", s.tray_out);
      take(j, "disc", s.disc);
      take(j, "log_position", s.log_position);
      take(j, "log_recording", s.log_recording);
      take(j, "counter_index", s.counter_index);
      take(j, "head_counter", s.head_counter);
      take(j, "platen_counter", s.platen_counter);
      take(j, "prints_rendered", s.prints_rendered);
    } catch (const json::exception& e) {
      throw std::runtime_error(state_file.string() + ": " + e.what());
    }
    // The three version strings must be exactly four characters long. A log position equal to
    // kLogBytes is already out of range.
    if (s.firmware.size() != 4 || s.fpga.size() != 4 || s.hct.size() != 4 ||
        s.log_position >= kLogBytes)
      throw std::runtime_error(state_file.string() + ": values out of range");
  }
  // Pictures already there keep their numbers, whatever the counter says.
  std::error_code ec;
  // With ec passed in, a prints folder that does not exist yet gives an empty range instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(dir / "prints", ec)) {
    const std::string name = e.path().filename().string();
    unsigned number = 0;
    char rest = 0;
    // The last letter is read with %c because sscanf does not report whether literal text after
    // the final conversion matched. "0012.png" gives 12 and 'g'; if the saved counter was 9 it
    // becomes 12, so a later picture does not reuse a number.
    if (std::sscanf(name.c_str(), "%u.pn%c", &number, &rest) == 2 && rest == 'g' && number > s.prints_rendered)
      s.prints_rendered = number;
  }
  if (fs::exists(dir / "memo.bin")) {
    s.memo = read_file(dir / "memo.bin");
    if (s.memo.size() != kMemoRecords * kMemoRecordBytes)
      throw std::runtime_error((dir / "memo.bin").string() + ": not 131072 bytes");
  }
  // Walks the table rather than the folder, so files with other names are ignored. C04 with its
  // eight letters looks for C04_k.bin to C04_P.bin; a variant without a file stays out of the map.
  for (const SetdataEntry& e : setdata_entries()) {
    for (std::size_t v = 0; v < variant_count(e); ++v) {
      std::string key = setdata_key(e, v);
      fs::path p = dir / "setdata" / (key + ".bin");
      if (!fs::exists(p)) continue;
      std::vector<uint8_t> bytes = read_file(p);
      if (bytes.size() != e.size)
        throw std::runtime_error(p.string() + ": not " + std::to_string(e.size) + " bytes");
      s.setdata[key] = std::move(bytes);
    }
  }
  if (fs::exists(dir / "firmware.bin")) s.firmware_image = read_file(dir / "firmware.bin");
  if (fs::exists(dir / "printer-log.bin")) {
    s.log = read_file(dir / "printer-log.bin");
    if (s.log.size() != kLogBytes)
      throw std::runtime_error((dir / "printer-log.bin").string() + ": not 2097152 bytes");
  }
  return s;
}

StateStore::StateStore(fs::path dir, bool echo) : dir_(std::move(dir)), echo_(echo) {
  // Creates dir_ itself as well, which the two logs opened next need.
  fs::create_directories(dir_ / "prints");
  fs::create_directories(dir_ / "setdata");
  commands_ = std::fopen((dir_ / "commands.log").c_str(), "a");
  events_ = std::fopen((dir_ / "emulator.log").c_str(), "a");
  // The destructor does not run when a constructor throws, so whichever log did open is closed by
  // hand.
  if (!commands_ || !events_) {
    if (commands_) std::fclose(commands_);
    if (events_) std::fclose(events_);
    throw std::runtime_error("cannot open the logs in " + dir_.string());
  }
  // Made last because its callback goes through note, which needs events_ open.
  writer_ = std::make_unique<PrintWriter>([this](const std::string& line) { note(line); });
}

StateStore::~StateStore() {
  // Goes first: pictures still being finished may call note, which writes to events_.
  writer_.reset();
  std::fclose(commands_);
  std::fclose(events_);
}

void StateStore::command(std::string_view text, std::size_t params, uint16_t error) {
  if (error)
    std::fprintf(commands_, "%s %zu error 0x%04X\n", printable(text, Blank::escape).c_str(), params, error);
  else
    std::fprintf(commands_, "%s %zu\n", printable(text, Blank::escape).c_str(), params);
  // Flushed after each command, so the lines written so far survive if the process is killed.
  std::fflush(commands_);
}

void StateStore::note(std::string_view line) {
  // Covers the stamp and both outputs, so lines from the picture writer and the printer do not
  // mix.
  std::lock_guard<std::mutex> lock(note_mutex_);
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  // A string_view need not end in a zero, so its length is passed along with the pointer.
  std::fprintf(events_, "%s %.*s\n", stamp, static_cast<int>(line.size()), line.data());
  std::fflush(events_);
  if (echo_) std::fprintf(stderr, "k72-emulator: %.*s\n", static_cast<int>(line.size()), line.data());
}

void StateStore::printed(const PrintedImage& image) {
  char name[32];
  // Padded to four digits, and longer when needed: 7 becomes 0007.png, 12345 becomes 12345.png.
  // load_state parses both forms.
  std::snprintf(name, sizeof name, "%04u.png", image.number);
  writer_->submit(dir_ / "prints" / name, image);
}

void StateStore::stored(Stored what) {
  if (what == Stored::log) {
    log_dirty_ = true;
    return;
  }
  save(what);
}

// Writes one part at once. Without an attached state it does nothing.
void StateStore::save(Stored what) {
  if (!state_) return;
  const PrinterState& s = *state_;
  switch (what) {
    case Stored::state: {
      std::string text = state_json(s).dump(1);
      write_file(dir_ / "state.json", text.data(), text.size());
      // The log position just saved belongs to the log in memory, so the log file has to follow at
      // the next flush.
      log_dirty_ = true;
      break;
    }
    case Stored::memo:
      write_file(dir_ / "memo.bin", s.memo.data(), s.memo.size());
      break;
    case Stored::setdata:
      // Rewrites each entry in the map, not just the one that changed.
      for (const auto& [key, bytes] : s.setdata)
        write_file(dir_ / "setdata" / (key + ".bin"), bytes.data(), bytes.size());
      break;
    case Stored::firmware:
      write_file(dir_ / "firmware.bin", s.firmware_image.data(), s.firmware_image.size());
      break;
    case Stored::log:
      write_file(dir_ / "printer-log.bin", s.log.data(), s.log.size());
      // Cleared after the write, so a failed write leaves the log marked for another try.
      log_dirty_ = false;
      break;
  }
}

// Cheap when nothing changed, which lets the server loops call it at each idle poll.
void StateStore::flush_log() {
  if (!log_dirty_ || !state_) return;
  // The log position and recording flag live in state.json.
  std::string text = state_json(*state_).dump(1);
  write_file(dir_ / "state.json", text.data(), text.size());
  save(Stored::log);
}

void StateStore::save_all() {
  // The log comes last: saving the state marks it dirty again, and saving the log clears that
  // mark.
  for (Stored w : {Stored::state, Stored::memo, Stored::setdata, Stored::log})
    save(w);
  // Without an update there is no image, and no empty firmware.bin is created.
  if (state_ && !state_->firmware_image.empty()) save(Stored::firmware);
}

}  // namespace k72emu
