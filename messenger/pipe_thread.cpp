// The pipe thread: one instance of the messenger pipe, one request at a
// time, each answered through the file-out dialog.
#include <cstring>

#include "k72msgr.h"

DWORD WINAPI PipeThread(LPVOID) {
  for (;;) {
    HANDLE pipe = CreateNamedPipeW(MSGR_PIPE_NAME, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                   1, MSGR_PIPE_BUFFER, MSGR_PIPE_BUFFER, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      WCHAR text[64];
      wsprintfW(text, u"Error: CreateNamedPipe():GLE:%d", static_cast<int>(GetLastError()));
      MessageBoxW(nullptr, text, u"K72MSGR", MB_OK);
      return 1;
    }
    BOOL connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    // One byte more than the pipe's buffer stays NUL, so the text always
    // ends inside the buffer; a longer request fails the read.
    char request[MSGR_PIPE_BUFFER + 1];
    std::memset(request, 0, sizeof(request));
    DWORD got = 0;
    if (!connected || !ReadFile(pipe, request, MSGR_PIPE_BUFFER, &got, nullptr)) {
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      continue;
    }
    if (got == 3 && std::memcmp(request, "end", 3) == 0) {
      // The instance goes first: the program may end as soon as the main
      // dialog has the command, and its pipe must not outlive it.
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      if (g_hMainDlg) PostMessageW(g_hMainDlg, WM_COMMAND, 2, 0);
      return 0;
    }
    parse_fileout_request(request, got, &g_state);
    restore_blanks(g_state.printer);
    DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_DLGFILEOUT), g_hMainDlg, FileoutDlgProc, 0);

    char reply[MSGR_PIPE_BUFFER];
    int n = format_fileout_reply(&g_state, reply, sizeof(reply));
    DWORD written = 0;
    WriteFile(pipe, reply, static_cast<DWORD>(n + 1), &written, nullptr);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
  }
}
