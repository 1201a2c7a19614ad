// The Standard page's media list: named media sizes kept below the media
// list key, shown in the medium list after "Current", saved and deleted
// there at once; the printer data "MEDIALIST" names the current one.
#include "medialist.h"

#include "oplog.h"
#include "pages.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "units.h"
#include "von.h"

// Keeps a named media list in step in three places: registry keys holding sizes in dots, the
// record's media_list in millimetres, and the medium combo box. Combo item 0 is "Current", so
// entry i of the array is item i + 1, and adding, deleting and selecting all rely on that offset.
// Loading fills the array and the combo from the registry; cur_media is the working copy that the
// size fields are shown from and read back into. Add and delete change the array first, let
// save_media_list bring the registry into line, then adjust the combo. This flag is raised while
// the code itself changes the combo's selection, and is then put back to its earlier value.
int f_media_selecting = 0;

namespace {

// Compares with the text in the user interface language and minds case, unlike find_media.
bool is_current(LPCWSTR name) { return lstrcmpW(name, ui_string(IDS_CURRENT)) == 0; }

// The entry of that name; names compare as the registry's key names do.
int find_media(const Uidata* p, LPCWSTR name) {
  // Ignoring case matters for the duplicate check: "Disc A" and "disc a" would be one registry
  // key, so the second would overwrite the first.
  for (int i = 0; i < p->media_count; ++i)
    if (lstrcmpiW(p->media_list[i].name, name) == 0) return i;
  return -1;
}

// A size field and its spin show the value.
void show_mm(HWND hDlg, int id, LONG value) {
  // The field is written after the spin, so it shows the value itself even when the spin limits
  // its position to its range.
  SendDlgItemMessageW(hDlg, id + NUMERIC_SPIN_OFFSET, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
  SetDlgItemInt(hDlg, id, static_cast<UINT>(value), TRUE);
}

// An empty or unreadable field gives 0, because the success flag is not looked at. The signed read
// keeps negative numbers.
LONG field_value(HWND hDlg, int id) {
  BOOL ok = FALSE;
  return static_cast<LONG>(static_cast<int>(GetDlgItemInt(hDlg, id, &ok, TRUE)));
}

// The outside diameter the page edits: the 12 cm one for a 12 cm disc, the
// 8 cm one for the 8 cm disc and the card.
LONG* edited_outside(MediaEntryUI* m) {
  return m->mediaType == MEDIA_DISC_12CM ? &m->outsideDiameter : &m->outsideDiameter80;
}

// Leaves m->name alone, which load_mediasize_registry relies on. Type and static mark are no
// lengths and pass unconverted. The record holds whole millimetres, so a later save writes dots
// computed from these, not the dots read here.
void to_mm(MediaEntryUI* m, const MediaEntry& dots) {
  m->outsideDiameter = dots_to_mm(static_cast<int>(dots.outsideDiameter));
  m->outsideDiameter80 = dots_to_mm(static_cast<int>(dots.outsideDiameter80));
  m->insideDiameter = dots_to_mm(static_cast<int>(dots.insideDiameter));
  m->diskWidth = dots_to_mm(static_cast<int>(dots.diskWidth));
  m->diskHeight = dots_to_mm(static_cast<int>(dots.diskHeight));
  m->cardBarreled = dots_to_mm(static_cast<int>(dots.cardBarreled));
  m->mediaType = static_cast<LONG>(dots.mediaType);
  m->ifstatic = static_cast<LONG>(dots.ifstatic);
}

void to_dots(MediaEntry* dots, const MediaEntryUI& m) {
  dots->outsideDiameter = static_cast<DWORD>(mm_to_dots(m.outsideDiameter));
  dots->outsideDiameter80 = static_cast<DWORD>(mm_to_dots(m.outsideDiameter80));
  dots->insideDiameter = static_cast<DWORD>(mm_to_dots(m.insideDiameter));
  dots->diskWidth = static_cast<DWORD>(mm_to_dots(m.diskWidth));
  dots->diskHeight = static_cast<DWORD>(mm_to_dots(m.diskHeight));
  dots->cardBarreled = static_cast<DWORD>(mm_to_dots(m.cardBarreled));
  dots->mediaType = static_cast<DWORD>(m.mediaType);
  dots->ifstatic = static_cast<DWORD>(m.ifstatic);
}

// The printer data "MEDIALIST" (cleared buffer; empty when absent).
void current_media_name(HANDLE hPrinter, WCHAR name[UI_NAME_CHARS]) {
  // One character fewer than the buffer is offered to the read (127 of 128), so text stored
  // without a terminator still ends inside the cleared buffer.
  for (int i = 0; i < UI_NAME_CHARS; ++i) name[i] = 0;
  DWORD type = 0, needed = 0;
  if (hPrinter == nullptr ||
      GetPrinterDataW(hPrinter, const_cast<LPWSTR>(SV_MEDIALIST), &type, reinterpret_cast<LPBYTE>(name),
                      (UI_NAME_CHARS - 1) * sizeof(WCHAR), &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    name[0] = 0;
  name[UI_NAME_CHARS - 1] = 0;
}

}  // namespace

// The caller must have set entry->name, since it selects the key to read. Returns nonzero when the
// printer's MEDIALIST value names this entry; an empty value matches none.
int load_mediasize_registry(Uidata* p, MediaEntryUI* entry, HANDLE hPrinter) {
  (void)p;
  MediaEntry dots;
  medialist_read_entry(entry->name, &dots);
  to_mm(entry, dots);
  WCHAR current[UI_NAME_CHARS];
  current_media_name(hPrinter, current);
  return current[0] != 0 && lstrcmpW(current, entry->name) == 0;
}

// When the key cannot be opened, the record's list and count stay as they were and "Current" is
// selected.
void load_media_list(HWND hDlg, Uidata* p) {
  HKEY key = nullptr;
  int selected = -1;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, K72_MEDIALIST_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    HANDLE printer = nullptr;
    // With a null handle current_media_name yields an empty name, so the entries still load but
    // none is selected.
    OpenPrinterW(p->devName, &printer, nullptr);
    p->media_count = 0;
    p->media_list_cut = 0;
    for (DWORD index = 0;; ++index) {
      WCHAR name[UI_NAME_CHARS];
      DWORD cch = UI_NAME_CHARS;
      LONG rc = RegEnumKeyExW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS || p->media_count >= UI_MEDIA_MAX) {
        // A name longer than a medium's, an unreadable key or more entries
        // than the page holds: left in the registry as it is.
        log_line_d(0, K72_LOG_TAG, u"media list entry skipped", static_cast<int>(index));
        p->media_list_cut = 1;
        // A name that is too long costs only that entry. Any other error ends the loop, as it
        // could recur at every index without ERROR_NO_MORE_ITEMS ever arriving.
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
        continue;
      }
      MediaEntryUI* entry = &p->media_list[p->media_count++];
      lstrcpynW(entry->name, name, UI_NAME_CHARS);
      combo_add(hDlg, IDC_STD_MEDIUM, entry->name);
      if (load_mediasize_registry(p, entry, printer)) {
        p->cur_media = *entry;
        selected = p->media_count - 1;
      }
    }
    if (printer) ClosePrinter(printer);
    RegCloseKey(key);
  }
  set_media_size(hDlg, p, selected);
  // With nothing selected, -1 + 1 gives item 0, "Current"; entry 4 is item 5.
  SendDlgItemMessageW(hDlg, IDC_STD_MEDIUM, CB_SETCURSEL, static_cast<WPARAM>(selected + 1), 0);
  enable_item(hDlg, IDC_STD_SAVE, FALSE);
  enable_item(hDlg, IDC_STD_DELETE, selected >= 0 && p->media_count > 0 && !p->cur_media.ifstatic);
}

// An index outside the list, such as -1, means "Current": only the name and static mark are reset,
// and the sizes already in cur_media stay and are shown.
void set_media_size(HWND hDlg, Uidata* p, int index) {
  if (index < 0 || index >= p->media_count) {
    lstrcpynW(p->cur_media.name, ui_string(IDS_CURRENT), UI_NAME_CHARS);
    p->cur_media.ifstatic = 0;
    enable_item(hDlg, IDC_STD_DELETE, FALSE);
  } else {
    p->cur_media = p->media_list[index];
    enable_item(hDlg, IDC_STD_DELETE, !p->cur_media.ifstatic);
  }
  SetDlgItemTextW(hDlg, IDC_STD_MEDIUM, p->cur_media.name);
  show_mm(hDlg, IDC_STD_OUTSIDE, *edited_outside(&p->cur_media));
  show_mm(hDlg, IDC_STD_INSIDE, p->cur_media.insideDiameter);
  show_mm(hDlg, IDC_STD_WIDTH, p->cur_media.diskWidth);
  show_mm(hDlg, IDC_STD_HEIGHT, p->cur_media.diskHeight);
}

// Only the outside diameter chosen by mediaType is overwritten; the other one, cardBarreled, the
// type and the static mark keep their values.
void read_media_fields(HWND hDlg, Uidata* p) {
  GetDlgItemTextW(hDlg, IDC_STD_MEDIUM, p->cur_media.name, UI_NAME_CHARS);
  *edited_outside(&p->cur_media) = field_value(hDlg, IDC_STD_OUTSIDE);
  p->cur_media.insideDiameter = field_value(hDlg, IDC_STD_INSIDE);
  p->cur_media.diskWidth = field_value(hDlg, IDC_STD_WIDTH);
  p->cur_media.diskHeight = field_value(hDlg, IDC_STD_HEIGHT);
}

// Save is offered only for a new, non-empty name and Delete only for a listed one; "Current" and
// static media get neither. With toCurrent set, the selection first moves to "Current" while the
// sizes stay.
void update_media_buttons(HWND hDlg, Uidata* p, BOOL toCurrent) {
  page_changed(hDlg);
  if (toCurrent) {
    int was = f_media_selecting;
    f_media_selecting = 1;
    SendDlgItemMessageW(hDlg, IDC_STD_MEDIUM, CB_SETCURSEL, 0, 0);
    SetDlgItemTextW(hDlg, IDC_STD_MEDIUM, ui_string(IDS_CURRENT));
    // Restores the earlier value instead of 0, so a caller that had already raised the flag keeps
    // it raised.
    f_media_selecting = was;
    lstrcpynW(p->cur_media.name, ui_string(IDS_CURRENT), UI_NAME_CHARS);
    enable_item(hDlg, IDC_STD_DELETE, FALSE);
    p->cur_media.ifstatic = 0;
  }
  WCHAR name[UI_NAME_CHARS] = {};
  GetDlgItemTextW(hDlg, IDC_STD_MEDIUM, name, UI_NAME_CHARS);
  if (is_current(name) || p->cur_media.ifstatic) {
    enable_item(hDlg, IDC_STD_SAVE, FALSE);
    enable_item(hDlg, IDC_STD_DELETE, FALSE);
    return;
  }
  int found = find_media(p, name);
  enable_item(hDlg, IDC_STD_SAVE, found < 0 && name[0] != 0);
  enable_item(hDlg, IDC_STD_DELETE, found >= 0);
  if (found >= 0) p->cur_media.ifstatic = 0;
}

void add_media_size(HWND hDlg, Uidata* p) {
  WCHAR caption[64];
  lstrcpynW(caption, ui_string(IDS_MEDIUM_SETTING), 64);
  GetDlgItemTextW(hDlg, IDC_STD_MEDIUM, p->cur_media.name, UI_NAME_CHARS);
  if (is_current(p->cur_media.name) || p->cur_media.name[0] == 0) {
    MessageBoxW(hDlg, ui_string(IDS_ENTER_MEDIUM_NAME), caption, MB_OK);
    return;
  }
  if (find_media(p, p->cur_media.name) >= 0) {
    MessageBoxW(hDlg, ui_string(IDS_MEDIUM_DUPLICATED), caption, MB_OK);
    return;
  }
  // Must come before the append below, which writes at media_count without a check of its own.
  if (p->media_count >= UI_MEDIA_MAX) {
    log_line(0, K72_LOG_TAG, u"media list full");
    return;
  }
  if (MessageBoxW(hDlg, ui_string(IDS_SAVE_MEDIUM), caption, MB_OKCANCEL) != IDOK) return;
  read_media_fields(hDlg, p);
  p->media_list[p->media_count++] = p->cur_media;
  // cur_media already carries the new name, so this save also makes the new medium the printer's
  // MEDIALIST value.
  save_media_list(p);
  enable_item(hDlg, IDC_STD_DELETE, !p->cur_media.ifstatic);
  int was = f_media_selecting;
  f_media_selecting = 1;
  combo_add(hDlg, IDC_STD_MEDIUM, p->cur_media.name);
  // The count has already grown: a fourth medium sits at array index 3 and is combo item 4.
  SendDlgItemMessageW(hDlg, IDC_STD_MEDIUM, CB_SETCURSEL, static_cast<WPARAM>(p->media_count), 0);
  f_media_selecting = was;
  enable_item(hDlg, IDC_STD_SAVE, FALSE);
}

void delete_media_size(HWND hDlg, Uidata* p) {
  int index = combo_selection(hDlg, IDC_STD_MEDIUM) - 1;
  // "Current" is item 0 and gives -1, so it cannot be deleted.
  if (index < 0 || index >= p->media_count) return;
  WCHAR caption[64];
  lstrcpynW(caption, ui_string(IDS_MEDIUM_SETTING), 64);
  if (MessageBoxW(hDlg, ui_string(IDS_DELETE_MEDIUM), caption, MB_OKCANCEL) != IDOK) return;
  // Closing the gap in order keeps the remaining entries matched to their combo items.
  for (int i = index; i + 1 < p->media_count; ++i) p->media_list[i] = p->media_list[i + 1];
  --p->media_count;
  if (p->media_count == 0) enable_item(hDlg, IDC_STD_DELETE, FALSE);
  read_media_fields(hDlg, p);
  save_media_list(p);
  int was = f_media_selecting;
  f_media_selecting = 1;
  SendDlgItemMessageW(hDlg, IDC_STD_MEDIUM, CB_DELETESTRING, static_cast<WPARAM>(index + 1), 0);
  SendDlgItemMessageW(hDlg, IDC_STD_MEDIUM, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // The selection moves to the entry before. Deleting entry 2 removes item 3, selects item 2 and
  // shows entry 1; deleting entry 0 passes -1, which shows "Current".
  set_media_size(hDlg, p, index - 1);
  update_media_buttons(hDlg, p, FALSE);
  f_media_selecting = was;
  enable_item(hDlg, IDC_STD_SAVE, FALSE);
}

// Removes the registry keys that have no entry in the array. This is how a deletion reaches the
// registry, as delete_media_size only drops the entry from the record.
void delete_stale_media_keys(Uidata* p) {
  // Keys the page could not read stay: it cannot tell whether they were deleted.
  if (p->media_list_cut) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, K72_MEDIALIST_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;;) {
    WCHAR name[UI_NAME_CHARS];
    DWORD cch = UI_NAME_CHARS;
    LONG rc = RegEnumKeyExW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // After a deletion the index stays, because the following keys move down: with A, B, C and B
    // deleted at index 1, C is read at 1 next. A failed deletion falls through to the increment,
    // so the loop cannot hang on that key.
    if (rc == ERROR_SUCCESS && find_media(p, name) < 0 && medialist_delete_entry(name) == ERROR_SUCCESS) continue;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
    ++index;
  }
  RegCloseKey(key);
}

int save_mediasize_registry(Uidata* p, const MediaEntryUI* entry) {
  MediaEntry dots;
  to_dots(&dots, *entry);
  if (medialist_write_entry(entry->name, &dots) != ERROR_SUCCESS) {
    log_line_w(0, K72_LOG_TAG, u"media list entry not saved", entry->name);
    return 0;
  }
  // Only the entry named in cur_media becomes the printer's current medium. If the printer cannot
  // be opened the result is still 1, since the entry itself was written.
  if (lstrcmpW(entry->name, p->cur_media.name) == 0) {
    HANDLE printer = nullptr;
    if (open_printer_full(p->devName, &printer, FALSE)) {
      // The size is in bytes and includes the terminator: a two-letter name takes (2 + 1) * 2 = 6.
      SetPrinterDataW(printer, const_cast<LPWSTR>(SV_MEDIALIST), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(entry->name)),
                      static_cast<DWORD>((lstrlenW(entry->name) + 1) * sizeof(WCHAR)));
      ClosePrinter(printer);
    }
  }
  return 1;
}

// Writes every entry again, not just the changed one.
int save_media_list(Uidata* p) {
  delete_stale_media_keys(p);
  int result = 1;
  for (int i = 0; i < p->media_count; ++i) result = save_mediasize_registry(p, &p->media_list[i]);
  return result;
}
