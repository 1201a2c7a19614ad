// A private platform root with a spooler service and one queue of the
// driver on a file port, for tests of the common code against the spooler.
// Derived fixtures call SetUp first (and stop on a fatal failure) and
// TearDown last.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common_test_support.h"
#include "k72/spooler.h"
#include "k72test/spooler_process.h"
#include "win/winspool.h"

namespace commontest {

class SpoolerQueue : public TempRoot {
 protected:
  explicit SpoolerQueue(std::u16string queue) : queue_(std::move(queue)) {}
  void SetUp() override {
    TempRoot::SetUp();
    spooler_.emplace(root_->path());
    std::string error;
    ASSERT_TRUE(spooler_->start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({"FILE1", "file", (root_->path() / "out.prn").string()}), 0u);
    PRINTER_INFO_2W info{};
    std::u16string name = queue_, port = u"FILE1", driver = u"Vorn K-72B(1xx)";
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr) << GetLastError();
    ClosePrinter(added);
  }
  void TearDown() override {
    spooler_.reset();
    TempRoot::TearDown();
  }

  std::u16string queue_;
  std::optional<k72test::SpoolerProcess> spooler_;
};

}  // namespace commontest
