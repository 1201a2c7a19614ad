/*
 * Turns a JSON scenario into changes to a PrinterState and a Scenario the caller already holds.
 * load_scenario reads the text and passes it with the file's directory to apply_scenario, which
 * hands each top-level section to its own reader. The readers overwrite only what the JSON names,
 * so defaults or earlier values stay for the rest, while faults are appended. Small helpers check
 * type, range and spelling, and report a problem by throwing std::runtime_error with the path of
 * the offending value. Sections are applied as they are read, so after an exception the earlier
 * ones have already taken effect.
 */
#include "scenario_file.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "memo_crc.h"
#include "setdata_table.h"

namespace k72emu {

namespace {

using nlohmann::json;

// Being noreturn lets the helpers call this on a branch that yields no value, and lets code after
// a check rely on the check having passed.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw std::runtime_error("scenario: " + where + ": " + what);
}

// Readers call this before looking up keys: it proves the value is an object and turns a misspelt
// key into an error instead of a silently kept default.
void only_keys(const json& obj, const std::string& where, std::initializer_list<const char*> keys) {
  if (!obj.is_object()) fail(where, "must be an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    // "comment" is accepted in every object checked here, with a value of any type, since JSON has
    // no comment syntax of its own.
    bool known = it.key() == "comment";
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) fail(where, "unknown key \"" + it.key() + "\"");
  }
}

// Both bounds are inclusive, and callers pick them to fit the destination type, which is what
// makes their narrowing casts lossless. A number with a fraction or exponent, such as 2.0, is not
// an integer to the JSON library and is refused.
int64_t integer(const json& v, const std::string& where, int64_t lo, int64_t hi) {
  int64_t x = 0;
  if (v.is_number_integer()) {
    x = v.get<int64_t>();
  } else if (v.is_string()) {
    // Status codes and the like may be written as "0x8002".
    const std::string s = v.get<std::string>();
    std::size_t used = 0;
    try {
      // Base 0 takes the base from the prefix: "0x8002" gives 32770, "12" gives 12, and "010" is
      // octal and gives 8.
      x = std::stoll(s, &used, 0);
    } catch (const std::exception&) {
      // Text with no number and a number too large for 64 bits both throw; zero here sends them to
      // the same error as trailing junk.
      used = 0;
    }
    // Comparing with the full length refuses text such as "12ms", where the conversion stops after
    // two characters.
    if (used == 0 || used != s.size()) fail(where, "\"" + s + "\" is not a number");
  } else {
    fail(where, "must be a number");
  }
  if (x < lo || x > hi)
    fail(where, std::to_string(x) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return x;
}

bool boolean(const json& v, const std::string& where) {
  if (!v.is_boolean()) fail(where, "must be true or false");
  return v.get<bool>();
}

// Four characters exactly. The number 5210 becomes "5210", but 105 becomes "105" and is refused,
// so a value with a leading zero has to be written as text, "0105".
std::string text4(const json& v, const std::string& where, bool digits) {
  std::string s;
  if (v.is_number_integer())
    s = std::to_string(v.get<int64_t>());
  else if (v.is_string())
    s = v.get<std::string>();
  else
    fail(where, "must be text");
  if (s.size() != 4) fail(where, "must be four characters");
  if (digits)
    for (char c : s)
      if (c < '0' || c > '9') fail(where, "must be four decimal digits");
  return s;
}

// A value that is not a string falls through to the same error as an unlisted word, and the
// message lists the accepted ones. Matching is case-sensitive.
std::string choice(const json& v, const std::string& where, std::initializer_list<const char*> options) {
  if (v.is_string())
    for (const char* o : options)
      if (v.get<std::string>() == o) return o;
  std::string list;
  for (const char* o : options) list += std::string(list.empty() ? "" : ", ") + o;
  fail(where, "must be one of " + list);
}

std::vector<uint8_t> hex_bytes(const std::string& s, const std::string& where) {
  std::vector<uint8_t> out;
  // The high digit waiting for its partner, or -1 between bytes. "4A" stores 4 here, then pushes 4
  // * 16 + 10 = 74.
  int hi = -1;
  for (char c : s) {
    int v = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (v < 0) {
      // Separators leave the waiting digit alone, so they may stand anywhere, even between the two
      // digits of one byte.
      if (c == ' ' || c == ':' || c == '\n') continue;
      fail(where, "hex text holds a character that is not a hex digit");
    }
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  // A digit still waiting at the end means half a byte was given, which is refused instead of
  // being padded.
  if (hi >= 0) fail(where, "hex text has an odd number of digits");
  return out;
}

// Needs the Scenario too, because the per_print amounts sit beside the ribbon and film levels in
// the JSON but are stored with the simulation settings.
void read_printer(const json& p, PrinterState& st, Scenario& sc) {
  only_keys(p, "printer", {"firmware", "fpga", "hct", "number", "serial", "ribbon", "film",
                           "life_count", "second_count", "head_rank", "medium", "tray", "disc",
                           "temperatures", "counters", "log_recording"});
  const std::string w = "printer.";
  if (p.contains("firmware")) st.firmware = text4(p["firmware"], w + "firmware", true);
  if (p.contains("fpga")) st.fpga = text4(p["fpga"], w + "fpga", false);
  if (p.contains("hct")) st.hct = text4(p["hct"], w + "hct", false);
  if (p.contains("number")) st.number = static_cast<uint16_t>(integer(p["number"], w + "number", 0, 0xFFFF));
  if (p.contains("serial")) st.serial = static_cast<uint32_t>(integer(p["serial"], w + "serial", 0, 999999));
  if (p.contains("ribbon")) {
    const json& r = p["ribbon"];
    only_keys(r, w + "ribbon", {"type", "kind", "remaining", "per_print"});
    if (r.contains("per_print"))
      sc.ribbon_per_print = static_cast<int>(integer(r["per_print"], w + "ribbon.per_print", 0, 127));
    if (r.contains("type")) st.ribbon_type = static_cast<int>(integer(r["type"], w + "ribbon.type", 0, 127));
    if (r.contains("kind")) st.ribbon_kind = static_cast<int>(integer(r["kind"], w + "ribbon.kind", 0, 127));
    if (r.contains("remaining"))
      st.ribbon_remaining = static_cast<int>(integer(r["remaining"], w + "ribbon.remaining", 0, 127));
  }
  if (p.contains("film")) {
    const json& f = p["film"];
    only_keys(f, w + "film", {"kind", "remaining", "per_print"});
    if (f.contains("per_print"))
      sc.film_per_print = static_cast<int>(integer(f["per_print"], w + "film.per_print", 0, 127));
    if (f.contains("kind")) st.film_kind = static_cast<int>(integer(f["kind"], w + "film.kind", 0, 127));
    if (f.contains("remaining"))
      st.film_remaining = static_cast<int>(integer(f["remaining"], w + "film.remaining", 0, 127));
  }
  if (p.contains("life_count"))
    st.life_count = static_cast<uint32_t>(integer(p["life_count"], w + "life_count", 0, 0xFFFFFFFF));
  if (p.contains("second_count"))
    st.second_count = static_cast<uint32_t>(integer(p["second_count"], w + "second_count", 0, 0xFFFFFFFF));
  if (p.contains("head_rank")) {
    auto rank = static_cast<uint8_t>(integer(p["head_rank"], w + "head_rank", 0, 255));
    // The rank goes into byte 19 of both setdata entries. Indexing the map creates a missing
    // entry, and the resize makes the index valid: new bytes are zero, existing ones within the
    // first 32 are kept, and anything beyond is cut off.
    for (const char* key : {"C06", "C26"}) {
      auto& adj = st.setdata[key];
      adj.resize(32, 0);
      adj[19] = rank;
    }
  }
  if (p.contains("medium")) {
    const std::string medium = choice(p["medium"], w + "medium", {"12cm", "8cm", "card"});
    // Both flags are assigned on every choice, so "12cm" clears whichever was set before and the
    // two are never both true after this.
    st.small_disc = medium == "8cm";
    st.card = medium == "card";
  }
  if (p.contains("tray")) st.tray_out = choice(p["tray"], w + "tray", {"in", "out"}) == "out";
  if (p.contains("disc")) st.disc = boolean(p["disc"], w + "disc");
  if (p.contains("log_recording")) st.log_recording = boolean(p["log_recording"], w + "log_recording");
  if (p.contains("temperatures")) {
    const json& t = p["temperatures"];
    // The list has to be complete, since the values are matched to their sensors by position
    // alone.
    if (!t.is_array() || t.size() != st.temperatures.size())
      fail(w + "temperatures", "must be a list of 7 numbers (ribbon, heater, K, C, M, Y, P)");
    for (std::size_t i = 0; i < t.size(); ++i)
      st.temperatures[i] = static_cast<uint16_t>(integer(t[i], w + "temperatures", 0, 0xFFFF));
  }
  if (p.contains("counters")) {
    const json& c = p["counters"];
    only_keys(c, w + "counters", {"index", "head", "platen"});
    if (c.contains("index"))
      st.counter_index = static_cast<uint8_t>(integer(c["index"], w + "counters.index", 0, 255));
    for (const char* name : {"head", "platen"}) {
      if (!c.contains(name)) continue;
      const json& list = c[name];
      auto& target = std::string(name) == "head" ? st.head_counter : st.platen_counter;
      // A shorter list is allowed: it fills the table from entry 0 and leaves the remaining
      // entries as they were.
      if (!list.is_array() || list.size() > target.size())
        fail(w + "counters." + name, "must be a list of at most 256 numbers");
      for (std::size_t i = 0; i < list.size(); ++i)
        target[i] = static_cast<uint32_t>(integer(list[i], w + "counters." + name, 0, 0xFFFFFFFF));
    }
  }
}

void read_timings(const json& t, Timings& tm) {
  struct Field {
    const char* key;
    // A pointer to member, so one loop can check and store every duration. A new timing needs a
    // row in the table below to be accepted from JSON.
    int64_t Timings::*ms;
  };
  static constexpr Field kFields[] = {
      {"print_panel_ms", &Timings::print_panel_ms}, {"transfer_ms", &Timings::transfer_ms},
      {"tray_ms", &Timings::tray_ms}, {"transfer_settle_ms", &Timings::transfer_settle_ms},
      {"prepare_ms", &Timings::prepare_ms}, {"memo_write_ms", &Timings::memo_write_ms},
      {"memo_erase_ms", &Timings::memo_erase_ms}, {"commit_ms", &Timings::commit_ms},
      {"flash_ms", &Timings::flash_ms}, {"fw_erase_ms", &Timings::fw_erase_ms},
      {"door_ms", &Timings::door_ms},
  };
  // The object check and the "comment" exception are repeated here because the key lookup also has
  // to find the field, which only_keys does not return.
  if (!t.is_object()) fail("timings", "must be an object");
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (it.key() == "comment") continue;
    const Field* f = nullptr;
    for (const Field& k : kFields)
      if (it.key() == k.key) f = &k;
    if (!f) fail("timings", "unknown key \"" + it.key() + "\"");
    // Zero is allowed and the upper limit is one day, 86,400,000 ms.
    tm.*(f->ms) = integer(it.value(), "timings." + it.key(), 0, 24LL * 3600 * 1000);
  }
}

// Each item replaces one whole record, so if a record number occurs twice the later item wins
// completely. Nothing from the old record shows through: bytes not given take the fill value, or
// 0xFF without one.
void read_memo(const json& list, const std::filesystem::path& base, PrinterState& st) {
  if (!list.is_array()) fail("memo", "must be a list");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& m = list[i];
    const std::string w = "memo[" + std::to_string(i) + "]";
    only_keys(m, w, {"record", "fill", "hex", "file", "seal"});
    if (!m.contains("record")) fail(w, "needs \"record\"");
    auto n = static_cast<std::size_t>(integer(m["record"], w + ".record", 0, 255));
    std::vector<uint8_t> rec(kMemoRecordBytes,
                             m.contains("fill") ? static_cast<uint8_t>(integer(m["fill"], w + ".fill", 0, 255))
                                                : 0xFF);
    std::vector<uint8_t> data;
    // With neither key the data stays empty and the record consists of the fill alone.
    if (m.contains("hex") && m.contains("file")) fail(w, "give either \"hex\" or \"file\"");
    if (m.contains("hex")) {
      if (!m["hex"].is_string()) fail(w + ".hex", "must be text");
      data = hex_bytes(m["hex"].get<std::string>(), w + ".hex");
    }
    if (m.contains("file")) {
      if (!m["file"].is_string()) fail(w + ".file", "must be text");
      // A relative name is taken from the scenario's directory; an absolute one replaces the base,
      // as the path operator defines.
      std::filesystem::path f = base / m["file"].get<std::string>();
      std::ifstream in(f, std::ios::binary);
      if (!in) fail(w + ".file", "cannot read " + f.string());
      data.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Has to come before the copy, which does not check the size of its destination. Exactly 512
    // bytes is accepted.
    if (data.size() > kMemoRecordBytes) fail(w, "more than 512 bytes");
    std::copy(data.begin(), data.end(), rec.begin());
    // Sealing comes after the data is in place and before the record is stored, so it works on the
    // final contents, fill included.
    if (m.contains("seal") && boolean(m["seal"], w + ".seal")) seal_memo_record(rec);
    // Record 3 lands at byte 3 * 512 = 1536. The memo must already have its full 256 * 512 bytes,
    // because nothing here enlarges it.
    std::copy(rec.begin(), rec.end(), st.memo.begin() + n * kMemoRecordBytes);
  }
}

void read_faults(const json& list, Scenario& sc) {
  if (!list.is_array()) fail("faults", "must be a list");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& j = list[i];
    const std::string w = "faults[" + std::to_string(i) + "]";
    only_keys(j, w, {"poll", "command", "nth", "status", "polls", "ms", "reply", "bytes",
                     "disconnect", "no_disc"});
    Fault f;
    // The two flags are equal when both keys are present or both are missing, and either case is
    // refused.
    if (j.contains("poll") == j.contains("command")) fail(w, "needs exactly one of \"poll\" and \"command\"");
    // Starts at 1 because 0 is the value that marks a fault as not triggered by a poll, which the
    // last check in this loop relies on.
    if (j.contains("poll")) f.poll = static_cast<int>(integer(j["poll"], w + ".poll", 1, 1 << 30));
    if (j.contains("command")) {
      if (!j["command"].is_string() || j["command"].get<std::string>().size() != 7)
        fail(w + ".command", "must be a seven-character command text ('?' matches any character)");
      f.command = j["command"].get<std::string>();
    }
    if (j.contains("nth")) f.nth = static_cast<int>(integer(j["nth"], w + ".nth", 0, 1 << 30));
    if (j.contains("status")) f.status = static_cast<uint16_t>(integer(j["status"], w + ".status", 0, 0xFFFF));
    if (j.contains("polls")) f.status_polls = static_cast<int>(integer(j["polls"], w + ".polls", 1, 1 << 30));
    if (j.contains("ms")) f.status_ms = integer(j["ms"], w + ".ms", 0, 24LL * 3600 * 1000);
    // Tests whether a status was given, not its value, so status 0 is a valid override.
    if ((j.contains("polls") || j.contains("ms")) && !f.status) fail(w, "\"polls\" and \"ms\" need \"status\"");
    if (j.contains("reply")) {
      // "normal" is not offered as a choice: leaving out "reply" gives it.
      f.reply = choice(j["reply"], w + ".reply", {"none", "cut"}) == "none" ? Fault::Reply::none
                                                                          : Fault::Reply::cut;
      if (f.reply == Fault::Reply::cut) {
        if (!j.contains("bytes")) fail(w, "\"reply\": \"cut\" needs \"bytes\"");
        f.reply_bytes = static_cast<std::size_t>(integer(j["bytes"], w + ".bytes", 0, 1 << 30));
      }
    }
    if (j.contains("disconnect")) f.disconnect = boolean(j["disconnect"], w + ".disconnect");
    if (j.contains("no_disc")) f.no_disc = boolean(j["no_disc"], w + ".no_disc");
    // A poll fault must carry a status and none of the other effects, so one without any effect is
    // refused as well.
    if (f.poll && (f.reply != Fault::Reply::normal || f.disconnect || f.no_disc || !f.status))
      fail(w, "a \"poll\" fault can only change the status code");
    // Keeps the order of the list, and adds to faults from an earlier scenario applied to the same
    // object.
    sc.faults.push_back(f);
  }
}

}  // namespace

// Relative memo file names are resolved against base_dir, so text that did not come from a file
// still needs a suitable directory.
void apply_scenario(std::string_view text, const std::filesystem::path& base_dir, PrinterState& st,
                    Scenario& sc) {
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // Rethrown as the type the other checks use, so a caller handles syntax and content errors
    // alike.
    throw std::runtime_error(std::string("scenario: not valid JSON: ") + e.what());
  }
  only_keys(doc, "top level", {"printer", "timings", "user", "memo", "faults"});
  if (doc.contains("printer")) read_printer(doc["printer"], st, sc);
  if (doc.contains("timings")) read_timings(doc["timings"], sc.timings);
  if (doc.contains("user")) {
    const json& u = doc["user"];
    only_keys(u, "user", {"disc_on_load", "reload_tray_ms"});
    if (u.contains("disc_on_load")) sc.disc_on_load = boolean(u["disc_on_load"], "user.disc_on_load");
    // The only range here that admits -1, so a file can state the default explicitly.
    if (u.contains("reload_tray_ms"))
      sc.reload_tray_ms = integer(u["reload_tray_ms"], "user.reload_tray_ms", -1, 24LL * 3600 * 1000);
  }
  if (doc.contains("memo")) read_memo(doc["memo"], base_dir, st);
  if (doc.contains("faults")) read_faults(doc["faults"], sc);
}

void load_scenario(const std::filesystem::path& file, PrinterState& st, Scenario& sc) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("scenario: cannot read " + file.string());
  std::string text(std::istreambuf_iterator<char>(in), {});
  // For a bare file name the parent path is empty, and memo files are then looked up from the
  // current directory.
  apply_scenario(text, file.parent_path(), st, sc);
}

}  // namespace k72emu
