// The byte stream: command texts, parameter blocks, plane data, firmware
// image, and resynchronising after something the printer did not accept.
#include "printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "printable.h"
#include "status_codes.h"

namespace k72emu {

namespace {

bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != text[i]) return false;
  return true;
}

}  // namespace

// With no events given, ev_ points at null_events_, so callers need no null check. fault_hits_
// runs parallel to sc_.faults, one counter for each.
Printer::Printer(PrinterState state, Scenario scenario, Events* events)
    : st_(std::move(state)), sc_(std::move(scenario)), ev_(events ? events : &null_events_) {
  fault_hits_.assign(sc_.faults.size(), 0);
  tray_ = st_.tray_out ? Tray::out : Tray::in;
  working_ = st_.setdata;
}

// Only the stream state starts afresh; the mechanism carries on from where the time has brought
// it.
void Printer::connect(int64_t now) {
  advance(now);
  connected_ = true;
  hang_up_ = false;
  stage_ = Stage::text;
  text_.clear();
}

// Logs whatever the current stage left half received, then drops the state that belongs to the
// connection. Print, transfer and tray deadlines are left alone, so the mechanism goes on without
// a host.
void Printer::disconnect(int64_t now) {
  advance(now);
  switch (stage_) {
    case Stage::text:
      if (!text_.empty()) {
        ev_->command(text_, 0, code::wrong_length);
        note("connection ended inside a command text: " + printable(text_), now);
      }
      break;
    case Stage::params:
    case Stage::plane_size:
    case Stage::plane_data: {
      // The 4 is the plane header, which came before the plane data and counts as part of the
      // parameters.
      std::size_t got = stage_ == Stage::plane_data ? 4 + plane_got_ : params_.size();
      ev_->command(text_, got, code::wrong_length);
      note("connection ended " + std::to_string(got) + " bytes into the parameters of " +
               printable(text_),
           now);
      break;
    }
    case Stage::image:
      ev_->command("(image)", fw_got_ % 512, code::wrong_length);
      note("connection ended after " + std::to_string(fw_got_) + " of " +
               std::to_string(fw_length_) + " firmware image bytes; update abandoned",
           now);
      fw_ = Fw::idle;
      break;
    case Stage::resync:
      // The letter after the parenthesis tells the kind of resync: 'u' is "(unknown)", logged as
      // an unknown command. Another label starting with 'u' would be logged the same way.
      ev_->command(resync_label_, skipped_ + window_.size(), resync_label_[1] == 'u'
                                                               ? code::unknown_command
                                                               : 0);
      break;
  }
  if (!out_.empty())
    note("connection ended with " + std::to_string(out_.size()) + " reply bytes unread; dropped",
         now);
  out_.clear();
  stage_ = Stage::text;
  text_.clear();
  window_.clear();
  refusal_ = 0;
  last_write_ = nullptr;
  connected_ = false;
  stored(Stored::log);
}

std::vector<uint8_t> Printer::take_replies() {
  std::vector<uint8_t> r;
  r.swap(out_);
  return r;
}

// A chunk may hold part of a command or several, so each stage takes only what it needs and the
// loop looks at the stage again. After a hang-up the rest of the chunk is ignored.
void Printer::receive(std::span<const uint8_t> bytes, int64_t now) {
  advance(now);
  std::size_t i = 0;
  while (i < bytes.size() && !hang_up_) {
    switch (stage_) {
      case Stage::text:
        take_text_byte(bytes[i++], now);
        break;
      case Stage::params:
      case Stage::plane_size: {
        std::size_t n = std::min(need_ - params_.size(), bytes.size() - i);
        params_.insert(params_.end(), bytes.begin() + i, bytes.begin() + i + n);
        i += n;
        if (params_.size() == need_) {
          if (stage_ == Stage::plane_size)
            plane_header(now);
          else
            finish_command(now);
        }
        break;
      }
      case Stage::plane_data:
        i += feed_plane(bytes.subspan(i));
        // An unwanted plane is still counted to its full length and logged; only then does the
        // stream return to command texts. Faults get an empty reply because plane data has none.
        if (plane_got_ == kPlaneBytes) {
          if (plane_keep_) have_plane_[cmd_.number] = true;
          std::vector<uint8_t> none;
          ev_->command(text_, 4 + kPlaneBytes, cmd_error_);
          apply_faults(none);
          stage_ = Stage::text;
          text_.clear();
        }
        break;
      case Stage::image:
        i += feed_image(bytes.subspan(i), now);
        break;
      case Stage::resync:
        resync_byte(bytes[i++], now);
        break;
    }
  }
}

void Printer::take_text_byte(uint8_t b, int64_t now) {
  text_ += static_cast<char>(b);
  if (text_.size() == kTextLength) start_command(now);
}

void Printer::start_command(int64_t now) {
  cmd_error_ = 0;
  std::optional<Command> c = recognise(text_);
  if (!c) {
    refusal_ = code::unknown_command;
    note("refused unknown command text " + printable(text_) + " (0x8010)", now);
    // The refused text becomes the first resync window, since a real command may begin somewhere
    // inside it.
    std::string w = std::move(text_);
    text_.clear();
    begin_resync("(unknown)", std::move(w));
    return;
  }
  cmd_ = *c;
  params_.clear();
  // The parameters are collected even if cmd_.error is set, and finish_command() refuses
  // afterwards. Otherwise the block's bytes would be read as command texts.
  need_ = cmd_.params;
  if (cmd_.op == Op::plane)
    stage_ = Stage::plane_size;
  else if (need_ > 0)
    stage_ = Stage::params;
  else
    finish_command(now);
}

void Printer::finish_command(int64_t now) {
  std::vector<uint8_t> reply;
  // Set before execute() so that a stage chosen there is not overwritten.
  stage_ = Stage::text;
  if (cmd_.error) {
    refuse(cmd_.error, "parameter digits or length not accepted", now);
  } else {
    execute(now, reply);
  }
  ev_->command(text_, params_.size(), cmd_error_);
  // Runs after execute() because faults change its reply and the tray load it started. text_ is
  // cleared last, as the log and the fault patterns need it.
  apply_faults(reply);
  if (!hang_up_) out_.insert(out_.end(), reply.begin(), reply.end());
  text_.clear();
}

// refusal_ outlives the command and is what status_code() reports first; cmd_error_ is only for
// this command's log entry.
void Printer::refuse(uint16_t error, std::string_view why, int64_t now) {
  refusal_ = error;
  cmd_error_ = error;
  char code_text[16];
  std::snprintf(code_text, sizeof code_text, " (0x%04X)", error);
  note("refused " + printable(text_) + ": " + std::string(why) + code_text, now);
}

void Printer::begin_resync(const char* label, std::string window) {
  stage_ = Stage::resync;
  resync_label_ = label;
  window_ = std::move(window);
  skipped_ = 0;
}

// Slides a window of one command length over the stream, a byte at a time, until it holds a
// command. If three stray bytes preceded a good text, the refused window held them plus the start
// of that text; three more bytes push them out, and skipped_ is 3.
void Printer::resync_byte(uint8_t b, int64_t now) {
  window_ += static_cast<char>(b);
  if (window_.size() > kTextLength) {
    window_.erase(0, 1);
    ++skipped_;
  }
  // The test of the first byte spares most windows the full recognise().
  if (window_.size() < kTextLength || !may_start_command(static_cast<uint8_t>(window_[0])))
    return;
  if (!recognise(window_)) return;
  // A command again: what lay before it is reported as one line.
  if (skipped_ > 0 || resync_label_[1] == 'u')
    ev_->command(resync_label_, skipped_, resync_label_[1] == 'u' ? code::unknown_command : 0);
  if (skipped_ > 0) note("skipped " + std::to_string(skipped_) + " bytes", now);
  text_ = std::move(window_);
  window_.clear();
  stage_ = Stage::text;
  // The found text takes the normal way in, as if it had just arrived.
  start_command(now);
}

// Never takes more than the plane still lacks, so bytes of the next command stay for the caller.
// The count is returned even when the data is not kept.
std::size_t Printer::feed_plane(std::span<const uint8_t> bytes) {
  std::size_t n = std::min(kPlaneBytes - plane_got_, bytes.size());
  if (plane_keep_) std::memcpy(planes_[cmd_.number].get() + plane_got_, bytes.data(), n);
  plane_got_ += n;
  return n;
}

// Stops at each block end so that the reply comes at the right byte. For a 1300-byte image the
// ends are 512, 1024 and 1300. fw_buf_ must already have room for fw_length_ bytes.
std::size_t Printer::feed_image(std::span<const uint8_t> bytes, int64_t now) {
  // One reply after every 512-byte block and after the last, shorter one.
  std::size_t block_end = std::min<std::size_t>((fw_got_ / 512 + 1) * 512, fw_length_);
  std::size_t n = std::min(block_end - fw_got_, bytes.size());
  std::memcpy(fw_buf_.data() + fw_got_, bytes.data(), n);
  fw_got_ += n;
  if (fw_got_ == block_end) {
    // Size of the block just ended. The minus 1 keeps a full block from counting as 0: at 1024 it
    // gives 512, and at 1300 it gives 276.
    std::size_t block = fw_got_ - ((fw_got_ - 1) / 512) * 512;
    std::vector<uint8_t> reply;
    if (fw_got_ == fw_length_) {
      stage_ = Stage::text;
      fw_finish(now, reply);
    } else {
      fw_reply(reply, true, 0);
    }
    ev_->command("(image)", block, fw_got_ == fw_length_ ? cmd_error_ : 0);
    out_.insert(out_.end(), reply.begin(), reply.end());
    text_.clear();
  }
  return n;
}

// Hits are counted whether or not the fault fires: nth 2 acts on the second match alone, nth 0 on
// every match. The counts carry over from one connection to the next.
void Printer::apply_faults(std::vector<uint8_t>& reply) {
  for (std::size_t i = 0; i < sc_.faults.size(); ++i) {
    const Fault& f = sc_.faults[i];
    if (f.command.empty() || !matches(f.command, text_)) continue;
    ++fault_hits_[i];
    if (f.nth != 0 && fault_hits_[i] != f.nth) continue;
    note("scenario fault on " + printable(text_) + " #" + std::to_string(fault_hits_[i]), now_);
    if (f.status)
      overrides_.push_back({*f.status, f.status_polls, f.status_ms < 0 ? -1 : now_ + f.status_ms});
    // Works only while the load is still under way, because advance() reads load_brings_disc_ when
    // the tray arrives.
    if (f.no_disc && cmd_.op == Op::tray_load && tray_ == Tray::moving_in) load_brings_disc_ = false;
    if (f.reply == Fault::Reply::none) reply.clear();
    if (f.reply == Fault::Reply::cut && reply.size() > f.reply_bytes) reply.resize(f.reply_bytes);
    // Also drops replies to earlier commands that were not yet fetched. hang_up_ then stops
    // receive() and keeps finish_command() from adding this reply.
    if (f.disconnect) {
      hang_up_ = true;
      out_.clear();
    }
  }
}

void Printer::note(std::string line, int64_t now) {
  record_log(line, now);
  ev_->note(line);
}

// The log is a ring of kLogBytes: new text overwrites the oldest, and a record may run past the
// end and go on at 0. The time is padded to 12 digits, so 1500 gives "[000000001500] ".
void Printer::record_log(std::string_view line, int64_t now) {
  if (!st_.log_recording) return;
  char stamp[32];
  int n = std::snprintf(stamp, sizeof stamp, "[%012lld] ", static_cast<long long>(now));
  std::string rec(stamp, static_cast<std::size_t>(n));
  rec += line;
  rec += '\n';
  for (char c : rec) {
    st_.log[st_.log_position] = static_cast<uint8_t>(c);
    st_.log_position = static_cast<uint32_t>((st_.log_position + 1) % kLogBytes);
  }
}

void Printer::stored(Stored what) { ev_->stored(what); }

}  // namespace k72emu
