/*
 * Builds a private root for each test, runs the setup dialog on it and takes both down again.
 * SetUp copies the medium, prepares the root and starts the spooler; open then runs setup_run on a
 * second thread and leaves the window in dlg, which act, item, text and close_dialog use. The
 * working directory and the message box log belong to the whole process, so SetUp sets them and
 * TearDown puts the directory back.
 */
#include "setup_fixture.h"

#include <unistd.h>

#include <thread>

#include "k72/spooler.h"
#include "k72/strings.h"

namespace setuptest {

void SetupFixture::SetUp() {
  fs::path built = k72test::build_dir() / "medium";
  ASSERT_TRUE(fs::exists(built / "Drivers/k72_setup.ini")) << "build the medium target first";
  old_cwd = fs::current_path();
  medium = root.path() / "C/medium";
  fs::create_directories(medium.parent_path());
  fs::copy(built, medium, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ASSERT_EQ(k72test::run("k72ctl", "init --drivers-from-setup").status, 0);
  ASSERT_TRUE(fs::exists(host(u"C:\\Windows\\System32\\net")));
  ASSERT_TRUE(spooler.start());
  fs::current_path(medium / "Drivers");
  k72::ui::clear_message_box_log();
}

void SetupFixture::TearDown() {
  if (dlg && IsWindow(dlg)) close_dialog();
  fs::current_path(old_cwd);
  // An uninstall's "net start spooler" may still be on its way: let it come
  // up before stopping it, so that no service outlives the root.
  for (int i = 0; i < 300 && !k72::spooler::is_running(); ++i) Sleep(10);
  k72::spooler::stop_service();
}

HWND SetupFixture::open(const std::vector<std::u16string>& args, const std::u16string& own) {
  std::vector<std::u16string> argv{own};
  argv.insert(argv.end(), args.begin(), args.end());
  // The lambda copies argv and own, because the thread goes on using them after open has returned.
  running = std::async(std::launch::async, [argv, own] { return setup_run(argv, own); });
  for (int i = 0; i < 500 && !(dlg = k72::ui::find_window(kCaption)); ++i) Sleep(10);
  // The dialog is ready once its texts are set.
  for (int i = 0; dlg && i < 500 && k72::ui::text(GetDlgItem(dlg, IDCANCEL)).empty(); ++i) Sleep(10);
  return dlg;
}

void SetupFixture::act() {
  // Counting the boxes before the click keeps one left over from an earlier act from ending this
  // wait. The action button must also be enabled again, so a box shown in the middle of the work
  // does not count as its end.
  size_t before = k72::ui::message_box_log().size();
  k72::ui::click(item(IDC_ACTION));
  for (int i = 0; i < 3000; ++i) {
    if (text(IDCANCEL) == load_string(IDS_CLOSE) && k72::ui::enabled(item(IDCANCEL))) return;
    if (k72::ui::message_box_log().size() > before && k72::ui::enabled(item(IDC_ACTION))) return;
    Sleep(10);
  }
  ADD_FAILURE() << "the work did not end";
}

void SetupFixture::close_dialog() {
  k72::ui::click(item(IDCANCEL));
  if (running.valid()) running.wait_for(std::chrono::seconds(10));
  dlg = nullptr;
}

std::vector<std::u16string> SetupFixture::boxes() {
  std::vector<std::u16string> out;
  for (auto& b : k72::ui::message_box_log()) out.push_back(b.text);
  k72::ui::clear_message_box_log();
  return out;
}

std::string SetupFixture::plug_in(const fs::path& socket) {
  auto r = k72test::run("k72ctl", "device add --hardware-id 'USB\\VID_1209&PID_7B72' --socket " + k72test::quoted(socket));
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

}  // namespace setuptest
