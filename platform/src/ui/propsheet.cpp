// Property sheets: a frame dialog with the page tabs, OK, Cancel and Apply;
// pages are child dialogs from their templates, created when first shown,
// and hear PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY and PSN_RESET.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "model.h"
#include "win/winbase.h"

// A page handle: the page description as the caller gave it, extra bytes
// beyond the structure included (pages may carry their own data there).
struct _PSP {
  // Words of eight bytes, so that the structure at the start is aligned. The block does not move
  // when the owning pointer does, so page() stays valid as a page passes into a sheet.
  std::vector<uint64_t> storage;
  PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

namespace k72::ui::detail {
namespace {

// Guards g_pages; callbacks of a page run without it.
std::mutex g_pages_mutex;
// Pages created but not yet taken by a sheet. The address of an entry is the handle the program
// holds.
std::vector<std::unique_ptr<_PSP>> g_pages;

// dwSize tells how much the caller has. A shorter structure leaves the remaining fields zero, a
// longer one keeps its extra bytes; 100 bytes would round up to 13 words.
std::unique_ptr<_PSP> copy_page(const PROPSHEETPAGEW* src) {
  auto p = std::make_unique<_PSP>();
  size_t size = std::max<size_t>(src->dwSize, sizeof(PROPSHEETPAGEW));
  p->storage.assign((size + 7) / 8, 0);
  std::memcpy(p->storage.data(), src, std::min<size_t>(src->dwSize, size));
  p->page()->dwSize = src->dwSize;
  return p;
}

}  // namespace

// What the frame procedure and PropertySheetW share. The order of pages is also the order of the
// tabs, so an index means the same in both and the list must not change once the tabs are filled.
struct Sheet {
  struct Page {
    std::unique_ptr<_PSP> desc;
    const DialogTemplate* tmpl = nullptr;
    std::u16string title;
    // Null until the page is first shown. Such a page gets no notifications and has nothing to
    // apply or reset.
    HWND hwnd = nullptr;
    bool changed = false;
  };
  std::vector<Page> pages;
  int current = -1;
  // Set once an Apply went through; a later Cancel then still returns 1.
  bool applied = false;
  DWORD flags = 0;
  HWND self = nullptr;
  HWND tab = nullptr;
  short page_x = 0, page_y = 0;
};

namespace {

constexpr short kMargin = 7;
constexpr short kTabHeader = 14;
constexpr short kButtonW = 50, kButtonH = 14, kGap = 4;

// Sent and not posted: the structure is on the stack, and the callers need the page's answer.
LRESULT notify_page(Sheet& s, HWND page, UINT code, LPARAM lp = 0) {
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s.self;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lp;
  return send(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Apply is enabled as long as at least one page has reported a change.
void update_apply(Sheet& s) {
  bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const Sheet::Page& p) { return p.changed; });
  if (HWND apply = GetDlgItem(s.self, ID_APPLY_NOW)) EnableWindow(apply, any ? TRUE : FALSE);
}

bool create_page(Sheet& s, int index) {
  Sheet::Page& p = s.pages[index];
  if (p.hwnd) return true;
  PROPSHEETPAGEW* desc = p.desc->page();
  // The page's dialog procedure gets the sheet's copy of the description as its initial parameter,
  // so it can reach the extra bytes behind it.
  WindowPtr w = create_dialog(desc->hInstance, *p.tmpl, s.self, desc->pfnDlgProc, reinterpret_cast<LPARAM>(desc), true,
                              false);
  if (!w) return false;
  // Replaces the template's position with the place inside the tab. The page stays hidden until
  // activate shows it.
  w->x = s.page_x;
  w->y = s.page_y;
  w->visible = false;
  s.pages[index].hwnd = w->hwnd;
  return true;
}

// Brings a page to the front but does not ask the current one; callers that need its consent call
// leave_current first.
bool activate(Sheet& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  // Done before anything is hidden, so that a page which cannot be created leaves the old one on
  // display.
  if (!create_page(s, index)) return false;
  if (s.current >= 0 && s.current != index && s.pages[s.current].hwnd) ShowWindow(s.pages[s.current].hwnd, SW_HIDE);
  s.current = index;
  // Setting the selection by message sends no TCN_SELCHANGE, so this does not come back here.
  SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowWindow(s.pages[index].hwnd, SW_SHOW);
  notify_page(s, s.pages[index].hwnd, PSN_SETACTIVE);
  return true;
}

// The current page may refuse to be left (a TRUE answer).
bool leave_current(Sheet& s) {
  if (s.current < 0 || !s.pages[s.current].hwnd) return true;
  return notify_page(s, s.pages[s.current].hwnd, PSN_KILLACTIVE) == FALSE;
}

// Apply (ok false) or OK (ok true): every page created so far applies; a
// page answering PSNRET_INVALID* stops it (INVALID also brings it to front).
bool apply(Sheet& s, bool ok) {
  // The visible page can refuse through PSN_KILLACTIVE before any page is told to apply.
  if (!leave_current(s)) return false;
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) {
    HWND page = s.pages[i].hwnd;
    if (!page) continue;
    LRESULT r = notify_page(s, page, PSN_APPLY, ok ? TRUE : FALSE);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      // The refusing page is shown without asking the current one, which has already agreed to be
      // left.
      if (r == PSNRET_INVALID) activate(s, i);
      return false;
    }
  }
  // Reached only when no page refused. After a refusal the change marks stay, so Apply remains
  // enabled.
  s.applied = true;
  for (Sheet::Page& p : s.pages) p.changed = false;
  update_apply(s);
  return true;
}

void cancel(Sheet& s, Window& frame) {
  // The current page can keep the sheet open with a nonzero answer; only after that do the created
  // pages hear PSN_RESET.
  if (s.current >= 0 && s.pages[s.current].hwnd && notify_page(s, s.pages[s.current].hwnd, PSN_QUERYCANCEL)) return;
  for (Sheet::Page& p : s.pages)
    if (p.hwnd) notify_page(s, p.hwnd, PSN_RESET);
  end_dialog(frame, s.applied ? 1 : 0);
}

int page_index(const Sheet& s, HWND page) {
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i)
    if (s.pages[i].hwnd == page) return i;
  return -1;
}

// Handles the frame's messages ahead of the normal dialog handling. handled starts true and is
// cleared only for messages outside the switch, so a new case needs no line of its own for it.
LRESULT sheet_frame(const std::shared_ptr<Sheet>& sp, Window& frame, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  Sheet& s = *sp;
  handled = true;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          if (apply(s, true)) end_dialog(frame, 1);
          return 0;
        case IDCANCEL:
          cancel(s, frame);
          return 0;
        case ID_APPLY_NOW:
          apply(s, false);
          return 0;
      }
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (!hdr || hdr->hwndFrom != s.tab) return 0;
      // TRUE keeps the tab where it is. The question is asked here, before the change, so
      // TCN_SELCHANGE below can activate at once.
      if (hdr->code == TCN_SELCHANGING) return leave_current(s) ? FALSE : TRUE;
      if (hdr->code == TCN_SELCHANGE) activate(s, static_cast<int>(SendMessageW(s.tab, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int i = page_index(s, reinterpret_cast<HWND>(wp));
      if (i < 0) return 0;
      s.pages[i].changed = msg == PSM_CHANGED;
      update_apply(s);
      return 0;
    }
    case PSM_SETCURSEL: {
      int i = static_cast<int>(wp);
      // A page handle takes precedence over the index in wParam; if no page has that handle, the
      // index is used.
      if (lp)
        for (int k = 0; k < static_cast<int>(s.pages.size()); ++k)
          if (s.pages[k].desc.get() == reinterpret_cast<_PSP*>(lp)) i = k;
      if (i < 0 || i >= static_cast<int>(s.pages.size())) return FALSE;
      // Selecting the page already in front does not ask it to be left.
      if (i != s.current && !leave_current(s)) return FALSE;
      return activate(s, i) ? TRUE : FALSE;
    }
    case PSM_GETCURRENTPAGEHWND:
      return s.current >= 0 ? reinterpret_cast<LRESULT>(s.pages[s.current].hwnd) : 0;
    case PSM_GETTABCONTROL:
      return reinterpret_cast<LRESULT>(s.tab);
    case PSM_APPLY:
      return apply(s, false) ? TRUE : FALSE;
    case PSM_PRESSBUTTON: {
      int id = wp == PSBTN_OK ? IDOK : wp == PSBTN_CANCEL ? IDCANCEL : wp == PSBTN_APPLYNOW ? ID_APPLY_NOW : 0;
      // Posted, so the press takes the same way as a click, after the present message is done.
      // Unknown buttons map to 0 and are ignored.
      if (id) PostMessageW(frame.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      return 0;
    }
    case PSM_CANCELTOCLOSE:
      if (HWND c = GetDlgItem(frame.hwnd, IDCANCEL)) EnableWindow(c, FALSE);
      if (HWND ok = GetDlgItem(frame.hwnd, IDOK)) SetWindowTextW(ok, japanese() ? u"閉じる" : u"Close");
      return 0;
    case WM_CLOSE:
      cancel(s, frame);
      return 0;
  }
  handled = false;
  return 0;
}

std::u16string sheet_caption(const PROPSHEETHEADERW& h) {
  std::u16string c = resource_text(h.hInstance, h.pszCaption);
  // "Disk" becomes "Disk Properties", or the Japanese form with the suffix.
  if (h.dwFlags & PSH_PROPTITLE) c = japanese() ? c + u"のプロパティ" : c + u" Properties";
  return c;
}

}  // namespace
}  // namespace k72::ui::detail

using namespace k72::ui::detail;
using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // Accepts older, shorter structures that end before pcRefParent, but nothing smaller.
  if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pcRefParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = copy_page(page);
  HPROPSHEETPAGE h = p.get();
  // Called before the lock is taken, so a callback that creates or destroys another page does not
  // deadlock.
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_ADDREF, p->page());
  std::lock_guard lock(g_pages_mutex);
  g_pages.push_back(std::move(p));
  return h;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE h) {
  std::lock_guard lock(g_pages_mutex);
  // The handle is only compared, never followed, so a stale one returns FALSE. A page that a sheet
  // has taken is no longer in the list and is not destroyed here either.
  auto it = std::find_if(g_pages.begin(), g_pages.end(), [&](const std::unique_ptr<_PSP>& p) { return p.get() == h; });
  if (it == g_pages.end()) return FALSE;
  g_pages.erase(it);
  return TRUE;
}

// Collects the pages, lays out the frame around them, shows the start page and, unless modeless,
// runs the sheet to its end. Returns -1 on failure, the window for a modeless sheet, and otherwise
// 1 after OK or an earlier Apply and 0 after a plain Cancel.
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) {
  if (!h || h->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback) || h->nPages == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto sheet = std::make_shared<Sheet>();
  sheet->flags = h->dwFlags;
  // Take the pages: copies of the descriptions, or the handles themselves
  // (the sheet owns them from now on).
  for (UINT i = 0; i < h->nPages; ++i) {
    Sheet::Page p;
    if (h->dwFlags & PSH_PROPSHEETPAGE) {
      auto* bytes = reinterpret_cast<const BYTE*>(h->ppsp);
      const PROPSHEETPAGEW* src = h->ppsp;
      // Descriptions may differ in size, so the place of page i is found by adding up the dwSize
      // of those before it: after 104 and 120 bytes, the third starts at 224. Those sizes were
      // checked on the earlier passes.
      for (UINT k = 0; k < i; ++k) {
        bytes += reinterpret_cast<const PROPSHEETPAGEW*>(bytes)->dwSize;
        src = reinterpret_cast<const PROPSHEETPAGEW*>(bytes);
      }
      if (src->dwSize < offsetof(PROPSHEETPAGEW, pcRefParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      p.desc = copy_page(src);
    } else {
      HPROPSHEETPAGE handle = h->phpage[i];
      std::lock_guard lock(g_pages_mutex);
      auto it = std::find_if(g_pages.begin(), g_pages.end(),
                             [&](const std::unique_ptr<_PSP>& q) { return q.get() == handle; });
      // An unknown handle, or the same one given twice, is passed over. The lock ends with this
      // block, before the callback below.
      if (it == g_pages.end()) continue;
      p.desc = std::move(*it);
      g_pages.erase(it);
    }
    PROPSHEETPAGEW* d = p.desc->page();
    // A page whose callback answers 0 is left out, as is one without a template; tab numbers count
    // only the pages kept.
    if ((d->dwFlags & PSP_USECALLBACK) && d->pfnCallback && d->pfnCallback(nullptr, PSPCB_CREATE, d) == 0) continue;
    p.tmpl = find_template(d->hInstance, d->pszTemplate);
    if (!p.tmpl) continue;
    p.title = (d->dwFlags & PSP_USETITLE) ? resource_text(d->hInstance, d->pszTitle)
                                          : std::u16string(p.tmpl->caption ? p.tmpl->caption : u"");
    sheet->pages.push_back(std::move(p));
  }
  if (sheet->pages.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }

  // Frame layout in dialog units around the largest page.
  short pw = 0, ph = 0;
  // A largest page of 200 by 100 gives a tab of 208 by 118 and a frame of 222 by 153, with the
  // buttons at y 132.
  for (const Sheet::Page& p : sheet->pages) {
    pw = std::max(pw, p.tmpl->cx);
    ph = std::max(ph, p.tmpl->cy);
  }
  short tab_w = static_cast<short>(pw + 8), tab_h = static_cast<short>(ph + kTabHeader + 4);
  short cx = static_cast<short>(tab_w + 2 * kMargin);
  short by = static_cast<short>(kMargin + tab_h + kMargin);
  short cy = static_cast<short>(by + kButtonH + kMargin);
  sheet->page_x = kMargin + 4;
  sheet->page_y = kMargin + kTabHeader;
  bool ja = japanese();
  bool no_apply = (h->dwFlags & PSH_NOAPPLYNOW) != 0;
  short x_apply = static_cast<short>(cx - kMargin - kButtonW);
  // Buttons are placed from the right edge. In a frame 222 wide Apply stands at 165, Cancel at 111
  // and OK at 57; without Apply, Cancel takes 165 and OK 111.
  short x_cancel = static_cast<short>(no_apply ? x_apply : x_apply - kGap - kButtonW);
  short x_ok = static_cast<short>(x_cancel - kGap - kButtonW);
  std::vector<DialogItem> items = {
      {IDC_PROPSHEET_TAB, Kind::Tab, kMargin, kMargin, tab_w, tab_h, u"", WS_TABSTOP},
      {IDOK, Kind::Button, x_ok, by, kButtonW, kButtonH, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
      {IDCANCEL, Kind::Button, x_cancel, by, kButtonW, kButtonH, ja ? u"キャンセル" : u"Cancel", WS_TABSTOP},
      {ID_APPLY_NOW, Kind::Button, x_apply, by, kButtonW, kButtonH, ja ? u"適用(&A)" : u"&Apply",
       WS_TABSTOP | WS_DISABLED, no_apply},
  };
  std::u16string caption = sheet_caption(*h);
  // The frame takes language and font from the first page, so that frame and pages count in the
  // same dialog units when the pages agree on a font.
  const DialogTemplate& first = *sheet->pages.front().tmpl;
  DialogTemplate frame_t{nullptr, 0, first.lang, cx, cy, caption.c_str(), items, first.font, first.point,
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME};

  bool modeless = (h->dwFlags & PSH_MODELESS) != 0;
  HWND owner = h->hwndParent ? top_level_of(h->hwndParent) : nullptr;
  // Only an owner that was enabled is disabled and later enabled again; a modeless sheet leaves it
  // alone.
  bool reenable = !modeless && owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  // The captured pointer keeps the sheet alive after a modeless call has returned.
  FrameProc frame = [sheet](Window& w, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    return sheet_frame(sheet, w, msg, wp, lp, handled);
  };
  WindowPtr f = create_dialog(h->hInstance, frame_t, owner, nullptr, 0, false, !modeless, frame);
  if (!f) {
    if (reenable) EnableWindow(owner, TRUE);
    return -1;
  }
  f->sheet = sheet;
  // self and tab must be set before activate, which creates pages under the one and sends messages
  // to the other.
  sheet->self = f->hwnd;
  sheet->tab = GetDlgItem(f->hwnd, IDC_PROPSHEET_TAB);
  if (WindowPtr tab = find(sheet->tab))
    for (const Sheet::Page& p : sheet->pages) tab->items.push_back(Item{p.title, 0});
  if (h->pfnCallback && (h->dwFlags & PSH_USECALLBACK)) h->pfnCallback(f->hwnd, 2 /* PSCB_INITIALIZED */, 0);
  UINT start = (h->dwFlags & PSH_USEPSTARTPAGE) ? 0 : h->nStartPage;
  // A start page out of range, perhaps because pages were left out above, falls back to the first.
  if (start >= sheet->pages.size()) start = 0;
  // The first page is created and hears PSN_SETACTIVE while the frame is still hidden.
  activate(*sheet, static_cast<int>(start));
  f->visible = true;
  if (modeless) return reinterpret_cast<INT_PTR>(f->hwnd);

  HWND hwnd = f->hwnd;
  INT_PTR result = run_modal(hwnd);
  destroy(hwnd);
  // Released only after the windows are destroyed, since the page procedures may use the
  // description until then.
  for (Sheet::Page& p : sheet->pages) {
    PROPSHEETPAGEW* d = p.desc->page();
    if ((d->dwFlags & PSP_USECALLBACK) && d->pfnCallback) d->pfnCallback(nullptr, PSPCB_RELEASE, d);
  }
  if (reenable) EnableWindow(owner, TRUE);
  return result;
}

}  // extern "C"
