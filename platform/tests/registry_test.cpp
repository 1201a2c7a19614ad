// The registry calls: values, names, enumeration, deletion and handles.
#include <cstring>
#include <string>

#include "registry_test_support.h"

namespace {

using regtest::bytes;
using regtest::query;
using regtest::utf16le;

// Checks the results of the registry calls within one process: what is stored, how names match,
// the order of enumeration, what deletion leaves behind and which handles may do what. Tests build
// their keys with the fixture's create and open, change them through the calls under test, and
// read them back with query or the calls themselves. Sizes and lengths are passed both ways: the
// caller gives the capacity and gets back the length found or needed, so a variable must be set
// again before it is reused. Expected bytes are written out low byte first.
class Registry : public regtest::KeysFixture {};

TEST_F(Registry, ValuesKeepTheirTypeAndExactBytes) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B");
  // 1890 is 0x0762, so the OutsideDiameter case holds the bytes 0x62, 0x07, 0, 0.
  const DWORD dword = 1890;
  // Strings with zeros inside are built with an explicit length, because a plain literal would end
  // at its first zero: "one", "two" and the closing empty string take 4 + 4 + 1 = 9 units. The
  // order of the cases matters, as cases[5] and cases[9] are used by position below.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {u"Terminated", REG_SZ, utf16le(std::u16string(u"20070417B00\0", 12))},
      {u"Unterminated", REG_SZ, utf16le(u"20070417B00")},
      {u"Expand", REG_EXPAND_SZ, utf16le(std::u16string(u"%ProgramFiles%\\Vorn\0", 20))},
      {u"Binary", REG_BINARY, {0x00, 0xff, 0x10, 0x00}},
      {u"Empty", REG_BINARY, {}},
      {u"OutsideDiameter", REG_DWORD, {BYTE(dword), BYTE(dword >> 8), 0, 0}},
      {u"ShortDword", REG_DWORD, {0x34, 0x12}},  // stored as given, size and all
      {u"Multi", REG_MULTI_SZ, utf16le(std::u16string(u"one\0two\0\0", 9))},
      {u"None", REG_NONE, {1, 2, 3}},
      {u"", REG_SZ, utf16le(std::u16string(u"default\0", 8))},
      {u"Unicode", REG_SZ, utf16le(std::u16string(u"ディスク\0", 5))},
  };
  for (const Case& c : cases) {
    // All values are written before the first is read, so a write that spoils an earlier value is
    // noticed. The Empty case passes a size of 0, for which the data pointer may be null.
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS);
  }
  for (const Case& c : cases) {
    // The name is narrowed unit by unit, which is enough for a label; the names here are plain
    // ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    auto stored = query(key, c.name);
    EXPECT_EQ(stored.err, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.data, c.data);
  }
  // The default value answers to a null name as well.
  EXPECT_EQ(query(key, nullptr).data, cases[9].data);

  // A second writer replaces type and data.
  ASSERT_EQ(RegSetValueExW(key, u"Binary", 0, REG_DWORD, cases[5].data.data(), 4), ERROR_SUCCESS);
  // The old and the new data are both four bytes long, so the type is checked separately from the
  // contents.
  EXPECT_EQ(query(key, u"Binary").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(query(key, u"Binary").data, cases[5].data);
}

TEST_F(Registry, NarrowCallsConvertStringsAndNothingElse) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn");
  // The narrow calls take UTF-8. This text is 21 bytes with its terminator and becomes 11 UTF-16
  // units, or 22 bytes, in the registry.
  const char text[] = "Größe ディスク";  // with its terminator
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  EXPECT_EQ(query(key, u"Name").data, utf16le(std::u16string(u"Größe ディスク\0", 11)));

  // The array is 7 bytes long, as the é takes two and the literal adds the last zero. That
  // converts to 6 units, with the inner zeros kept.
  const char multi[] = "a\0bé\0";  // two strings and the closing empty one
  ASSERT_EQ(RegSetValueExA(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            ERROR_SUCCESS);
  EXPECT_EQ(query(key, u"Multi").data, utf16le(std::u16string(u"a\0bé\0\0", 6)));

  // 0xc3 starts a two-byte UTF-8 character that 0x28 cannot finish, so a conversion applied by
  // mistake would change these bytes.
  const BYTE raw[] = {0xc3, 0x28, 0x00};  // not text: kept byte for byte
  ASSERT_EQ(RegSetValueExA(key, "Raw", 0, REG_BINARY, raw, sizeof raw), ERROR_SUCCESS);

  struct Case {
    const char* name;
    std::vector<BYTE> expected;
  } cases[] = {
      {"Name", std::vector<BYTE>(text, text + sizeof text)},
      {"multi", std::vector<BYTE>(multi, multi + sizeof multi)},
      {"RAW", std::vector<BYTE>(raw, raw + sizeof raw)},
  };
  // The names "multi" and "RAW" differ in case from those written, so the narrow lookup is shown
  // to ignore case as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD size = 0, type = 0;
    // Without a buffer the call reports the size needed. For Name that is 21, the UTF-8 size, and
    // not the 22 bytes stored.
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.expected.size());  // the size of the converted data
    std::vector<BYTE> data(size);
    // The buffer has exactly the size just reported, so a size reported too small would fail here
    // with ERROR_MORE_DATA.
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, data.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(data, c.expected);
  }

  // A stored string of an odd size converts its whole characters only.
  const BYTE odd[] = {'A', 0, 'B'};
  // The first two bytes form one UTF-16 unit, 'A'; the third is half a unit and has no character
  // to become.
  ASSERT_EQ(RegSetValueExW(key, u"Odd", 0, REG_SZ, odd, sizeof odd), ERROR_SUCCESS);
  char out[8] = {};
  DWORD size = sizeof out;
  ASSERT_EQ(RegQueryValueExA(key, "Odd", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
  // The size is 1: the half unit is dropped, and no terminator is added to a string that was
  // stored without one.
  EXPECT_EQ(std::string(out, size), "A");
}

TEST_F(Registry, SizeQueriesAndShortBuffers) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Vorn");
  // The text has 17 characters and a terminator, 18 units in all, which makes the 36 bytes
  // expected throughout this test.
  const auto data = utf16le(std::u16string(u"DriverVersion 1.2\0", 18));
  ASSERT_EQ(RegSetValueExW(key, u"DriverVersion", 0, REG_SZ, data.data(), 36), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"DriverVersion", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 36u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  // One byte less than needed. The filler 0xaa does not occur in the data, so a partial copy would
  // show.
  std::vector<BYTE> buffer(35, 0xaa);
  size = 35;
  EXPECT_EQ(RegQueryValueExW(key, u"DriverVersion", nullptr, nullptr, buffer.data(), &size), ERROR_MORE_DATA);
  // A failed read still reports the full size, so the caller can enlarge the buffer and try again.
  EXPECT_EQ(size, 36u);
  EXPECT_EQ(buffer, std::vector<BYTE>(35, 0xaa)) << "a short buffer is left alone";

  buffer.assign(64, 0xaa);
  size = 64;
  EXPECT_EQ(RegQueryValueExW(key, u"DriverVersion", nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 36u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
  // The data fills bytes 0 to 35. The next byte must keep its filler, even though the buffer has
  // room for more.
  EXPECT_EQ(buffer[36], 0xaa);

  // Data without a size is refused; nothing at all only checks presence.
  EXPECT_EQ(RegQueryValueExW(key, u"DriverVersion", nullptr, nullptr, buffer.data(), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, u"DriverVersion", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // An empty name means the default value, which has not been written here. The key existing is
  // not enough for it to be found.
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // Enumeration: a short name buffer reports the length that fits.
  WCHAR name[8];
  DWORD length = 8;
  size = 0;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, &size), ERROR_MORE_DATA);
  // The 13 characters of DriverVersion and the terminator: after ERROR_MORE_DATA the length counts
  // the terminator.
  EXPECT_EQ(length, 14u);
  WCHAR big[14];
  length = 14;
  EXPECT_EQ(RegEnumValueW(key, 0, big, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // After a success the length leaves the terminator out, so the same name now gives 13.
  EXPECT_EQ(length, 13u);
  EXPECT_EQ(std::u16string(big), u"DriverVersion");
  EXPECT_EQ(size, 36u);
  size = 4;
  // The last success left 13 here, which would be too short for the name and would hide the case
  // meant: a name that fits with data that does not.
  length = 14;
  EXPECT_EQ(RegEnumValueW(key, 0, big, &length, nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 36u);
}

TEST_F(Registry, EnumerationOrderAndEnd) {
  HKEY list = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B\\VORN_DRALO_UI\\MEDIALIST");
  // Made in an order that is not sorted, so an enumeration by creation would be noticed.
  for (const char16_t* name : {u"card", u"Bravo", u"alpha", u"CD 12cm"}) create(list, name);
  auto subkeys = [&] {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      // The call replaces the capacity with the length of the name, so it is set afresh for each
      // key.
      DWORD length = 256;
      FILETIME written{};
      LONG err = RegEnumKeyExW(list, i, name, &length, nullptr, nullptr, nullptr, &written);
      if (err == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(err, ERROR_SUCCESS);
      // EXPECT_EQ does not leave the loop, and a lasting error other than the end of the list
      // would keep it running for ever.
      if (err != ERROR_SUCCESS) break;
      EXPECT_EQ(length, std::char_traits<char16_t>::length(name));
      // FILETIME counts steps of 100 nanoseconds from 1601. Its high half grows by one about every
      // 430 seconds, so it is 0 only for a time that was not filled in.
      EXPECT_NE(written.dwHighDateTime, 0u);
      names.emplace_back(name);
    }
    return names;
  };
  // Subkeys come sorted without regard to case.
  EXPECT_EQ(subkeys(), (std::vector<std::u16string>{u"alpha", u"Bravo", u"card", u"CD 12cm"}));

  // Deleting at an index moves the next key to that index (the media list
  // deletes stale entries this way).
  WCHAR name[256];
  DWORD length = 256;
  // Index 1 holds Bravo. After its removal the list is alpha, card, CD 12cm, so the same index
  // gives card.
  ASSERT_EQ(RegEnumKeyExW(list, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(list, name), ERROR_SUCCESS);
  length = 256;
  ASSERT_EQ(RegEnumKeyExW(list, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"card");

  // Values come in the order they were first written; rewriting keeps the place.
  HKEY entry = create(list, u"card");
  // create opens the card key that is already there; it does not make a second one.
  const DWORD v = 1;
  for (const char16_t* n : {u"OutsideDiameter", u"InsideDiameter", u"DiskWidth", u"ifstatic"})
    ASSERT_EQ(RegSetValueExW(entry, n, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // Same name in other letters: this must rewrite InsideDiameter in second place and not add a
  // fifth value at the end.
  ASSERT_EQ(RegSetValueExW(entry, u"INSIDEDIAMETER", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  std::vector<std::u16string> values;
  DWORD i = 0;
  for (;; ++i) {
    length = 256;
    // The type, data and size pointers may all be null when only the names are wanted.
    LONG err = RegEnumValueW(entry, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (err != ERROR_SUCCESS) {
      EXPECT_EQ(err, ERROR_NO_MORE_ITEMS);
      break;
    }
    values.emplace_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::u16string>{u"OutsideDiameter", u"InsideDiameter", u"DiskWidth", u"ifstatic"}));
  length = 256;
  // An index far past the end gives the same result as the first one past it.
  EXPECT_EQ(RegEnumValueW(entry, 100, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  char narrow[8];
  // Seven is the length of "CD 12cm" without its terminator, so the name just fails to fit.
  DWORD nlength = 7;
  EXPECT_EQ(RegEnumKeyExA(list, 2, narrow, &nlength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(nlength, 8u);  // "CD 12cm" and its terminator
  // nlength now holds the 8 reported by the failed call, which is also the full size of the
  // buffer. Passing the reported length back must be enough.
  EXPECT_EQ(RegEnumKeyExA(list, 2, narrow, &nlength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(narrow, "CD 12cm");
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirSpelling) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B");
  const DWORD one = 1, two = 2;
  ASSERT_EQ(RegSetValueExW(key, u"NotSendSetdata", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  // The second write reaches the same value as the first, so the data read below is that of two.
  ASSERT_EQ(RegSetValueExW(key, u"NOTSENDSETDATA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"Größe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  EXPECT_EQ(query(key, u"notsendsetdata").data, (std::vector<BYTE>{2, 0, 0, 0}));
  // Upper case turns ß into SS in full case mapping, which would make this name match. Names are
  // compared letter by letter, so five letters never equal six.
  EXPECT_EQ(query(key, u"GRÖSSE").err, ERROR_FILE_NOT_FOUND) << "no multi-letter folding";
  // Here only ö and Ö differ among the letters outside ASCII, and they do match: the folding goes
  // beyond A to Z.
  EXPECT_EQ(query(key, u"GRÖßE").err, ERROR_SUCCESS);

  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Three writes but two values, as the first two names are the same without regard to case.
  EXPECT_EQ(values, 2u);
  WCHAR name[64];
  DWORD length = 64;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Rewriting under NOTSENDSETDATA changed the data but not the stored spelling.
  EXPECT_EQ(std::u16string(name), u"NotSendSetdata");

  // Keys: one key whatever the spelling; the first spelling stays.
  DWORD disposition = 0;
  // Each part of the path is spelled differently from the one that made the key, yet the key is
  // found and not created.
  HKEY again = create(HKEY_LOCAL_MACHINE, u"software\\VORN\\k72b", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(query(again, u"NotSendSetdata").err, ERROR_SUCCESS);
  HKEY vorn = nullptr;
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\vorn", KEY_READ, vorn), ERROR_SUCCESS);
  length = 64;
  ASSERT_EQ(RegEnumKeyExW(vorn, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The spelling k72b used in the later create has not replaced the one the key was made with.
  EXPECT_EQ(std::u16string(name), u"K72B");
}

TEST_F(Registry, CreateOpenAndRelativePaths) {
  DWORD disposition = 0;
  // One call makes all six levels. The disposition speaks of the last key, which is new here.
  HKEY deep = create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Vorn", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // The same path with a backslash at its end names the same key.
  HKEY again = create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Vorn\\", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  const DWORD timeout = 60000;
  ASSERT_EQ(RegSetValueExW(deep, u"EOJTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&timeout), 4), ERROR_SUCCESS);
  // The value was written through the other handle; both stand for one key and share its contents.
  EXPECT_EQ(query(again, u"EOJTimeout").err, ERROR_SUCCESS);

  // Every key on the way exists, and a path opens relative to an open key.
  HKEY control = nullptr, monitor = nullptr;
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control", KEY_READ, control), ERROR_SUCCESS);
  ASSERT_EQ(open(control, u"Print\\Monitors\\Vorn", KEY_READ, monitor), ERROR_SUCCESS);
  // 60000 is 0xEA60, which gives 0x60, 0xea, 0, 0 with the low byte first.
  EXPECT_EQ(query(monitor, u"EOJTimeout").data, (std::vector<BYTE>{0x60, 0xea, 0, 0}));
  HKEY same = nullptr;
  // A null path opens the key that the handle already stands for, under a second handle.
  ASSERT_EQ(open(monitor, nullptr, KEY_READ, same), ERROR_SUCCESS);
  EXPECT_EQ(query(same, u"EOJTimeout").err, ERROR_SUCCESS);

  // Starts as something other than null, so the check below shows that a failed open clears the
  // result.
  HKEY none = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(control, u"Print\\Nothing", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
  // A path is relative to its handle, so a leading backslash is an error and not a way to name the
  // root.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SYSTEM", 0, KEY_READ, &none), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  // The hives are apart.
  create(HKEY_CURRENT_USER, u"SYSTEM\\CurrentControlSet");
  // The current user's hive has the parent key but not Control, and the current configuration has
  // neither. Finding Control in one of them would mean that it came from the machine hive.
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_CURRENT_CONFIG}) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(hive, u"SYSTEM\\CurrentControlSet\\Control", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(Registry, DeleteRules) {
  HKEY vorn = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn");
  HKEY k72b = create(vorn, u"K72B");
  // Makes three levels below K72B, so that K72B has subkeys and CD is a key without any.
  create(vorn, u"K72B\\VORN_DRALO_UI\\MEDIALIST\\CD");
  const DWORD v = 7;
  ASSERT_EQ(RegSetValueExW(k72b, u"72Tmode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(vorn, u"K72B"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
  // A key without subkeys can be deleted by a path of several parts; only the last part goes, and
  // its parents stay.
  EXPECT_EQ(RegDeleteKeyW(vorn, u"K72B\\VORN_DRALO_UI\\MEDIALIST\\CD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(vorn, u"K72B\\VORN_DRALO_UI\\MEDIALIST\\CD"), ERROR_FILE_NOT_FOUND);
  // An empty name means the handle's own key, which here is the root of the hive.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED) << "a hive's root stays";
  EXPECT_EQ(RegDeleteTreeW(vorn, u"Nothing"), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteValueW(k72b, u"72TMODE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k72b, u"72Tmode"), ERROR_FILE_NOT_FOUND);
  // Written again so that the tree deleted next holds a value as well as subkeys.
  ASSERT_EQ(RegSetValueExW(k72b, u"72Tmode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);

  // A tree goes as a whole, values included; handles to it then fail.
  ASSERT_EQ(RegDeleteTreeW(vorn, u"K72B"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(vorn, u"K72B", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // The handle is still a known one, but its key is gone. That has an error of its own, different
  // from a missing value and from an invalid handle.
  EXPECT_EQ(query(k72b, u"72Tmode").err, ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(k72b, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
  // A key of the same name made afterwards is a new key, not the old one.
  create(vorn, u"K72B");
  // A handle stays bound to the key it was opened on, not to the path, so the new K72B does not
  // bring it back to life.
  EXPECT_EQ(query(k72b, u"72Tmode").err, ERROR_KEY_DELETED);

  // A null subkey empties the key and keeps it.
  create(vorn, u"A\\B");
  // Gives the key a value besides its subkeys, so that both kinds of contents have to be removed.
  ASSERT_EQ(RegSetValueExW(vorn, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeW(vorn, nullptr), ERROR_SUCCESS);
  // Starting at 9 makes sure that the zeros checked below come from the call.
  DWORD subkeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyW(vorn, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 0u);
}

TEST_F(Registry, HandlesAndAccessRights) {
  create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn");
  HKEY reader = nullptr, writer = nullptr;
  // Two handles to one key with separate rights: what each may do depends on the access asked for
  // when it was opened, not on the key.
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", KEY_READ, reader), ERROR_SUCCESS);
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", KEY_SET_VALUE, writer), ERROR_SUCCESS);
  const DWORD v = 3;
  EXPECT_EQ(RegSetValueExW(reader, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  // The value x does not exist yet. The answer is still a denied access, so the rights are checked
  // before the value is looked up.
  EXPECT_EQ(RegDeleteValueW(reader, u"x"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  // KEY_READ does not include the right to create subkeys, so the access wanted for the new key
  // makes no difference.
  EXPECT_EQ(RegCreateKeyExW(reader, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(writer, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // The right to write does not bring the right to read, not even for a value written through the
  // same handle.
  EXPECT_EQ(query(writer, u"x").err, ERROR_ACCESS_DENIED);
  EXPECT_EQ(query(reader, u"x").err, ERROR_SUCCESS);
  // Four bytes are promised but the pointer is null, which is refused. A size of 0, as in the
  // Empty case above, is accepted.
  EXPECT_EQ(RegSetValueExW(writer, u"y", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

  HKEY generic = nullptr;
  // A generic right must be translated into the registry's own read rights, or the query below
  // would be denied.
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", GENERIC_READ, generic), ERROR_SUCCESS);
  EXPECT_EQ(query(generic, u"x").err, ERROR_SUCCESS);

  // Closed, made-up and unsupported handles.
  HKEY closing = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &closing), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closing), ERROR_SUCCESS);
  // Five kinds of handle that must fail alike: one already closed, a null one, a made-up number
  // and two predefined hives that are not supported.
  for (HKEY bad : {closing, static_cast<HKEY>(nullptr), reinterpret_cast<HKEY>(0x12345678), HKEY_CLASSES_ROOT,
                   HKEY_USERS}) {
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(bad, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(bad, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(bad), ERROR_INVALID_HANDLE);
  }
  // Closing twice is reported as an error; the number of a closed handle does not stay valid.
  EXPECT_EQ(RegCloseKey(closing), ERROR_INVALID_HANDLE);
  // Closing a predefined handle succeeds without effect, as the flush on the same handle shows
  // next.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, QueryInfoReportsCountsAndLongestEntries) {
  HKEY key = create(HKEY_CURRENT_CONFIG, u"System\\CurrentControlSet\\Control\\Print\\Printers");
  create(key, u"K-72 A");
  create(key, u"Vorn K-72B(1xx)");
  const BYTE blob[40] = {};
  ASSERT_EQ(RegSetValueExW(key, u"Short", 0, REG_BINARY, blob, 40), ERROR_SUCCESS);
  // The longest name has the shortest data, so the two maxima must be worked out separately: 15
  // from this value and 40 from Short.
  ASSERT_EQ(RegSetValueExW(key, u"LongerValueName", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  // max_class and security start at 9 because 0 is expected of them; the others start at 0 and
  // must change.
  DWORD subkeys = 0, max_subkey = 0, max_class = 9, values = 0, max_name = 0, max_data = 0, security = 9;
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &max_subkey, &max_class, &values, &max_name,
                             &max_data, &security, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  // "Vorn K-72B(1xx)" has 15 characters. The maximum leaves out the terminator, so a caller needs
  // room for one more.
  EXPECT_EQ(max_subkey, 15u);
  EXPECT_EQ(max_class, 0u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 15u);
  EXPECT_EQ(max_data, 40u);
  EXPECT_EQ(security, 0u);
  EXPECT_NE(written.dwHighDateTime, 0u);
}

}  // namespace
