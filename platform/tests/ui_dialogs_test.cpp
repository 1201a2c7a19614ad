// Template and string language choice, modal dialogs with timers, messages
// across threads, and scripted message boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "k72/clock.h"
#include "k72/modules.h"
#include "ui_fixture.h"

using namespace uitest;
using ::testing::ElementsAre;

namespace {

// A null env stands for the variable being unset; the other three fields are the texts expected
// under that setting.
struct LanguageCase {
  const char* env;
  const char16_t* caption;
  const char16_t* label;
  const char16_t* string1;
};

class Language : public ::testing::TestWithParam<LanguageCase> {
 protected:
  // The environment belongs to the whole process, so a value left behind would change the language
  // of later tests. TearDown also runs when an ASSERT leaves the test early.
  void TearDown() override { unsetenv("K72_UI_LANG"); }
};

TEST_P(Language, TemplatesAndStringsFollowTheUserInterfaceLanguage) {
  const LanguageCase& c = GetParam();
  // The null case clears the variable explicitly, so a value inherited from the calling shell
  // cannot decide the result.
  if (c.env) setenv("K72_UI_LANG", c.env, 1);
  else unsetenv("K72_UI_LANG");
  Recorder r;
  HWND dlg = open_controls_dialog(r);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(k72::ui::text(dlg), c.caption);
  // The label is one of the few controls that both the English and the Japanese template contain.
  EXPECT_EQ(k72::ui::text(GetDlgItem(dlg, kLabel)), c.label);
  DestroyWindow(dlg);

  WCHAR buf[64];
  // The return value counts UTF-16 units without the terminator: 14 for "Medium setting", 6 for
  // "メディア設定".
  EXPECT_EQ(LoadStringW(nullptr, kStringCaption, buf, 64), static_cast<int>(std::u16string(c.string1).size()));
  EXPECT_EQ(std::u16string(buf), c.string1);
  // A string without a copy in the language comes in English.
  EXPECT_GT(LoadStringW(nullptr, kStringEnglishOnly, buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"Communication error");
}

// An unset variable and "de", which has no resources here, both end in English. "ja_JP.UTF-8" must
// select the same texts as the bare "ja".
INSTANTIATE_TEST_SUITE_P(Ui, Language,
                         ::testing::Values(LanguageCase{nullptr, u"Controls", u"&Name:", u"Medium setting"},
                                           LanguageCase{"ja", u"コントロール", u"名前(&N):", u"メディア設定"},
                                           LanguageCase{"ja_JP.UTF-8", u"コントロール", u"名前(&N):", u"メディア設定"},
                                           LanguageCase{"de", u"Controls", u"&Name:", u"Medium setting"}));

TEST(UiResources, LoadStringFormsAndMissingResources) {
  const char16_t* p = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing and stores a pointer to the resource text
  // in the place the buffer argument names, which is why the address of p is passed. The text is
  // then built from pointer and length, without relying on a terminator.
  int n = LoadStringW(nullptr, kStringCaption, reinterpret_cast<LPWSTR>(&p), 0);
  ASSERT_EQ(n, 14);
  EXPECT_EQ(std::u16string(p, n), u"Medium setting");
  WCHAR small[7];
  // Seven units hold six characters and the terminator, so "Medium setting" is cut to "Medium".
  EXPECT_EQ(LoadStringW(nullptr, kStringCaption, small, 7), 6);
  EXPECT_EQ(std::u16string(small), u"Medium");
  // An unknown id returns 0 and still writes an empty string, replacing the "Medium" left from the
  // call before.
  EXPECT_EQ(LoadStringW(nullptr, 999, small, 7), 0);
  EXPECT_EQ(small[0], 0);
  char narrow[8];
  setenv("K72_UI_LANG", "ja", 1);
  // The characters take three bytes each here. Two make 6 bytes, while a third would end at byte 9
  // and pass the 8-byte buffer, which must also hold the terminator.
  EXPECT_EQ(LoadStringA(nullptr, kStringCaption, narrow, 8), 6);  // two whole characters, never half of one
  unsetenv("K72_UI_LANG");

  // recording_proc writes through its init parameter at WM_INITDIALOG, so 0 can be passed only
  // because no dialog comes into being.
  EXPECT_EQ(CreateDialogParamW(nullptr, u"NO SUCH", nullptr, recording_proc, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The modal call reports the missing template as -1, where the modeless one returns null.
  EXPECT_EQ(DialogBoxParamW(nullptr, u"NO SUCH", nullptr, recording_proc, 0), -1);
  // Another module's handle does not see the executable's resources.
  HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
  EXPECT_EQ(CreateDialogParamW(kernel, u"CONTROLS", nullptr, recording_proc, 0), nullptr);
  // Names fold case; numbered templates are found by MAKEINTRESOURCE.
  Recorder r;
  HWND d = CreateDialogParamW(nullptr, u"controls", nullptr, recording_proc, reinterpret_cast<LPARAM>(&r));
  EXPECT_NE(d, nullptr);
  DestroyWindow(d);
  d = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(200), nullptr, recording_proc, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(k72::ui::text(d), u"Count-down");
  DestroyWindow(d);
}

// A program started through a link still finds its own resources.
TEST(UiResources, ProgramStartedThroughALinkFindsItsResources) {
  // The child inherits this variable. Should this test ever be selected there, the skip keeps it
  // from starting children of its own.
  if (getenv("K72_UI_LINK_CHILD")) GTEST_SKIP() << "run as the child of the linked run";
  // The process id keeps test runs going on at the same time out of each other's directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("k72-ui-link-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path link = dir / "linked-test";
  std::filesystem::create_symlink(k72::executable_path(), link);
  // The filter names the test above, so the two must be renamed together. The child's output is
  // thrown away, which leaves its exit status as the only evidence.
  std::string cmd = "K72_UI_LINK_CHILD=1 '" + link.string() +
                    "' --gtest_filter=UiResources.LoadStringFormsAndMissingResources > /dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  // system() has waited for the child by now, so the link is no longer needed. Cleaning up before
  // the check removes the directory whatever the result.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0);
}

TEST(UiResources, ASharedObjectsTablesBelongToItsHandle) {
  HMODULE mod = LoadLibraryW(u"ui_test_module.so");
  ASSERT_NE(mod, nullptr);
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(mod, 1933, buf, 32), 7);
  // The module is already loaded when the language changes, so this shows that the language is
  // chosen at each call and not at load time.
  setenv("K72_UI_LANG", "ja", 1);
  EXPECT_EQ(LoadStringW(mod, 1933, buf, 32), 5);
  EXPECT_EQ(std::u16string(buf), u"バージョン");
  unsetenv("K72_UI_LANG");
  // Each module sees its own tables only.
  EXPECT_EQ(LoadStringW(mod, kStringCaption, buf, 32), 0);
  EXPECT_EQ(LoadStringW(nullptr, 1933, buf, 32), 0);
  Recorder r;
  HWND d = CreateDialogParamW(mod, u"VERSION_INFO", nullptr, recording_proc, reinterpret_cast<LPARAM>(&r));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(k72::ui::text(GetDlgItem(d, 1041)), u"Version 1.0.0.3");
  // The window carries the handle of the module its template came from, not that of the
  // executable.
  EXPECT_EQ(GetWindowLongPtrW(d, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(mod));
  // The dialog goes before the library, because its template and texts live in the module that
  // FreeLibrary lets go.
  DestroyWindow(d);
  EXPECT_TRUE(FreeLibrary(mod));
}

// A count-down as the messenger's file-out dialog has: a timer ticks the
// static text down once a second and the dialog ends itself at 0.
INT_PTR CALLBACK countdown_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // The init parameter is the caller's vector of ticks. It is kept in the dialog so that
      // WM_TIMER, which does not receive it, can find it again.
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      // This replaces the template's "30", so the count-down takes three ticks.
      SetDlgItemInt(dlg, kLabel, 3, FALSE);
      SetTimer(dlg, 7, 1000, nullptr);
      return TRUE;
    case WM_TIMER: {
      if (wp != 7) return TRUE;
      auto* ticks = reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtrW(dlg, DWLP_USER));
      // The control's text is the only store of the count: each tick reads it, subtracts one and
      // writes it back, giving 2, 1 and 0. The value is unsigned, so a further tick after 0 would
      // wrap around; the timer is stopped there.
      UINT left = GetDlgItemInt(dlg, kLabel, nullptr, FALSE) - 1;
      SetDlgItemInt(dlg, kLabel, left, FALSE);
      ticks->push_back(std::to_string(left));
      if (left == 0) {
        KillTimer(dlg, 7);
        // 42 differs from IDOK, so the caller can tell an end by timer from an end by button.
        EndDialog(dlg, 42);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) EndDialog(dlg, IDOK);
      return TRUE;
  }
  return FALSE;
}

TEST(UiModal, DialogEndsFromItsTimerOnThePlatformClock) {
  // At this scale the three 1000 ms periods pass in about 60 ms of real time. The scale is set
  // back before the checks, since it would also speed up later tests.
  k72::set_time_scale(0.02);
  std::vector<std::string> ticks;
  auto start = std::chrono::steady_clock::now();
  INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(200), nullptr, countdown_proc, reinterpret_cast<LPARAM>(&ticks));
  auto real = std::chrono::steady_clock::now() - start;
  k72::set_time_scale(1);
  EXPECT_EQ(r, 42);
  EXPECT_THAT(ticks, ElementsAre("2", "1", "0"));
  EXPECT_LT(real, std::chrono::seconds(2));  // three platform seconds at 1/50 scale
  EXPECT_TRUE(k72::ui::top_windows().empty());
}

// DialogBoxParamW blocks this thread until the dialog ends, so a helper thread has to find the box
// and press OK. The clock runs at normal speed here, and the click must come before the
// three-second count-down would end the dialog with 42.
TEST(UiModal, DrivenFromAnotherThreadAndOwnerDisabledMeanwhile) {
  Recorder owner_rec;
  HWND owner = open_controls_dialog(owner_rec);
  ShowWindow(owner, SW_SHOW);
  std::atomic<HWND> seen{nullptr};
  std::atomic<bool> owner_disabled{false};
  std::thread helper([&] {
    HWND box = nullptr;
    for (int i = 0; i < 2000 && !box; ++i) {
      box = k72::ui::find_window(u"Count-down");
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seen = box;
    // This must be read before the click, because the owner is enabled again once the dialog ends.
    owner_disabled = !IsWindowEnabled(owner);
    k72::ui::click(GetDlgItem(box, IDOK));
  });
  std::vector<std::string> ticks;
  // The parent passed is a push button inside the owner, yet it is the dialog around the button
  // that gets disabled.
  INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(200), GetDlgItem(owner, kPush), countdown_proc,
                              reinterpret_cast<LPARAM>(&ticks));
  helper.join();
  EXPECT_NE(seen.load(), nullptr);
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(seen.load()));
  DestroyWindow(owner);
}

// The dialog answers WM_USER with the thread it runs on and ends at
// WM_USER + 1 with the posted number.
INT_PTR CALLBACK thread_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      *reinterpret_cast<HWND*>(lp) = dlg;
      return TRUE;
    case WM_USER:
      // A dialog procedure's return value only says whether the message was handled. The answer
      // SendMessageW gives its caller has to be left in DWLP_MSGRESULT, with TRUE returned.
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, static_cast<LONG_PTR>(GetCurrentThreadId()));
      return TRUE;
    case WM_USER + 1:
      EndDialog(dlg, static_cast<INT_PTR>(wp));
      return TRUE;
  }
  return FALSE;
}

TEST(UiThreads, PostAndSendReachADialogOnAnotherThread) {
  std::atomic<HWND> dlg{nullptr};
  std::atomic<DWORD> dialog_thread{0};
  std::atomic<INT_PTR> result{0};
  std::thread t([&] {
    dialog_thread = GetCurrentThreadId();
    // thread_proc stores its handle through the init parameter, so it needs a valid address. The
    // main thread does not use this variable and finds the dialog by its title.
    HWND h = nullptr;
    result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(200), nullptr, thread_proc, reinterpret_cast<LPARAM>(&h));
  });
  while (!k72::ui::find_window(u"Count-down")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HWND h = k72::ui::find_window(u"Count-down");
  EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), dialog_thread.load());
  // The send waits for the answer, and getting the dialog thread's id shows that the procedure ran
  // there and not on the calling thread.
  EXPECT_EQ(static_cast<DWORD>(SendMessageW(h, WM_USER, 0, 0)), dialog_thread.load());
  EXPECT_TRUE(SetDlgItemTextW(h, kLabel, u"from afar"));
  EXPECT_EQ(k72::ui::text(GetDlgItem(h, kLabel)), u"from afar");
  // The number travels as wParam to EndDialog, becomes the return value of DialogBoxParamW and
  // ends up in result as 17.
  EXPECT_TRUE(PostMessageW(h, WM_USER + 1, 17, 0));
  t.join();
  EXPECT_EQ(result.load(), 17);
  // The join guarantees that the modal call has returned and its window is gone, so the same post
  // now fails.
  EXPECT_FALSE(PostMessageW(h, WM_USER + 1, 17, 0));
}

TEST(UiThreads, FindingWindowsNeverWaitsForABusyThread) {
  Recorder r;
  HWND dlg = open_controls_dialog(r);
  ShowWindow(dlg, SW_SHOW);
  // This thread now blocks without taking messages while another looks.
  auto found = std::async(std::launch::async, [] {
    return std::make_pair(k72::ui::find_window(u"Controls"), k72::ui::top_windows().size());
  });
  // Becoming ready within the limit shows that neither lookup needed this thread to handle a
  // message.
  ASSERT_EQ(found.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto [window, count] = found.get();
  EXPECT_EQ(window, dlg);
  EXPECT_EQ(count, 1u);
  DestroyWindow(dlg);
}

TEST(UiThreads, ThreadMessagesAndQuit) {
  std::atomic<DWORD> tid{0};
  // A plain vector is enough, as only the thread writes to it and the test reads it after the
  // join.
  std::vector<UINT> got;
  std::thread t([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists from here on
    // The id is published after the queue exists, so a nonzero tid tells the main thread that it
    // may post.
    tid = GetCurrentThreadId();
    while (GetMessageW(&m, nullptr, 0, 0)) {
      got.push_back(m.message);
      if (m.message == WM_APP) PostQuitMessage(3);
    }
    // GetMessageW returns 0 for WM_QUIT and ends the loop, leaving the exit code 3 from
    // PostQuitMessage in wParam.
    got.push_back(static_cast<UINT>(m.wParam));
  });
  while (!tid) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(PostThreadMessageW(tid, WM_USER + 5, 0, 0));
  EXPECT_TRUE(PostThreadMessageW(tid, WM_APP, 0, 0));
  t.join();
  EXPECT_THAT(got, ElementsAre(WM_USER + 5, WM_APP, 3u));
  EXPECT_FALSE(PostThreadMessageW(tid, WM_USER, 0, 0));
}

// Answers, log, hook and environment variable outlive a single test, so they are reset both before
// and after each one.
class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("K72_MSGBOX_ANSWERS");
    k72::ui::clear_message_box_answers();
    k72::ui::clear_message_box_log();
    k72::ui::set_message_box_hook({});
  }
  void TearDown() override { SetUp(); }
};

TEST_F(MessageBoxes, ScriptedAnswersThenHookThenDefaultButton) {
  k72::ui::push_message_box_answer(IDNO);
  k72::ui::push_message_box_answer(IDYES);  // not a button of the second box
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Medium setting", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  // IDYES is used up without effect, and MB_DEFBUTTON2 makes Cancel the default. Had it stayed
  // queued, the yes/no box below would be logged as "script" and not "default".
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", u"Medium setting", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // A hook that returns 0 gives no answer, and the box falls back to its default button.
  k72::ui::set_message_box_hook([](const k72::ui::MessageBoxRecord& r) { return r.caption == u"ERROR" ? IDRETRY : 0; });
  EXPECT_EQ(MessageBoxW(nullptr, u"No media detected.", u"ERROR", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Info", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Go on?", u"Info", MB_YESNO), IDYES);

  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].how, "script");
  EXPECT_EQ(log[0].text, u"Save?");
  EXPECT_EQ(log[1].how, "default");
  EXPECT_EQ(log[2].how, "hook");
  EXPECT_EQ(log[3].answer, IDOK);
  EXPECT_EQ(log[4].how, "default");
}

TEST_F(MessageBoxes, AnswersFromTheEnvironment) {
  // Entries may be names with or without the ID prefix, in either case, or numbers: 7 is IDNO.
  // "bogus" answers nothing, so the fourth box takes its default.
  setenv("K72_MSGBOX_ANSWERS", "IDRETRY, cancel,7,bogus", 1);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"b", u"c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "c", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"d", u"c", MB_YESNO | MB_DEFBUTTON2), IDNO);  // none left: default
  // A new value is queued again.
  setenv("K72_MSGBOX_ANSWERS", "IDYES", 1);
  // The default would be IDNO, so IDYES can only come from the new value.
  EXPECT_EQ(MessageBoxW(nullptr, u"e", u"c", MB_YESNO | MB_DEFBUTTON2), IDYES);
}

}  // namespace
