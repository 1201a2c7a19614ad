/*
 * Runs the messenger inside the test process and talks to it as a pipe client. Packages must be
 * installed before a RunningMessenger is made, because the main dialog scans the folders once at
 * start-up. For a dialog request, exchange blocks until the dialog is answered, so a test calls it
 * on another thread while wait_for_dialog looks for the window.
 */
#include "messenger_fixture.h"

#include <chrono>

namespace msgrtest {

std::string package_text(const std::string& name, const std::vector<std::vector<std::string>>& hues) {
  std::string text = "[K72B] TAG0001 " + name + " 1 2 3 100\n";
  // Four blocks are written even when hues has fewer lists; the others end in a count of 0.
  for (size_t r = 0; r < 4; ++r) {
    text += "ON_YOUR_MARK zedu.dll rovu.dat 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ";
    const std::vector<std::string> none;
    const auto& list = r < hues.size() ? hues[r] : none;
    text += std::to_string(list.size());
    for (const auto& h : list) text += " " + h + " " + h + ".icc";
    text += "\n";
  }
  return text;
}

void install_package(const k72test::TempRoot& root, char series, const std::string& name,
                     const std::vector<std::vector<std::string>>& hues) {
  std::string dir = std::string("C/Program Files/Vorn/K-72") + series + " Color Package/" + name;
  root.write_file(dir + "/color.ini", package_text(name, hues));
}

std::string exchange(const std::string& request) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  // The pipe has a single instance, recreated after each request, so another client may take it
  // between the wait and the open; then both are tried again.
  for (int i = 0; i < 500 && pipe == INVALID_HANDLE_VALUE; ++i) {
    if (WaitNamedPipeW(MSGR_PIPE_NAME, 1000))
      pipe = CreateFileW(MSGR_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (pipe == INVALID_HANDLE_VALUE) return "<no pipe>";
  DWORD mode = PIPE_READMODE_MESSAGE, done = 0;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  std::string reply;
  if (WriteFile(pipe, request.data(), DWORD(request.size()), &done, nullptr)) {
    char buf[192] = {};
    // PipeThread sends the terminator too, and strnlen drops it.
    if (ReadFile(pipe, buf, sizeof(buf), &done, nullptr) || GetLastError() == ERROR_MORE_DATA)
      reply.assign(buf, strnlen(buf, done));
  }
  CloseHandle(pipe);
  return reply;
}

RunningMessenger::RunningMessenger() {
  thread_ = std::thread([this] { rc_ = messenger_main(); });
  for (int i = 0; i < 500 && !WaitNamedPipeW(MSGR_PIPE_NAME, 100); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

RunningMessenger::~RunningMessenger() { end(); }

void RunningMessenger::end() {
  // A second call finds the thread joined, so the destructor may follow an explicit end().
  if (!thread_.joinable()) return;
  exchange("end");
  thread_.join();
}

HWND wait_for_dialog() {
  for (int i = 0; i < 500; ++i) {
    if (HWND h = k72::ui::find_window(kCaption)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

std::vector<std::u16string> items(HWND dlg, int id) { return k72::ui::view(GetDlgItem(dlg, id)).items; }

}  // namespace msgrtest
