// The INF reader: sections, keyed lines and fields, string substitution.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "k72/inf.h"
#include "k72/strings.h"
#include "win/setupapi.h"

namespace k72::inf {
namespace {

constexpr size_t kMaxSectionName = 255;

// A UTF-16 little-endian mark selects the two-byte path; everything else goes through to_utf16,
// after a UTF-8 mark is skipped if there is one.
std::u16string decode(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // Starts behind the mark and takes the low byte first: 41 00 becomes "A". An odd last byte has
    // no partner and is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return out;
  }
  size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  return k72::to_utf16(std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip));
}

// Counting "\r" as blank is what makes CRLF files work, since parse cuts lines at "\n" alone.
bool blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0x1A; }

// Returns a view into the same text, so the text must outlive the result.
std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A logical line without its comment; quoted text keeps ";" and ",".
struct Token {
  std::u16string text;
  bool quoted = false;
};

// Splits a line's text into the key (before an unquoted "=") and fields.
Line split_line(std::u16string_view text) {
  Line line;
  // One part is open from the start, so parts.back() is valid throughout. A comma closes a part
  // and opens the next: "a,,b" gives three fields with an empty one in the middle.
  std::vector<Token> parts(1);
  bool in_quote = false, seen_equals = false;
  std::u16string pending_blank;
  auto flush_field = [&] {
    std::u16string s(trim(parts.back().text));
    parts.back().text = s;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (in_quote) {
      if (c == u'"') {
        // A doubled quote inside quotes stands for one quote character. Both are consumed here, so
        // the quoted run stays open.
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          parts.back().text += u'"';
          ++i;
        } else {
          in_quote = false;
        }
      } else {
        parts.back().text += c;
      }
      continue;
    }
    if (c == u'"') {
      in_quote = true;
      parts.back().quoted = true;
    } else if (c == u'=' && !seen_equals) {
      // The text so far becomes the key and the parts start over for the values. Later equals
      // signs are plain text: "A=b=c" has key "A" and the single field "b=c".
      flush_field();
      line.has_key = true;
      line.key = parts.back().text;
      parts.assign(1, Token{});
      seen_equals = true;
    } else if (c == u',') {
      flush_field();
      parts.emplace_back();
    } else {
      parts.back().text += c;
    }
  }
  flush_field();
  for (auto& p : parts) line.fields.push_back(std::move(p.text));
  // "K=" means no fields, while K="" means one empty field; the quoted flag tells them apart. The
  // flag is still readable after the loop above has moved the text out.
  if (line.fields.size() == 1 && line.fields[0].empty() && !parts[0].quoted) line.fields.clear();
  return line;
}

// Cuts the comment and reports whether the line ends in a continuation.
std::u16string_view strip_comment(std::u16string_view raw, bool& continues) {
  bool in_quote = false;
  size_t end = raw.size();
  for (size_t i = 0; i < raw.size(); ++i) {
    // A doubled quote flips the state twice, so it needs no special case here.
    if (raw[i] == u'"') in_quote = !in_quote;
    if (raw[i] == u';' && !in_quote) {
      end = i;
      break;
    }
  }
  std::u16string_view s = trim(raw.substr(0, end));
  // The comment is cut and blanks are trimmed first, so a backslash followed by a comment still
  // continues the line. Blanks before the backslash stay and separate the joined text.
  continues = !s.empty() && s.back() == u'\\';
  if (continues) s.remove_suffix(1);
  return s;
}

// Replaces %name% in one pass; inserted text is not scanned again, so a string cannot expand into
// further strings or loop.
std::u16string substitute(const std::u16string& s, const Section* strings) {
  if (s.find(u'%') == std::u16string::npos) return s;
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') {
      out += s[i];
      continue;
    }
    size_t close = s.find(u'%', i + 1);
    // A percent sign without a partner is ordinary text, kept along with the rest.
    if (close == std::u16string::npos) {
      out += s.substr(i);
      break;
    }
    std::u16string_view name(s.data() + i + 1, close - i - 1);
    // "%%" encloses an empty name and stands for a single percent sign.
    if (name.empty()) {
      out += u'%';
    } else {
      const Line* found = nullptr;
      if (strings)
        for (const auto& l : strings->lines)
          if (l.has_key && k72::equal_nocase(l.key, name)) {
            found = &l;
            break;
          }
      // The first matching line wins. An unknown name, or one whose line has no fields, stays in
      // the text with its percent signs.
      if (found && !found->fields.empty()) out += found->fields[0];
      else out += s.substr(i, close - i + 1);
    }
    // Continues behind the closing sign: in "a%b%c" i goes from 1 to 3, and the loop step moves it
    // to "c".
    i = close;
  }
  return out;
}

}  // namespace

// The pointer leads into the sections vector and is good until sections are added or removed.
const Section* File::find(std::u16string_view name) const {
  for (const auto& s : sections)
    if (k72::equal_nocase(s.name, name)) return &s;
  return nullptr;
}

const Line* File::find_line(std::u16string_view section, std::u16string_view key) const {
  const Section* s = find(section);
  if (!s) return nullptr;
  for (const auto& l : s->lines)
    if (l.has_key && k72::equal_nocase(l.key, key)) return &l;
  return nullptr;
}

std::u16string File::value(std::u16string_view section, std::u16string_view key) const {
  const Line* l = find_line(section, key);
  // A missing section, a missing key and a line without fields all give an empty string; callers
  // that must tell them apart use find_line.
  return l && !l->fields.empty() ? l->fields[0] : std::u16string();
}

// On failure out keeps the sections read up to the bad line, so callers have to check the result
// before using it.
uint32_t parse(std::span<const uint8_t> bytes, File& out, unsigned* error_line) {
  out.sections.clear();
  if (error_line) *error_line = 0;
  if (bytes.size() > kMaxInfBytes) return ERROR_GENERAL_SYNTAX;
  std::u16string text = decode(bytes);
  std::u16string_view rest(text);
  unsigned number = 0;
  // Points into out.sections. Adding a section may move the vector's elements, so the pointer is
  // taken anew after each push_back below.
  Section* current = nullptr;
  std::u16string logical;
  unsigned logical_start = 0;
  while (!rest.empty()) {
    size_t nl = rest.find(u'\n');
    std::u16string_view raw = rest.substr(0, nl);
    rest = nl == std::u16string_view::npos ? std::u16string_view() : rest.substr(nl + 1);
    ++number;
    bool continues = false;
    std::u16string_view part = strip_comment(raw, continues);
    // A joined line is reported by the number of its first physical line, not of the one where the
    // fault shows.
    if (logical.empty()) logical_start = number;
    logical += part;
    // A continuation on the last line has nothing to join, so what was gathered is handled as it
    // stands.
    if (continues && !rest.empty()) continue;
    std::u16string_view s = trim(logical);
    if (s.empty()) {
      logical.clear();
      continue;
    }
    if (s.front() == u'[') {
      size_t close = s.find(u']');
      // After "]" just blanks may follow; a comment is already gone by now.
      if (close == std::u16string_view::npos || !trim(s.substr(close + 1)).empty()) {
        if (error_line) *error_line = logical_start;
        return ERROR_BAD_SECTION_NAME_LINE;
      }
      std::u16string name(trim(s.substr(1, close - 1)));
      if (name.size() > kMaxSectionName) {
        if (error_line) *error_line = logical_start;
        return ERROR_SECTION_NAME_TOO_LONG;
      }
      current = nullptr;
      // A repeated section name resumes the earlier section and appends to it. Names are therefore
      // unique without regard to case, which the lookups that stop at the first match depend on.
      for (auto& sec : out.sections)
        if (k72::equal_nocase(sec.name, name)) current = &sec;
      if (!current) {
        out.sections.push_back(Section{name, {}});
        current = &out.sections.back();
      }
    } else {
      // Content before the first section header is an error, since there is no section to hold it.
      if (!current) {
        if (error_line) *error_line = logical_start;
        return ERROR_EXPECTED_SECTION_NAME;
      }
      current->lines.push_back(split_line(s));
    }
    logical.clear();
  }
  // Substitution once every [Strings] line is known; the strings section
  // itself keeps its values as written.
  const Section* strings = out.find(u"Strings");
  std::vector<Line> string_lines = strings ? strings->lines : std::vector<Line>();
  // Lookups use a copy, apart from the lines being rewritten. Without [Strings] it is empty: names
  // stay as written, while "%%" still shrinks to "%".
  Section strings_copy{u"Strings", string_lines};
  for (auto& sec : out.sections) {
    if (k72::equal_nocase(sec.name, u"Strings")) continue;
    for (auto& l : sec.lines) {
      l.key = substitute(l.key, &strings_copy);
      for (auto& f : l.fields) f = substitute(f, &strings_copy);
    }
  }
  return 0;
}

uint32_t read(const std::filesystem::path& host_path, File& out, unsigned* error_line, bool require_win4) {
  if (error_line) *error_line = 0;
  std::error_code ec;
  // A missing path and a directory give the same answer; the error_code form keeps the check from
  // throwing.
  if (!std::filesystem::is_regular_file(host_path, ec)) return ERROR_FILE_NOT_FOUND;
  auto size = std::filesystem::file_size(host_path, ec);
  if (ec) return ERROR_FILE_NOT_FOUND;
  // Checked before loading so that an oversized file is not read into memory; parse repeats the
  // check on the bytes actually read.
  if (size > kMaxInfBytes) return ERROR_GENERAL_SYNTAX;
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return ERROR_ACCESS_DENIED;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (uint32_t err = parse(bytes, out, error_line)) return err;
  if (require_win4) {
    // Needs the parsed and substituted [Version] section, so it comes last. Both sides are folded,
    // so case does not matter.
    std::u16string sig = k72::fold_case(out.value(u"Version", u"Signature"));
    if (sig != k72::fold_case(u"$Windows NT$") && sig != k72::fold_case(u"$Chicago$") &&
        sig != k72::fold_case(u"$Windows 95$"))
      return ERROR_WRONG_INF_STYLE;
  }
  return 0;
}

std::vector<Model> models(const File& inf) {
  std::vector<Model> out;
  const Section* manufacturers = inf.find(u"Manufacturer");
  if (!manufacturers) return out;
  for (const auto& m : manufacturers->lines) {
    if (m.fields.empty()) continue;
    std::vector<std::u16string> names;
    names.push_back(m.fields[0]);
    // A line "Maker = Models, NTx86" looks in [Models] and then in [Models.NTx86]. Other
    // decorations are ignored, and a section that does not exist is skipped below.
    for (size_t i = 1; i < m.fields.size(); ++i)
      if (k72::equal_nocase(m.fields[i], u"NTx86")) names.push_back(m.fields[0] + u".NTx86");
    for (const auto& name : names) {
      const Section* s = inf.find(name);
      if (!s) continue;
      for (const auto& l : s->lines) {
        if (!l.has_key || l.fields.empty()) continue;
        // In "Name = Install, id1, id2" the key and first field fill the first two members and the
        // remaining fields the list. The check above guarantees that begin() + 1 is within range.
        Model model{l.key, l.fields[0], {l.fields.begin() + 1, l.fields.end()}};
        out.push_back(std::move(model));
      }
    }
  }
  return out;
}

PrinterInstall printer_install(const File& inf, std::u16string_view install_section) {
  PrinterInstall p;
  // The install section is read first and the section it names second, so where both give a value
  // the data section's replaces the other.
  std::vector<std::u16string> data_sections{std::u16string(install_section)};
  if (auto d = inf.value(install_section, u"DataSection"); !d.empty()) data_sections.push_back(d);
  for (const auto& sec : data_sections) {
    if (auto v = inf.value(sec, u"DriverFile"); !v.empty()) p.driver_file = v;
    if (auto v = inf.value(sec, u"DataFile"); !v.empty()) p.data_file = v;
    if (auto v = inf.value(sec, u"ConfigFile"); !v.empty()) p.config_file = v;
    if (auto v = inf.value(sec, u"HelpFile"); !v.empty()) p.help_file = v;
    if (const Line* l = inf.find_line(sec, u"LanguageMonitor"); l && !l->fields.empty()) {
      p.monitor_name = l->fields[0];
      if (l->fields.size() > 1) p.monitor_file = l->fields[1];
    }
  }
  const Section* install = inf.find(install_section);
  // If the section is absent, the lookups above found nothing either and p is still empty.
  if (!install) return p;
  for (const auto& l : install->lines) {
    if (!l.has_key || !k72::equal_nocase(l.key, u"CopyFiles")) continue;
    for (const auto& list : l.fields) {
      if (list.empty()) continue;
      // The directory number comes from the list's own entry in [DestinationDirs], else from
      // DefaultDestDir, else it stays 66000. atoi yields 0 for text that is not a number.
      int dirid = 66000;
      if (auto d = inf.value(u"DestinationDirs", list); !d.empty()) dirid = std::atoi(k72::to_utf8(d).c_str());
      else if (auto def = inf.value(u"DestinationDirs", u"DefaultDestDir"); !def.empty())
        dirid = std::atoi(k72::to_utf8(def).c_str());
      // "@a.dll" names one file directly, so "a.dll" is copied without looking for a section.
      if (list.front() == u'@') {
        p.copies.push_back({list.substr(1), dirid});
        continue;
      }
      if (const Section* files = inf.find(list))
        for (const auto& f : files->lines) {
          // The file is the first item of its line, or the key if the line has one. Lines giving
          // an empty name are skipped.
          std::u16string name = f.has_key ? f.key : (f.fields.empty() ? u"" : f.fields[0]);
          if (!name.empty()) p.copies.push_back({name, dirid});
        }
    }
  }
  // Runs once the copy list and file names are final: a dependent file is one copied to directory
  // 66000 that is not the driver, data or config file.
  for (const auto& c : p.copies) {
    if (k72::equal_nocase(c.file, p.driver_file) || k72::equal_nocase(c.file, p.data_file) ||
        k72::equal_nocase(c.file, p.config_file))
      continue;
    if (c.dirid == 66000) p.dependent_files.push_back(c.file);
  }
  return p;
}

}  // namespace k72::inf
