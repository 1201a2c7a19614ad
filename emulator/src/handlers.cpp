// What the printer does with each command it accepted.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "memo_crc.h"
#include "printer.h"
#include "status_codes.h"

namespace k72emu {

namespace {

// Most significant byte first, unlike the link message in wire.cpp. The vector must already reach
// at + 1, as nothing grows here.
void put16(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}

void put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
  put16(v, at, x >> 16);
  put16(v, at + 2, x & 0xFFFF);
}

uint32_t get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Fills exactly n bytes: a longer string is cut, a shorter one padded with spaces.
void put_text(std::vector<uint8_t>& v, std::size_t at, const std::string& s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) v[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
}

constexpr uint8_t kEraseCode[2] = {0x55, 0xAA};
constexpr std::size_t kFirmwareMax = 512u * 1024u;

const char* kPlaneNames[5] = {"yellow", "magenta", "cyan", "black", "primer"};

}  // namespace

// Runs the command in cmd_, whose parameter bytes are in params_. Commands that store something
// set busy_until_, and those that must not overlap with storing test busy first.
void Printer::execute(int64_t now, std::vector<uint8_t>& reply) {
  // Loads of a multi-variant entry fill its variants in order; anything else
  // in between starts the next load of that entry at its first variant.
  if (cmd_.op != Op::setdata_write) last_write_ = nullptr;
  switch (cmd_.op) {
    case Op::status:
      status_reply(now, reply);
      break;
    case Op::versions:
      versions_reply(reply);
      break;
    case Op::consumables:
      consumables_reply(reply);
      break;
    case Op::serial:
      serial_reply(reply);
      break;
    case Op::setdata_write:
      setdata_write(now);
      break;
    case Op::setdata_read:
      setdata_read(now, reply);
      break;
    case Op::commit:
      if (busy(now)) return refuse(code::not_now, "printer busy storing", now);
      // setdata_write changes working_ alone; the commit copies the whole of it into the stored
      // state.
      st_.setdata = working_;
      busy_until_ = now + sc_.timings.commit_ms;
      note("setdata and mechanical data stored", now);
      stored(Stored::setdata);
      break;
    case Op::memo_read:
      // Record n runs from n * kMemoRecordBytes up to the start of record n + 1; recognise has
      // flagged numbers above 255.
      reply.assign(st_.memo.begin() + cmd_.number * kMemoRecordBytes,
                   st_.memo.begin() + (cmd_.number + 1) * kMemoRecordBytes);
      break;
    case Op::memo_open_user:
      if (busy(now)) return refuse(code::not_now, "printer busy storing", now);
      memo_area_ = MemoArea::user;
      busy_until_ = now + sc_.timings.memo_write_ms;
      break;
    case Op::memo_erase_factory:
      if (busy(now)) return refuse(code::not_now, "printer busy storing", now);
      // Records from 128 on become 0xFF, and their area is then open for memo_write. F000000 above
      // opens the user area without erasing it.
      std::fill(st_.memo.begin() + 128 * kMemoRecordBytes, st_.memo.end(), 0xFF);
      memo_area_ = MemoArea::factory;
      busy_until_ = now + sc_.timings.memo_erase_ms;
      note("factory area of the operation memo erased", now);
      stored(Stored::memo);
      break;
    case Op::memo_write:
      memo_write(now);
      break;
    case Op::log_stop:
      st_.log_recording = false;
      break;
    case Op::log_start:
      st_.log_recording = true;
      break;
    case Op::log_block: {
      if (st_.log_recording)
        return refuse(code::not_now, "log read while the log is recording", now);
      std::size_t from = static_cast<std::size_t>(cmd_.number - 1) * 65535u;
      reply.assign(st_.log.begin() + from, st_.log.begin() + from + cmd_.value);
      break;
    }
    case Op::counter_log:
      counter_reply(now, reply);
      break;
    case Op::image_size:
      image_size(now);
      break;
    case Op::plane:
      break;  // handled as the bytes arrive
    case Op::print_start:
      print_start(now);
      break;
    case Op::transfer:
      transfer(now);
      break;
    case Op::tray_eject:
      tray_command(false, now);
      break;
    case Op::tray_load:
      tray_command(true, now);
      break;
    case Op::platen_rotate:
      platen_ = true;
      break;
    case Op::platen_stop:
      platen_ = false;
      break;
    case Op::door_open:
      door_until_ = now + sc_.timings.door_ms;
      note("door opened", now);
      break;
    case Op::fw_erase:
      fw_erase(now, reply);
      break;
    case Op::fw_start:
      fw_start(now, reply);
      break;
  }
}

// Counts the read, starts the scenario faults due on it, then lays the newest live override over
// the real status. An override lasts for a number of reads, a time, or both; a negative value
// means no limit. With status_polls 2 and no time limit, a fault on poll 5 shows on reads 5 and 6
// and is then erased, unless a newer one hides it.
void Printer::status_reply(int64_t now, std::vector<uint8_t>& reply) {
  ++polls_;
  for (std::size_t i = 0; i < sc_.faults.size(); ++i) {
    const Fault& f = sc_.faults[i];
    if (f.poll == 0 || static_cast<uint64_t>(f.poll) != polls_ || !f.status) continue;
    note("scenario fault on status read #" + std::to_string(polls_), now);
    overrides_.push_back({*f.status, f.status_polls, f.status_ms < 0 ? -1 : now + f.status_ms});
  }
  std::array<uint8_t, 4> w = peek_status(now);
  // The newest override still in force is what the read reports.
  for (auto it = overrides_.rbegin(); it != overrides_.rend(); ++it) {
    bool live = it->polls_left != 0 && (it->until < 0 || now < it->until);
    if (!live) continue;
    w[2] = static_cast<uint8_t>(it->code >> 8);
    w[3] = static_cast<uint8_t>(it->code);
    // The override shown loses a read; older ones keep theirs until they come into view.
    if (it->polls_left > 0) --it->polls_left;
    break;
  }
  std::erase_if(overrides_, [now](const Override& o) {
    return o.polls_left == 0 || (o.until >= 0 && now >= o.until);
  });
  reply.assign(w.begin(), w.end());
}

// Bytes not filled stay zero. The number at 10 is the image checksum once flash_image has accepted
// an image.
void Printer::versions_reply(std::vector<uint8_t>& reply) const {
  reply.assign(28, 0);
  put_text(reply, 2, st_.firmware, 4);
  put_text(reply, 6, st_.fpga, 4);
  put16(reply, 10, st_.number);
  put_text(reply, 14, st_.hct, 4);
}

namespace {
constexpr std::size_t kTemperaturesAt = 16;        // heater, K, C, M, Y, P
constexpr std::size_t kRibbonTemperatureAt = 28;
}  // namespace

void Printer::consumables_reply(std::vector<uint8_t>& reply) const {
  reply.assign(30, 0);
  reply[2] = static_cast<uint8_t>(st_.ribbon_type);
  reply[3] = static_cast<uint8_t>(st_.ribbon_kind);
  reply[4] = static_cast<uint8_t>(st_.ribbon_remaining);
  reply[5] = static_cast<uint8_t>(st_.film_kind);
  reply[6] = static_cast<uint8_t>(st_.film_remaining);
  put32(reply, 8, st_.life_count);
  put32(reply, 12, st_.second_count);
  // Bytes 16-27: heater, then the K, C, M, Y and P heads, as hosts read
  // them; the ribbon's temperature follows at 28-29.
  for (std::size_t i = 1; i < st_.temperatures.size(); ++i)
    put16(reply, kTemperaturesAt + 2 * (i - 1), st_.temperatures[i]);
  put16(reply, kRibbonTemperatureAt, st_.temperatures[0]);
}

void Printer::serial_reply(std::vector<uint8_t>& reply) const {
  // '0', six digits, then a check digit that a reader must not take as part
  // of the number.
  char digits[16];
  std::snprintf(digits, sizeof digits, "0%06u", st_.serial % 1000000u);
  unsigned sum = 0;
  for (int i = 1; i < 7; ++i) sum += static_cast<unsigned>(digits[i] - '0');
  reply.assign(digits, digits + 7);
  // For 123456 the digits sum to 21, 21 * 7 + 3 = 150, and the check digit is 0.
  reply.push_back(static_cast<uint8_t>('0' + (sum * 7 + 3) % 10));
}

// Creates the bytes of a variant on first use and brings them to the table's size, new bytes being
// 0. The reference points into working_, so writing through it changes what setdata_read returns
// and what a commit stores.
std::vector<uint8_t>& Printer::working(const SetdataEntry& e, std::size_t variant) {
  auto& v = working_[setdata_key(e, variant)];
  if (v.size() != e.size) v.resize(e.size, 0);
  return v;
}

void Printer::setdata_write(int64_t now) {
  const SetdataEntry& e = *cmd_.entry;
  if (busy(now)) return refuse(code::not_now, "printer busy storing", now);
  // Consecutive loads of a three-variant entry go to variants 0, 1, 2 and then 0 again. A load
  // refused as busy returns above, so it does not use up a variant.
  std::size_t variant = last_write_ == cmd_.entry ? next_variant_ : 0;
  auto& stored_bytes = working(e, variant);
  // 0x5A marks a byte the host leaves as the printer has it.
  for (std::size_t i = 0; i < e.size; ++i)
    if (params_[i] != 0x5A) stored_bytes[i] = params_[i];
  last_write_ = cmd_.entry;
  next_variant_ = (variant + 1) % variant_count(e);
}

// Answers from working_, so a host reads back its loads before they are committed.
void Printer::setdata_read(int64_t now, std::vector<uint8_t>& reply) {
  const SetdataEntry& e = *cmd_.entry;
  std::size_t variant = 0;
  if (cmd_.params == 4) {
    // The first byte is the variant and the other three must be 0. A command without the selector
    // reads variant 0.
    if (params_[0] >= variant_count(e) || params_[1] || params_[2] || params_[3])
      return refuse(code::bad_parameter, "variant selector out of range", now);
    variant = params_[0];
  }
  reply = working(e, variant);
}

// Needs the right area open: F000000 for records 0 to 127, F000001 from 128 on. The area stays
// open after a write, so more records can follow, each once the busy time of the one before is
// over; a print closes it.
void Printer::memo_write(int64_t now) {
  bool factory = cmd_.number >= 128;
  if (busy(now)) return refuse(code::not_now, "operation memo written while busy", now);
  if (memo_area_ != (factory ? MemoArea::factory : MemoArea::user))
    return refuse(code::not_now,
                  factory ? "factory record written without F000001 first"
                          : "user record written without F000000 first",
                  now);
  std::copy(params_.begin(), params_.end(), st_.memo.begin() + cmd_.number * kMemoRecordBytes);
  busy_until_ = now + sc_.timings.memo_write_ms;
  // A good record gives 0 over all its bytes. A bad one is noted yet stored, and the command is
  // not refused.
  if (memo_crc(params_) != 0)
    note("operation memo record " + std::to_string(cmd_.number) + " stored with a bad CRC", now);
  stored(Stored::memo);
}

// Selector 2 gives the head counters, 3 the platen counters. Four header bytes carry the selector
// and the current index, then counter k sits at 4 + 4k, highest byte first.
void Printer::counter_reply(int64_t now, std::vector<uint8_t>& reply) {
  if (params_[0] != 0 || (params_[1] != 2 && params_[1] != 3))
    return refuse(code::bad_parameter, "counter log selector must be NUL then 2 or 3", now);
  const auto& counters = params_[1] == 2 ? st_.head_counter : st_.platen_counter;
  reply.assign(1036, 0);
  reply[0] = params_[1];
  reply[3] = st_.counter_index;
  for (std::size_t k = 0; k < counters.size(); ++k) put32(reply, 4 + 4 * k, counters[k]);
}

void Printer::image_size(int64_t now) {
  // 07F8 is 2040 and 0800 is 2048, the dimensions behind kPlaneBytes.
  if (params_[0] != 0x07 || params_[1] != 0xF8 || params_[2] != 0x08 || params_[3] != 0x00)
    return refuse(code::bad_parameter, "image size must be 2040 x 2048", now);
  // Planes of the last image no longer count; their buffers stay allocated for reuse.
  have_plane_.fill(false);
  image_open_ = true;
  prepare_until_ = now + sc_.timings.prepare_ms;
}

// Decides from the four size bytes what becomes of the data after them. plane_keep_ starts false
// and is set at the very end, so a plane that fails a check is not kept.
void Printer::plane_header(int64_t now) {
  stage_ = Stage::plane_data;
  plane_got_ = 0;
  plane_keep_ = false;
  uint32_t size = get32(params_.data());
  // The one accepted size is 4177920, or 00 3F C0 00 as received. With another size the end of the
  // block is unknown, so the command is reported here and the search for the next command begins.
  if (size != kPlaneBytes) {
    refuse(code::bad_plane_size, "plane block of " + std::to_string(size) + " bytes", now);
    ev_->command(text_, 4, cmd_error_);
    text_.clear();
    begin_resync("(skipped)", {});
    return;
  }
  if (!image_open_) {
    // The size is right, so the block is read and dropped to stay in step.
    refuse(code::not_now, "plane block without a new image size announced", now);
    return;
  }
  if (have_plane_[cmd_.number])
    note(std::string(kPlaneNames[cmd_.number]) + " plane sent twice; the second one is kept", now);
  if (!planes_[cmd_.number]) planes_[cmd_.number] = std::make_unique<uint8_t[]>(kPlaneBytes);
  plane_keep_ = true;
}

// The checks run in a fixed order, and the first that fails decides the status code. A missing
// ribbon, or ribbon or film used up, is merely noted: the command is not refused, but nothing is
// printed. State changes after the checks, and the image goes out through ev_ last.
void Printer::print_start(int64_t now) {
  uint8_t ribbon_byte = params_[1];
  // Once the film is on the disc the head is free again: the next print may
  // start while the printed disc still comes out.
  if (print_until_ >= 0 || transfer_phase_ == 1)
    return refuse(code::not_now, "print start while printing or transferring", now);
  if (ribbon_byte < 0x81 || ribbon_byte > 0x84)
    return refuse(code::bad_parameter, "ribbon byte must be 0x81-0x84", now);
  bool any = std::find(have_plane_.begin(), have_plane_.end(), true) != have_plane_.end();
  if (!any) return refuse(code::no_image, "print start without an image", now);
  // 0x81 to 0x84 become codes 0 to 3, the rows of kNeed.
  int sent = ribbon_byte - 0x81;
  int loaded = ribbon_code(st_.ribbon_type, st_.ribbon_kind);
  if (loaded == 8) {
    note("print start without a ribbon: not printed", now);
    return;
  }
  if (sent != loaded)
    return refuse(code::ribbon_mismatch,
                  "ribbon byte for code " + std::to_string(sent) + ", loaded ribbon is code " +
                      std::to_string(loaded),
                  now);
  // Planes each ribbon prints: Y M C K P.
  static constexpr std::array<std::array<int, 5>, 4> kNeed = {{
      {1, 1, 1, 2, 0},  // photo: black only with strong black or a test pattern
      {1, 1, 1, 1, 0},
      {0, 0, 0, 1, 0},
      {1, 1, 1, 0, 1},
  }};
  // 1 means required, 0 forbidden, 2 optional. Code 0 with yellow, magenta and cyan passes with or
  // without black, but a primer plane is refused.
  for (int p = 0; p < 5; ++p) {
    int need = kNeed[sent][p];
    if ((need == 1 && !have_plane_[p]) || (need == 0 && have_plane_[p]))
      return refuse(code::no_image,
                    std::string("image does not fit the ribbon: ") + kPlaneNames[p] + " plane " +
                        (have_plane_[p] ? "sent" : "missing"),
                    now);
  }
  if (st_.ribbon_remaining <= 0 || st_.film_remaining <= 0) {
    note("print start with ribbon or film used up: not printed", now);
    return;
  }
  if (film_printed_) note("an untransferred print on the film was wound on", now);
  int panels = 0;
  for (bool h : have_plane_) panels += h;
  // plane_header refuses further planes until image_size opens a new image.
  image_open_ = false;
  memo_area_ = MemoArea::none;
  film_printed_ = false;
  print_until_ = now + panels * sc_.timings.print_panel_ms;
  st_.ribbon_remaining = std::max(0, st_.ribbon_remaining - sc_.ribbon_per_print);
  st_.film_remaining = std::max(0, st_.film_remaining - sc_.film_per_print);
  ++st_.life_count;
  ++st_.head_counter[st_.counter_index];
  ++st_.platen_counter[st_.counter_index];
  ++st_.prints_rendered;

  char line[96];
  std::snprintf(line, sizeof line, "print %u started: ribbon code %d, data set 0x%02X, %d panels",
                st_.prints_rendered, sent, params_[0], panels);
  note(line, now);

  PrintedImage img;
  img.number = st_.prints_rendered;
  img.ribbon_code = sent;
  img.small_disc = st_.small_disc;
  img.card = st_.card;
  // The pointers lend out the buffers in planes_, which later images reuse, so a receiver should
  // not hold on to them after the call.
  for (int p = 0; p < 5; ++p) img.planes[p] = have_plane_[p] ? planes_[p].get() : nullptr;
  // The counter is kept before its picture is written: an emulator killed
  // in between skips a number rather than writing over a picture.
  stored(Stored::state);
  ev_->printed(img);
}

// One transfer may be asked for while the print still runs and is then pending; a second one is
// refused meanwhile.
void Printer::transfer(int64_t now) {
  if (transfer_phase_ != 0 || transfer_pending_)
    return refuse(code::not_now, "transfer while a transfer is running", now);
  if (print_until_ >= 0) {
    transfer_pending_ = true;  // starts when the print is done
    return;
  }
  if (!film_printed_) return refuse(code::not_now, "transfer without a print on the film", now);
  start_transfer(now);
}

void Printer::tray_command(bool load, int64_t now) {
  if (transfer_phase_ == 1) return refuse(code::not_now, "tray moved during the transfer", now);
  // A tray command that is not refused clears this, even if it moves nothing.
  attention_ = 0;
  // The tray already shows out while the printed disc comes out: a load
  // asked for then follows once the tray is out, an eject is under way.
  if (transfer_phase_ == 2) {
    // The latest command wins: an eject here cancels a load asked for before.
    load_after_eject_ = load;
    return;
  }
  if ((load && (tray_ == Tray::in || tray_ == Tray::moving_in)) ||
      (!load && (tray_ == Tray::out || tray_ == Tray::moving_out)))
    return;
  start_tray(load, now);
}

// The 32 bytes hold OK or NG, the status at 2, the bytes received so far at 4 and the announced
// length at 8; the rest is zero.
void Printer::fw_reply(std::vector<uint8_t>& reply, bool ok, uint16_t status) const {
  reply.assign(32, 0);
  reply[0] = ok ? 'O' : 'N';
  reply[1] = ok ? 'K' : 'G';
  put16(reply, 2, status);
  put32(reply, 4, static_cast<uint32_t>(fw_got_));
  put32(reply, 8, fw_length_);
}

// Takes twelve parameter bytes: erase code, load address, length. Success sets fw_ to erased,
// which fw_start requires; a refusal sets it to idle, so an earlier erase no longer counts.
void Printer::fw_erase(int64_t now, std::vector<uint8_t>& reply) {
  const uint8_t* p = params_.data();
  uint32_t load = get32(p + 4);
  uint32_t length = get32(p + 8);
  fw_got_ = 0;
  if (p[0] != kEraseCode[0] || p[1] != kEraseCode[1] || p[2] || p[3]) {
    refuse(code::firmware_sequence, "erase code not 55 AA 00 00", now);
  } else if (length < 20 || length % 4 != 0 || length > kFirmwareMax) {
    // The lower limit of 20 is the 16-byte image header plus four bytes of data; the upper one is
    // 512 KiB.
    refuse(code::firmware_length, "transfer length " + std::to_string(length), now);
  } else {
    fw_ = Fw::erased;
    fw_load_ = load;
    fw_length_ = length;
    busy_until_ = now + sc_.timings.fw_erase_ms;
    note("firmware area erased for " + std::to_string(length) + " bytes", now);
    return fw_reply(reply, true, 0);
  }
  fw_ = Fw::idle;
  fw_reply(reply, false, cmd_error_);
}

// On success stage_ makes the bytes that follow image data. fw_ leaves the erased state here, so
// one erase serves one image.
void Printer::fw_start(int64_t now, std::vector<uint8_t>& reply) {
  if (fw_ != Fw::erased) {
    refuse(code::firmware_sequence, "image announced without an erase first", now);
    return fw_reply(reply, false, cmd_error_);
  }
  fw_ = Fw::receiving;
  fw_buf_.assign(fw_length_, 0);
  fw_got_ = 0;
  stage_ = Stage::image;
  fw_reply(reply, true, 0);
}

// Going back to idle first means a new erase is needed whether or not the image is accepted. The
// image has no command text of its own, so text_ gets a name in brackets.
void Printer::fw_finish(int64_t now, std::vector<uint8_t>& reply) {
  fw_ = Fw::idle;
  cmd_error_ = 0;
  text_ = "(image)";
  std::string why;
  uint16_t error = flash_image(now, &why);
  if (error != 0) {
    refuse(error, why, now);
    return fw_reply(reply, false, cmd_error_);
  }
  fw_reply(reply, true, 0);
}

// Checks the image in fw_buf_ and stores it, for both the command path and the serial line. The
// header has the checksum at 0, zeros at 2 to 7, the first and last data address at 8 and 12; data
// starts at 16. Stored state changes after the checks, so a refused image leaves the old firmware
// in place.
uint16_t Printer::flash_image(int64_t now, std::string* why) {
  const uint8_t* h = fw_buf_.data();
  uint32_t start = get32(h + 8);
  uint32_t end = get32(h + 12);
  bool zeros = !h[2] && !h[3] && !h[4] && !h[5] && !h[6] && !h[7];
  // The last address is inclusive. With end below start the subtraction wraps, and the test of end
  // >= start rejects that image.
  uint32_t data_length = end - start + 1;
  bool shape = zeros && start == fw_load_ + 16 && start <= 0xFFFFFF && end >= start &&
               end <= 0xFFFFFF && ((data_length + 19) & ~3u) == fw_length_;
  // The last condition in shape ties header plus data, rounded up to four, to the transfer length:
  // 5 data bytes give (5 + 19) & ~3 = 24, three of them padding. It also keeps the loop below
  // inside the buffer.
  if (!shape) {
    *why = "image header does not match its length and addresses";
    return code::firmware_length;
  }
  uint32_t sum = 0;
  // Sums the data without header and padding; the low 16 bits are compared.
  for (uint32_t i = 0; i < data_length; ++i) sum += fw_buf_[16 + i];
  uint16_t want = static_cast<uint16_t>((h[0] << 8) | h[1]);
  if (static_cast<uint16_t>(sum) != want) {
    char text[64];
    std::snprintf(text, sizeof text, "image checksum %04X, header says %04X", sum & 0xFFFF, want);
    *why = text;
    return code::firmware_checksum;
  }
  st_.firmware_image = fw_buf_;
  st_.number = want;
  // The image names its version as "K72FW" and four digits.
  static constexpr char kMark[] = "K72FW";
  auto it = std::search(fw_buf_.begin() + 16, fw_buf_.begin() + 16 + data_length, kMark,
                        kMark + 5);
  std::string version;
  // Nine bytes are the mark and its four digits: K72FW0123 gives 0123. If the mark is absent,
  // search returns the end, the distance is 0 and the old version stays.
  if (fw_buf_.begin() + 16 + data_length - it >= 9) {
    version.assign(it + 5, it + 9);
    if (!std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; }))
      version.clear();
  }
  if (!version.empty()) st_.firmware = version;
  busy_until_ = now + sc_.timings.flash_ms;
  note("firmware image of " + std::to_string(data_length) + " bytes accepted" +
           (version.empty() ? std::string(" (no version mark; version kept)")
                            : ", now version " + version),
       now);
  stored(Stored::firmware);
  stored(Stored::state);
  return 0;
}

// Takes pieces of any size through three states: an 8-byte header with load address and length,
// the image, then done. With a 20-byte image, a first piece of 30 bytes gives 8 to the header, 20
// to the image and 2 to serial_extra_. There is no reply buffer, so results go to notes and to
// ev_.
void Printer::serial_receive(std::span<const uint8_t> bytes, int64_t now) {
  advance(now);
  std::size_t i = 0;
  if (serial_ == Serial::done) {
    serial_extra_ += bytes.size();
    return;
  }
  if (serial_ == Serial::header) {
    std::size_t n = std::min<std::size_t>(8 - serial_head_.size(), bytes.size());
    serial_head_.insert(serial_head_.end(), bytes.begin(), bytes.begin() + n);
    i = n;
    if (serial_head_.size() < 8) return;
    fw_load_ = get32(serial_head_.data());
    fw_length_ = get32(serial_head_.data() + 4);
    // The length limits are those of fw_erase, since this path has no erase command to check them.
    // After a refusal the remaining bytes are merely counted until serial_end.
    if (fw_length_ < 20 || fw_length_ % 4 != 0 || fw_length_ > kFirmwareMax) {
      note("serial image refused: transfer length " + std::to_string(fw_length_) + " (0x8022)", now);
      ev_->command("(serial)", 8, code::firmware_length);
      serial_ = Serial::done;
      serial_extra_ = bytes.size() - i;
      return;
    }
    fw_buf_.assign(fw_length_, 0);
    fw_got_ = 0;
    serial_ = Serial::image;
  }
  std::size_t n = std::min(fw_length_ - fw_got_, bytes.size() - i);
  std::memcpy(fw_buf_.data() + fw_got_, bytes.data() + i, n);
  fw_got_ += n;
  i += n;
  if (fw_got_ < fw_length_) return;
  std::string why;
  uint16_t error = flash_image(now, &why);
  if (error != 0) {
    char code_text[16];
    std::snprintf(code_text, sizeof code_text, " (0x%04X)", error);
    note("serial image refused: " + why + code_text, now);
  }
  ev_->command("(serial)", 8 + fw_length_, error);
  serial_ = Serial::done;
  serial_extra_ = bytes.size() - i;
}

// Reports an image or header cut short and makes ready for the next transfer. A line closed before
// its first byte reports nothing, and a finished or refused image has been reported already.
void Printer::serial_end(int64_t now) {
  advance(now);
  if (serial_ == Serial::image) {
    note("serial line closed after " + std::to_string(fw_got_) + " of " + std::to_string(fw_length_) +
             " firmware image bytes; update abandoned",
         now);
    ev_->command("(serial)", 8 + fw_got_, code::wrong_length);
  } else if (serial_ == Serial::header && !serial_head_.empty()) {
    ev_->command("(serial)", serial_head_.size(), code::wrong_length);
  }
  if (serial_extra_ != 0) note(std::to_string(serial_extra_) + " serial bytes after the image ignored", now);
  serial_ = Serial::header;
  serial_head_.clear();
  serial_extra_ = 0;
}

}  // namespace k72emu
