// The printer core: bytes from the host in, reply bytes out, with the
// printer's state and its timed mechanism. No I/O: time comes in as an
// argument (platform milliseconds), everything else goes out through Events.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "events.h"
#include "printer_state.h"
#include "scenario.h"

namespace k72emu {

class Printer {
 public:
  Printer(PrinterState state, Scenario scenario, Events* events = nullptr);

  // A host connection begins / ends. At the end, replies the host has not
  // read are dropped, a half-received command is reported as cut short, and
  // a refusal the printer was showing is cleared.
  void connect(int64_t now);
  void disconnect(int64_t now);

  // Any split of the byte stream gives the same result.
  void receive(std::span<const uint8_t> bytes, int64_t now);

  // The serial line (firmware only): an 8-byte header, the load address and
  // the transfer length big-endian, then the image, flashed as an image sent
  // with U100000 is. Nothing is answered. serial_end: the line was closed;
  // the next bytes begin a new header.
  void serial_receive(std::span<const uint8_t> bytes, int64_t now);
  void serial_end(int64_t now);

  // Reply bytes produced so far, in order; the caller sends them.
  std::vector<uint8_t> take_replies();
  // A scenario fault asked for the connection to be dropped.
  bool hang_up() const { return hang_up_; }

  // Runs the mechanism up to now.
  void advance(int64_t now);
  // The status word as a read at now would give it, without counting as a read.
  std::array<uint8_t, 4> peek_status(int64_t now);

  const PrinterState& state() const { return st_; }
  uint16_t refusal() const { return refusal_; }

 private:
  enum class Stage { text, params, plane_size, plane_data, image, resync };
  enum class Tray { in, out, moving_out, moving_in };
  enum class MemoArea { none, user, factory };
  struct Override {
    uint16_t code;
    int polls_left;
    int64_t until;
  };

  // byte stream
  void take_text_byte(uint8_t b, int64_t now);
  void start_command(int64_t now);
  void finish_command(int64_t now);
  void refuse(uint16_t error, std::string_view why, int64_t now);
  void begin_resync(const char* label, std::string window);
  void resync_byte(uint8_t b, int64_t now);
  std::size_t feed_plane(std::span<const uint8_t> bytes);
  std::size_t feed_image(std::span<const uint8_t> bytes, int64_t now);
  void apply_faults(std::vector<uint8_t>& reply);

  // commands
  void execute(int64_t now, std::vector<uint8_t>& reply);
  void status_reply(int64_t now, std::vector<uint8_t>& reply);
  void versions_reply(std::vector<uint8_t>& reply) const;
  void consumables_reply(std::vector<uint8_t>& reply) const;
  void serial_reply(std::vector<uint8_t>& reply) const;
  void setdata_write(int64_t now);
  void setdata_read(int64_t now, std::vector<uint8_t>& reply);
  void memo_write(int64_t now);
  void counter_reply(int64_t now, std::vector<uint8_t>& reply);
  void image_size(int64_t now);
  void plane_header(int64_t now);
  void print_start(int64_t now);
  void transfer(int64_t now);
  void tray_command(bool load, int64_t now);
  void fw_erase(int64_t now, std::vector<uint8_t>& reply);
  void fw_start(int64_t now, std::vector<uint8_t>& reply);
  void fw_finish(int64_t now, std::vector<uint8_t>& reply);
  void fw_reply(std::vector<uint8_t>& reply, bool ok, uint16_t status) const;
  // Checks the image in fw_buf_ against fw_load_/fw_length_ and flashes it:
  // 0, or the refusal code with the reason.
  uint16_t flash_image(int64_t now, std::string* why);

  // mechanism
  uint16_t status_code(int64_t now) const;
  uint8_t status_flags() const;
  void start_transfer(int64_t at);
  void start_tray(bool load, int64_t at);
  bool busy(int64_t now) const;
  std::vector<uint8_t>& working(const SetdataEntry& e, std::size_t variant);

  // bookkeeping
  void note(std::string line, int64_t now);
  void record_log(std::string_view line, int64_t now);
  void stored(Stored what);

  PrinterState st_;
  Scenario sc_;
  Events* ev_;
  Events null_events_;

  // stream
  Stage stage_ = Stage::text;
  std::string text_;
  Command cmd_{};
  std::vector<uint8_t> params_;
  std::size_t need_ = 0;
  std::size_t plane_got_ = 0;
  bool plane_keep_ = false;
  std::string window_;
  std::size_t skipped_ = 0;
  const char* resync_label_ = "(skipped)";
  uint16_t cmd_error_ = 0;
  std::vector<uint8_t> out_;
  bool hang_up_ = false;
  bool connected_ = false;

  // refusal shown in the status word until the connection ends
  uint16_t refusal_ = 0;
  std::vector<Override> overrides_;
  std::vector<int> fault_hits_;
  uint64_t polls_ = 0;

  // setdata being loaded, used for printing; C990000 makes it permanent
  std::map<std::string, std::vector<uint8_t>> working_;
  const SetdataEntry* last_write_ = nullptr;
  std::size_t next_variant_ = 0;

  MemoArea memo_area_ = MemoArea::none;

  // image held for printing
  std::array<std::unique_ptr<uint8_t[]>, 5> planes_;
  std::array<bool, 5> have_plane_{};
  bool image_open_ = false;

  // firmware update
  enum class Fw { idle, erased, receiving } fw_ = Fw::idle;
  uint32_t fw_load_ = 0;
  uint32_t fw_length_ = 0;
  std::vector<uint8_t> fw_buf_;
  std::size_t fw_got_ = 0;

  // the serial line: 8-byte header, then the image
  enum class Serial { header, image, done } serial_ = Serial::header;
  std::vector<uint8_t> serial_head_;
  std::size_t serial_extra_ = 0;

  // mechanism
  int64_t now_ = 0;
  int64_t busy_until_ = 0;
  int64_t prepare_until_ = 0;
  int64_t door_until_ = 0;
  int64_t print_until_ = -1;
  bool film_printed_ = false;
  bool transfer_pending_ = false;
  int transfer_phase_ = 0;  // 1 transferring, 2 tray coming out, 3 settling
  bool load_after_eject_ = false;  // a tray load asked for while the printed disc comes out
  int64_t transfer_until_ = 0;
  Tray tray_;
  int64_t tray_until_ = 0;
  int64_t tray_out_since_ = 0;
  bool load_brings_disc_ = true;
  bool platen_ = false;
  uint16_t attention_ = 0;
  bool load_no_disc_fault_ = false;
};

}  // namespace k72emu
