/*
 * Finds the colour packages installed below a directory and keeps their color.ini data in a linked
 * list from which a package is looked up or chosen. A scan reads each folder's file into one
 * shared record and hands it to a callback, which copies it into a new list node. The list must be
 * built after VON_Init has set colorDirK72B; until then lookups find nothing. Rebuilding frees
 * every node, so pointers obtained from the list earlier no longer hold.
 */
#include "colorini.h"

#include "colorini_parse.h"
#include "oplog.h"
#include "path_append.h"
#include "von.h"

namespace {

// Its null next ends the walks, so an empty list needs no special case; it is static and must not
// be passed to LocalFree.
ColoriniNode g_end = {};           // the static end marker
ColoriniNode* g_first = &g_end;    // newest first

int widen_system(const char* s, int n, WCHAR* out, int cap) {
  if (n <= 0) return 0;
  int written = MultiByteToWideChar(CP_ACP, 0, s, n, out, cap);
  return written > 0 ? written : 0;
}

// Exact, case-sensitive comparison that reads at most capacity characters, so an unterminated
// 16-character field is not overrun.
bool same_name(LPCWSTR a, LPCWSTR b, int capacity) {
  for (int i = 0; i < capacity; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace

// The result points to the static record, which the next successful read overwrites; copy what
// must last. Null means the file was missing, empty, 4 GB or larger, or not read in full.
colorini* CI_readini(LPCWSTR fileName) {
  static colorini record;
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == 0 || size == INVALID_FILE_SIZE || high != 0) {
    CloseHandle(file);
    return nullptr;
  }
  char* text = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
  if (!text) {
    CloseHandle(file);
    return nullptr;
  }
  DWORD total = 0;
  while (total < size) {
    DWORD got = 0;
    if (!ReadFile(file, text + total, size - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  CloseHandle(file);
  colorini* result = nullptr;
  if (total == size) {
    k72ci::parse(text, total, &record, widen_system);
    result = &record;
  }
  LocalFree(text);
  return result;
}

void CI_FreeColoriniInfo() {
  while (g_first != &g_end) {
    ColoriniNode* next = g_first->next;
    LocalFree(g_first);
    g_first = next;
  }
}

// The callback runs for every folder whose name does not start with a dot, with a null ci when its
// color.ini could not be read.
void CI_ScanPackageFolders(LPCWSTR dir, CiPackageFound found, void* context) {
  WCHAR pattern[MAX_PATH];
  lstrcpynW(pattern, dir, MAX_PATH);
  if (!path_append(pattern, u"*")) return;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || entry.cFileName[0] == u'.') continue;
    WCHAR path[MAX_PATH];
    lstrcpynW(path, dir, MAX_PATH);
    colorini* ci = nullptr;
    if (path_append(path, entry.cFileName) && path_append(path, u"\\color.ini")) ci = CI_readini(path);
    found(ci, entry.cFileName, context);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

static void add_to_list(colorini* ci, LPCWSTR folder, void*) {
  ColoriniNode* node = ci ? static_cast<ColoriniNode*>(LocalAlloc(LPTR, sizeof(ColoriniNode))) : nullptr;
  if (!node) {
    log_line_w(K72_STARTUP_LOG, K72_LOG_TAG, u"color.ini not read:", folder);
    return;
  }
  node->ci = *ci;
  node->ci.fileTag[K72_CI_TAG_FAMILY] = K72_CI_FAMILY;
  node->next = g_first;
  g_first = node;
}

void CI_GetColoriniInfo() {
  CI_FreeColoriniInfo();
  CI_ScanPackageFolders(colorDirK72B, add_to_list, nullptr);
}

BOOL colour_package_name_ok(LPCWSTR name) {
  if (!name || !name[0]) return FALSE;
  // The name fills at most the 16 characters of colorPack, terminator included.
  bool onlyDots = true;
  int length = 0;
  // Fifteen characters pass; a sixteenth leaves length at 16 and the name is refused, as is "..".
  for (; length < 16 && name[length]; ++length) {
    const WCHAR c = name[length];
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':') return FALSE;
    if (c != u'.') onlyDots = false;
  }
  return length < 16 && !onlyDots;
}

ColoriniNode* CI_FirstPackage() { return g_first; }

colorini* CI_FindPackage(LPCWSTR name) {
  if (!name) return nullptr;
  for (ColoriniNode* n = g_first; n->next; n = n->next) {
    if (n->ci.fileTag[K72_CI_TAG_FAMILY] == K72_CI_FAMILY && same_name(n->ci.pkgName, name, 16)) return &n->ci;
  }
  return nullptr;
}

// Falls back from the stored name to the default package, then to the name that sorts last by
// lstrcmpW; out stays empty when the list offers none.
CiChoice CI_ChoosePackage(LPCWSTR stored, WCHAR out[16]) {
  out[0] = 0;
  if (stored && stored[0] && CI_FindPackage(stored)) {
    lstrcpynW(out, stored, 16);
    return CI_CHOICE_STORED;
  }
  if (CI_FindPackage(K72_DEFAULT_COLOR_PACKAGE)) {
    lstrcpynW(out, K72_DEFAULT_COLOR_PACKAGE, 16);
    return CI_CHOICE_DEFAULT;
  }
  LPCWSTR greatest = nullptr;
  for (ColoriniNode* n = g_first; n->next; n = n->next) {
    if (n->ci.fileTag[K72_CI_TAG_FAMILY] != K72_CI_FAMILY) continue;
    if (!greatest || lstrcmpW(n->ci.pkgName, greatest) > 0) greatest = n->ci.pkgName;
  }
  if (!greatest) return CI_CHOICE_NONE;
  lstrcpynW(out, greatest, 16);
  return CI_CHOICE_GREATEST;
}
