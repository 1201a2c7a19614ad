#include "queue_settings.h"

#include "k72/spooler.h"
#include "k72/strings.h"
#include "settings_readers.h"
#include "settings_store.h"

namespace k72app {

std::optional<DWORD> read_queue_dword(HANDLE printer, const char16_t* name) {
  return k72::spooler::printer_data_dword(printer, name);
}

namespace {

bool write_dword(HANDLE printer, const std::u16string& name, DWORD value) {
  std::u16string n = name;
  return SetPrinterDataW(printer, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

}  // namespace

std::unique_ptr<QueueSettings> QueueSettings::apply(const std::u16string& queue, Medium medium,
                                                    std::optional<DWORD> icm_intent, std::string* error) {
  std::unique_ptr<QueueSettings> s(new QueueSettings);
  std::u16string name = queue;
  HANDLE reader = nullptr;
  if (!OpenPrinterW(name.data(), &reader, nullptr)) {
    *error = "the queue cannot be opened: " + k72::spooler::error_text(GetLastError());
    return nullptr;
  }
  // Each value to write, with what it was before.
  struct Write {
    const char16_t* name;
    DWORD value;
    std::optional<DWORD> before;
  };
  std::vector<Write> writes;
  // The page is the outside diameter of the disc; an 80 mm disc takes the
  // queue's 80 mm diameter. A card is printed on the 120 mm page.
  const std::optional<DWORD> old_outside = read_queue_dword(reader, SV_OUTSIDE_DIAMETER);
  const DWORD outside = old_outside.value_or(SD_OUTSIDE_DIAMETER);
  const DWORD outside80 = read_queue_dword(reader, SV_OUTSIDE_DIAMETER80).value_or(SD_OUTSIDE_DIAMETER80);
  if (medium == Medium::Disc80 && outside80 != outside)
    writes.push_back({SV_OUTSIDE_DIAMETER, outside80, old_outside});
  const std::optional<DWORD> old_intent = read_queue_dword(reader, SV_ICM_INTENT);
  if (icm_intent && old_intent.value_or(ICM_PERCEPTUAL) != *icm_intent)
    writes.push_back({SV_ICM_INTENT, *icm_intent, old_intent});
  // The card layout for this queue alone, in place of the machine-wide
  // switch; a disc job turns it off the same way.
  const bool card = medium == Medium::Card;
  if ((card_layout_on(reader) != FALSE) != card)
    writes.push_back({SV_DECA_CARD, card ? 1u : 0u, read_queue_dword(reader, SV_DECA_CARD)});
  s->card_width_ = static_cast<int>(read_queue_dword(reader, SV_DISK_WIDTH).value_or(SD_DISK_WIDTH));
  s->card_height_ = static_cast<int>(read_queue_dword(reader, SV_DISK_HEIGHT).value_or(SD_DISK_HEIGHT));
  ClosePrinter(reader);
  if (writes.empty()) return s;

  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &s->printer_, &defaults)) {
    s->printer_ = nullptr;
    *error = "the printer application may not change the queue's settings (" +
             k72::spooler::error_text(GetLastError()) + "); it has to run as an administrator of the root";
    return nullptr;
  }
  for (const Write& w : writes) {
    if (!write_dword(s->printer_, w.name, w.value)) {
      *error = "the queue's setting " + k72::to_utf8(w.name) + " cannot be written";
      return nullptr;  // the destructor puts back what was written
    }
    s->saved_.emplace_back(w.name, w.before);
  }
  return s;
}

QueueSettings::~QueueSettings() {
  if (!printer_) return;
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      write_dword(printer_, it->first, *it->second);
    } else {
      std::u16string n = it->first;
      DeletePrinterDataW(printer_, n.data());
    }
  }
  ClosePrinter(printer_);
}

}  // namespace k72app
