// A private platform root for one test: K72_ROOT points at a fresh folder
// that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/k72-core-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("K72_ROOT", tmpl, 1);
    old_cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    // Read-only files do not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
    unsetenv("K72_ROOT");
  }
  // Creates a file below the root with the given content.
  std::filesystem::path make_file(const std::string& rel, const std::string& content = "x") {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return p;
  }
  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
};
