// k72ctl reg: read and change the registry of the platform root.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "k72/registry.h"
#include "k72/strings.h"
#include "win/windows.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl reg get KEY [NAME]\n"
    "       k72ctl reg set KEY NAME TYPE DATA...\n"
    "       k72ctl reg list KEY\n"
    "       k72ctl reg delete KEY [NAME]\n"
    "\n"
    "KEY is a hive and a path separated by backslashes, e.g.\n"
    "  \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vorn\\K72B\". Hives: HKEY_LOCAL_MACHINE (HKLM),\n"
    "  HKEY_CURRENT_USER (HKCU, the calling user's own), HKEY_CURRENT_CONFIG (HKCC).\n"
    "NAME is a value name; \"\" (or no NAME for get) is the key's default value.\n"
    "\n"
    "get     prints the value: dword in decimal (unsigned), sz and expand_sz as text,\n"
    "        multi_sz one string per line, binary and other types as hex bytes.\n"
    "set     writes the value, creating the key and the keys on its path. TYPE:\n"
    "          dword      decimal (-2147483648..4294967295) or hex with 0x\n"
    "          sz         text, stored as UTF-16LE with its terminator\n"
    "          expand_sz  text, %VARIABLES% kept as written\n"
    "          binary     hex bytes such as 00ff10 (spaces or colons may separate bytes)\n"
    "          multi_sz   each DATA argument is one string: ... multi_sz one \"two, three\"\n"
    "list    prints a line \"key<TAB>NAME\" per subkey, then\n"
    "        \"value<TAB>NAME<TAB>TYPE<TAB>DATA\" per value (data as for get, multi_sz\n"
    "        strings joined by commas, the default value named \"(default)\").\n"
    "delete  with NAME deletes that value; without, the key and everything below it\n"
    "        (a hive itself cannot be deleted).\n"
    "\n"
    "Exit status 0 on success; otherwise 1 with a one-line message.";

struct KeyPath {
  HKEY hive;
  std::string path;  // below the hive; may be empty
};

std::optional<KeyPath> parse_key(const std::string& text) {
  const size_t cut = text.find('\\');
  const std::string hive = text.substr(0, cut);
  std::string rest = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  static const struct {
    const char* name;
    const char* abbreviation;
    HKEY key;
  } hives[] = {{"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
               {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
               {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG}};
  for (const auto& h : hives) {
    if (k72::equal_nocase(hive, h.name) || k72::equal_nocase(hive, h.abbreviation)) return KeyPath{h.key, rest};
  }
  return std::nullopt;
}

std::string describe(LONG err, const std::string& what) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND: return what + " not found";
    case ERROR_ACCESS_DENIED: return "access denied to " + what;
    case ERROR_REGISTRY_CORRUPT:
      return "registry database " + k72::registry_file().string() +
             " is damaged or not a K-72 registry; it was left unchanged";
    case ERROR_BUSY: return "registry database is busy; try again";
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return "invalid key or value name in " + what;
    default: return "registry error " + std::to_string(err) + " on " + what;
  }
}

struct Stored {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

LONG read_value(HKEY key, const std::string& name, Stored& out) {
  for (;;) {
    DWORD size = 0;
    LONG err = RegQueryValueExA(key, name.c_str(), nullptr, &out.type, nullptr, &size);
    if (err != ERROR_SUCCESS) return err;
    out.data.resize(size);
    err = RegQueryValueExA(key, name.c_str(), nullptr, &out.type, out.data.data(), &size);
    if (err == ERROR_MORE_DATA) continue;  // grew meanwhile
    out.data.resize(size);
    return err;
  }
}

const char* type_name(DWORD type) {
  switch (type) {
    case REG_NONE: return "none";
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    case REG_MULTI_SZ: return "multi_sz";
    default: return nullptr;
  }
}

std::string hex(const std::vector<BYTE>& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (BYTE b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The strings of a multi-string (UTF-8 data from the 8-bit call).
std::vector<std::string> split_multi(const std::vector<BYTE>& data) {
  std::vector<std::string> items;
  std::string current;
  for (BYTE b : data) {
    if (b != 0) {
      current += static_cast<char>(b);
    } else {
      if (current.empty()) break;  // the empty string ends the list
      items.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) items.push_back(current);
  return items;
}

std::string format_value(const Stored& v, const char* multi_separator) {
  switch (v.type) {
    case REG_DWORD:
      if (v.data.size() == 4) {
        DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        return std::to_string(d);
      }
      break;
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::string text(v.data.begin(), v.data.end());
      return text.substr(0, text.find('\0'));
    }
    case REG_MULTI_SZ: {
      std::string out;
      for (const std::string& item : split_multi(v.data)) out += (out.empty() ? "" : multi_separator) + item;
      return out;
    }
  }
  return hex(v.data);
}

std::optional<DWORD> parse_dword(const std::string& text) {
  std::string_view s = text;
  int base = 10;
  bool negative = false;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.starts_with("-")) {
    negative = true;
    s.remove_prefix(1);
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) {
    if (value > 0x80000000u) return std::nullopt;
    return static_cast<DWORD>(-static_cast<int64_t>(value));
  }
  if (value > 0xffffffffu) return std::nullopt;
  return static_cast<DWORD>(value);
}

std::optional<std::vector<BYTE>> parse_hex(const std::string& text) {
  std::vector<BYTE> out;
  int pending = -1;
  for (char c : text) {
    if (c == ' ' || c == ':') {
      if (pending >= 0) return std::nullopt;  // separators only between bytes
      continue;
    }
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    if (pending < 0) {
      pending = digit;
    } else {
      out.push_back(static_cast<BYTE>(pending << 4 | digit));
      pending = -1;
    }
  }
  if (pending >= 0) return std::nullopt;
  return out;
}

// Owns an open key.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

int cmd_get(const std::string& key_text, const KeyPath& where, const std::string& name) {
  Key key;
  if (LONG err = RegOpenKeyExA(where.hive, where.path.c_str(), 0, KEY_QUERY_VALUE, &key.h))
    return fail("reg", describe(err, "key " + key_text));
  Stored v;
  if (LONG err = read_value(key.h, name, v))
    return fail("reg", describe(err, "value \"" + name + "\" of " + key_text));
  std::printf("%s\n", format_value(v, "\n").c_str());
  return 0;
}

int cmd_set(const std::string& key_text, const KeyPath& where, const std::string& name, const std::string& type,
            const std::vector<std::string>& data) {
  DWORD reg_type = REG_NONE;
  std::vector<BYTE> bytes;
  if (type == "multi_sz") {
    reg_type = REG_MULTI_SZ;
    for (const std::string& item : data) {
      if (item.empty()) return fail("reg", "multi_sz strings cannot be empty");
      bytes.insert(bytes.end(), item.begin(), item.end());
      bytes.push_back(0);
    }
    bytes.push_back(0);
  } else {
    if (data.size() != 1) return fail("reg", "set " + type + " takes exactly one DATA argument");
    const std::string& text = data[0];
    if (type == "dword") {
      auto d = parse_dword(text);
      if (!d) return fail("reg", "not a 32-bit number: " + text);
      reg_type = REG_DWORD;
      bytes = {BYTE(*d), BYTE(*d >> 8), BYTE(*d >> 16), BYTE(*d >> 24)};
    } else if (type == "sz" || type == "expand_sz") {
      reg_type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
      bytes.assign(text.begin(), text.end());
      bytes.push_back(0);
    } else if (type == "binary") {
      auto b = parse_hex(text);
      if (!b) return fail("reg", "not hex bytes: " + text);
      reg_type = REG_BINARY;
      bytes = *b;
    } else {
      return fail("reg", "unknown type '" + type + "' (dword, sz, expand_sz, binary, multi_sz)");
    }
  }
  Key key;
  if (LONG err = RegCreateKeyExA(where.hive, where.path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key.h, nullptr))
    return fail("reg", describe(err, "key " + key_text));
  if (LONG err = RegSetValueExA(key.h, name.c_str(), 0, reg_type, bytes.data(), static_cast<DWORD>(bytes.size())))
    return fail("reg", describe(err, "value \"" + name + "\" of " + key_text));
  return 0;
}

int cmd_list(const std::string& key_text, const KeyPath& where) {
  Key key;
  if (LONG err = RegOpenKeyExA(where.hive, where.path.c_str(), 0, KEY_READ, &key.h))
    return fail("reg", describe(err, "key " + key_text));
  std::string out;
  LONG err = ERROR_SUCCESS;
  for (DWORD i = 0; err == ERROR_SUCCESS; ++i) {
    char name[1024];
    DWORD length = sizeof name;
    err = RegEnumKeyExA(key.h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (err == ERROR_SUCCESS) out += std::string("key\t") + name + "\n";
  }
  if (err != ERROR_NO_MORE_ITEMS) return fail("reg", describe(err, "key " + key_text));
  err = ERROR_SUCCESS;
  std::vector<char> name(64 * 1024);
  for (DWORD i = 0; err == ERROR_SUCCESS; ++i) {
    DWORD length = static_cast<DWORD>(name.size());
    err = RegEnumValueA(key.h, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (err != ERROR_SUCCESS) break;
    Stored v;
    if (LONG e = read_value(key.h, name.data(), v); e != ERROR_SUCCESS) continue;  // deleted meanwhile
    const char* type = type_name(v.type);
    const std::string shown_type = type ? type : "type " + std::to_string(v.type);
    out += std::string("value\t") + (length ? name.data() : "(default)") + "\t" + shown_type + "\t" +
           format_value(v, ",") + "\n";
  }
  if (err != ERROR_NO_MORE_ITEMS) return fail("reg", describe(err, "key " + key_text));
  std::fputs(out.c_str(), stdout);
  return 0;
}

int cmd_delete(const std::string& key_text, const KeyPath& where, const std::optional<std::string>& name) {
  if (name) {
    Key key;
    if (LONG err = RegOpenKeyExA(where.hive, where.path.c_str(), 0, KEY_SET_VALUE, &key.h))
      return fail("reg", describe(err, "key " + key_text));
    if (LONG err = RegDeleteValueA(key.h, name->c_str()))
      return fail("reg", describe(err, "value \"" + *name + "\" of " + key_text));
    return 0;
  }
  if (where.path.find_first_not_of('\\') == std::string::npos) return fail("reg", "a hive cannot be deleted");
  if (LONG err = RegDeleteTreeA(where.hive, where.path.c_str())) return fail("reg", describe(err, "key " + key_text));
  return 0;
}

int run_reg(const std::vector<std::string>& args) {
  if (args.size() < 3) return fail("reg", "expected ACTION KEY (see k72ctl reg --help)");
  const std::string& action = args[1];
  const std::string& key_text = args[2];
  auto where = parse_key(key_text);
  if (!where) return fail("reg", "unknown hive in '" + key_text + "' (HKLM, HKCU or HKCC)");
  const size_t extra = args.size() - 3;
  if (action == "get" && extra <= 1) return cmd_get(key_text, *where, extra ? args[3] : "");
  if (action == "set" && extra >= 3)
    return cmd_set(key_text, *where, args[3], args[4], {args.begin() + 5, args.end()});
  if (action == "list" && extra == 0) return cmd_list(key_text, *where);
  if (action == "delete" && extra <= 1)
    return cmd_delete(key_text, *where, extra ? std::optional<std::string>(args[3]) : std::nullopt);
  return fail("reg", "wrong arguments for '" + action + "' (see k72ctl reg --help)");
}

}  // namespace

K72CTL_COMMAND(reg, "reg", "read and change the registry (get, set, list, delete)", kUsage, run_reg);

}  // namespace k72ctl
