// Shared by the registry tests: a private platform root per test and small
// helpers around the calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_root.h"
#include "win/windows.h"

namespace regtest {

// A private root per test (the registry follows K72_ROOT) and keys that are
// closed when the test ends.
class KeysFixture : public TempRoot {
 protected:
  void TearDown() override {
    for (HKEY key : open_) RegCloseKey(key);
    TempRoot::TearDown();
  }

  // Creates (or opens) a key with full access; closed at the end of the test.
  HKEY create(HKEY base, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(base, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS);
    open_.push_back(key);
    return key;
  }
  LONG open(HKEY base, const char16_t* path, REGSAM access, HKEY& key) {
    LONG err = RegOpenKeyExW(base, path, 0, access, &key);
    if (err == ERROR_SUCCESS) open_.push_back(key);
    return err;
  }

  std::vector<HKEY> open_;
};

inline std::vector<BYTE> utf16le(std::u16string_view text) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xff));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

inline std::vector<BYTE> bytes(std::string_view s) { return {s.begin(), s.end()}; }

inline std::vector<BYTE> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& file, const std::vector<BYTE>& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The stored bytes and type of a value, read through the wide call.
struct Stored {
  LONG err;
  DWORD type;
  std::vector<BYTE> data;
};

inline Stored query(HKEY key, const char16_t* name) {
  DWORD type = 0, size = 0;
  LONG err = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (err != ERROR_SUCCESS) return {err, 0, {}};
  std::vector<BYTE> data(size);
  err = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  data.resize(size);
  return {err, type, data};
}

}  // namespace regtest
