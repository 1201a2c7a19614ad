// SetupOpenInfFile, SetupFindFirstLine, SetupGetStringField and friends.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "k72/inf.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "win/setupapi.h"
#include "win/winbase.h"

namespace {

// Open INFs by handle value; values count up and are never reused, so a
// closed handle is refused rather than reaching another file.
struct InfTable {
  // Guards both files and next. It is held for a lookup, an insert or an erase; a parsed file is
  // read afterwards without it, which works because the files are const.
  std::mutex mutex;
  // Shared ownership lets a call that is already reading a file finish after another thread closes
  // the handle: the last reference frees it.
  std::map<uintptr_t, std::shared_ptr<const k72::inf::File>> files;
  // Counting starts above zero, so a null handle matches no entry.
  uintptr_t next = 0x1000;
};
InfTable& table() {
  // Allocated once and left undestroyed, so calls made while static objects are torn down still
  // find the table.
  static InfTable* t = new InfTable;
  return *t;
}

// The returned pointer holds a reference of its own and outlives the lock. Null means the handle
// was not issued here or has been closed.
std::shared_ptr<const k72::inf::File> find_inf(PVOID h) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.files.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.files.end()) return nullptr;
  return it->second;
}

// Turns the section and line indexes of a context into a line. The result points into the file
// held by keep, so the caller must let keep live as long as it uses the line.
const k72::inf::Line* context_line(PINFCONTEXT c, std::shared_ptr<const k72::inf::File>& keep) {
  if (!c) return nullptr;
  keep = find_inf(c->Inf);
  // The context sits in the caller's memory and may be stale or altered, so both indexes are
  // checked against the file before use.
  if (!keep || c->Section >= keep->sections.size()) return nullptr;
  const auto& lines = keep->sections[c->Section].lines;
  return c->Line < lines.size() ? &lines[c->Line] : nullptr;
}

template <class Ch>
BOOL copy_out(const std::basic_string<Ch>& s, Ch* buffer, DWORD size, PDWORD required) {
  // Counts characters including the terminator: "abc" needs 4.
  DWORD need = static_cast<DWORD>(s.size() + 1);
  if (required) *required = need;
  // A null buffer is a size query and succeeds whatever size says. Since required is written
  // first, a call with too small a buffer learns the needed size too.
  if (!buffer) return TRUE;
  if (size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, s.c_str(), need * sizeof(Ch));
  return TRUE;
}

// A null key accepts the first line of the section; otherwise lines without a key are passed over.
// The context is written on success alone.
BOOL find_line(HINF h, std::u16string_view section, const std::u16string* key, PINFCONTEXT ctx) {
  auto inf = find_inf(h);
  if (!inf || !ctx) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (UINT s = 0; s < inf->sections.size(); ++s) {
    if (!k72::equal_nocase(inf->sections[s].name, section)) continue;
    const auto& lines = inf->sections[s].lines;
    for (UINT l = 0; l < lines.size(); ++l) {
      if (key && !(lines[l].has_key && k72::equal_nocase(lines[l].key, *key))) continue;
      *ctx = INFCONTEXT{h, h, s, l};
      return TRUE;
    }
    // The search can stop at the first section of that name because the parser merges repeated
    // sections. An existing but empty section ends here, not at ERROR_SECTION_NOT_FOUND.
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
  }
  SetLastError(ERROR_SECTION_NOT_FOUND);
  return FALSE;
}

}  // namespace

extern "C" {

HINF WINAPI SetupOpenInfFileW(PCWSTR FileName, PCWSTR, DWORD InfStyle, UINT* ErrorLine) {
  if (ErrorLine) *ErrorLine = 0;
  if (!FileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  uint32_t err = 0;
  auto host = k72::to_host_path(std::u16string_view(FileName), &err);
  if (!host) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<k72::inf::File>();
  unsigned line = 0;
  // The file is read before the table is touched, so a failed open leaves no entry behind.
  // INF_STYLE_WIN4 adds the signature check, and line carries the 1-based line of a syntax error.
  if (uint32_t e = k72::inf::read(*host, *file, &line, (InfStyle & INF_STYLE_WIN4) != 0)) {
    if (ErrorLine) *ErrorLine = line;
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  auto& t = table();
  // Taken after the parse, so reading a large file does not hold up calls on other handles.
  std::lock_guard lock(t.mutex);
  uintptr_t id = t.next++;
  t.files[id] = std::move(file);
  return reinterpret_cast<HINF>(id);
}

HINF WINAPI SetupOpenInfFileA(PCSTR FileName, PCSTR, DWORD InfStyle, UINT* ErrorLine) {
  if (!FileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return SetupOpenInfFileW(k72::to_utf16(FileName).c_str(), nullptr, InfStyle, ErrorLine);
}

void WINAPI SetupCloseInfFile(HINF InfHandle) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  // Erasing an unknown or already closed handle does nothing.
  t.files.erase(reinterpret_cast<uintptr_t>(InfHandle));
}

BOOL WINAPI SetupFindFirstLineW(HINF InfHandle, PCWSTR Section, PCWSTR Key, PINFCONTEXT Context) {
  if (!Section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string key = Key ? std::u16string(Key) : std::u16string();
  // The pointer keeps a null key, which matches any line, apart from an empty one, which has to
  // equal a line's key.
  return find_line(InfHandle, Section, Key ? &key : nullptr, Context);
}

BOOL WINAPI SetupFindFirstLineA(HINF InfHandle, PCSTR Section, PCSTR Key, PINFCONTEXT Context) {
  if (!Section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string key = Key ? k72::to_utf16(Key) : std::u16string();
  // The converted section name is a temporary that lives until find_line returns, which is long
  // enough for the view made from it.
  return find_line(InfHandle, k72::to_utf16(Section), Key ? &key : nullptr, Context);
}

BOOL WINAPI SetupFindNextLine(PINFCONTEXT ContextIn, PINFCONTEXT ContextOut) {
  std::shared_ptr<const k72::inf::File> inf;
  if (!context_line(ContextIn, inf) || !ContextOut) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ContextIn->Line + 1 >= inf->sections[ContextIn->Section].lines.size()) {
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
  }
  *ContextOut = *ContextIn;
  ++ContextOut->Line;
  return TRUE;
}

BOOL WINAPI SetupFindNextMatchLineW(PINFCONTEXT ContextIn, PCWSTR Key, PINFCONTEXT ContextOut) {
  std::shared_ptr<const k72::inf::File> inf;
  if (!context_line(ContextIn, inf) || !ContextOut) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Key) return SetupFindNextLine(ContextIn, ContextOut);
  const auto& lines = inf->sections[ContextIn->Section].lines;
  // Starts after the current line, so feeding each result back in walks through the matches in
  // file order.
  for (UINT l = ContextIn->Line + 1; l < lines.size(); ++l) {
    if (lines[l].has_key && k72::equal_nocase(lines[l].key, Key)) {
      *ContextOut = *ContextIn;
      ContextOut->Line = l;
      return TRUE;
    }
  }
  SetLastError(ERROR_LINE_NOT_FOUND);
  return FALSE;
}

LONG WINAPI SetupGetLineCountW(HINF InfHandle, PCWSTR Section) {
  auto inf = find_inf(InfHandle);
  if (!inf || !Section) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  const k72::inf::Section* s = inf->find(Section);
  if (!s) {
    SetLastError(ERROR_SECTION_NOT_FOUND);
    // -1 marks failure, since 0 is the valid count of an empty section.
    return -1;
  }
  return static_cast<LONG>(s->lines.size());
}

DWORD WINAPI SetupGetFieldCount(PINFCONTEXT Context) {
  std::shared_ptr<const k72::inf::File> inf;
  const k72::inf::Line* l = context_line(Context, inf);
  if (!l) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The key is not counted, so a line with a key alone yields 0, as a bad context does; the latter
  // also sets the last error.
  return static_cast<DWORD>(l->fields.size());
}

BOOL WINAPI SetupGetStringFieldW(PINFCONTEXT Context, DWORD FieldIndex, PWSTR ReturnBuffer, DWORD ReturnBufferSize,
                                 PDWORD RequiredSize) {
  std::shared_ptr<const k72::inf::File> inf;
  const k72::inf::Line* l = context_line(Context, inf);
  if (!l || FieldIndex > l->fields.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Field 0 is the key and the values count from 1: for "K = a, b", index 2 reads fields[1], "b".
  // An index equal to the field count is therefore still valid.
  const std::u16string& s = FieldIndex == 0 ? l->key : l->fields[FieldIndex - 1];
  return copy_out(s, ReturnBuffer, ReturnBufferSize, RequiredSize);
}

BOOL WINAPI SetupGetStringFieldA(PINFCONTEXT Context, DWORD FieldIndex, PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                 PDWORD RequiredSize) {
  std::shared_ptr<const k72::inf::File> inf;
  const k72::inf::Line* l = context_line(Context, inf);
  if (!l || FieldIndex > l->fields.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Converted before it is measured, so the required size counts UTF-8 bytes: a two-byte letter
  // needs 3 with its terminator.
  std::string s = k72::to_utf8(FieldIndex == 0 ? l->key : l->fields[FieldIndex - 1]);
  return copy_out(s, ReturnBuffer, ReturnBufferSize, RequiredSize);
}

BOOL WINAPI SetupGetIntField(PINFCONTEXT Context, DWORD FieldIndex, INT* IntegerValue) {
  std::shared_ptr<const k72::inf::File> inf;
  const k72::inf::Line* l = context_line(Context, inf);
  if (!l || !IntegerValue || FieldIndex > l->fields.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string s = k72::to_utf8(FieldIndex == 0 ? l->key : l->fields[FieldIndex - 1]);
  char* end = nullptr;
  // Base 0 lets the prefix choose: "16" is 16, "0x10" is 16 and "010" is 8.
  long v = std::strtol(s.c_str(), &end, 0);
  // For empty text strtol stops at the terminator, just as after a complete number, so it needs
  // its own test. "12ab" stops at "a" and is refused.
  if (s.empty() || *end) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *IntegerValue = static_cast<INT>(v);
  return TRUE;
}

}  // extern "C"
