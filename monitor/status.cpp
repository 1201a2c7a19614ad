// The port's status thread and its status bits. The thread reads nothing in
// the background: it hands the port back (DoneWriting), drops its events
// and ends; the printer is read only when the spooler asks.
#include "vorn_dralo_mn.h"

#include <sys/resource.h>
#include <unistd.h>

void SetPortStatus(PINIPORT pIniPort, DWORD bits) {
  EnterMonSem();
  pIniPort->status |= bits;
  LeaveMonSem();
}

void ClearPortStatus(PINIPORT pIniPort, DWORD bits) {
  EnterMonSem();
  pIniPort->status &= ~bits;
  LeaveMonSem();
}

DWORD GetPortStatus(PINIPORT pIniPort) {
  EnterMonSem();
  DWORD status = pIniPort->status;
  LeaveMonSem();
  return status;
}

static void close_thread_events(PINIPORT pIniPort) {
  EnterMonSem();
  if (pIniPort->WakeUp != nullptr) CloseHandle(pIniPort->WakeUp);
  if (pIniPort->DoneReading != nullptr) CloseHandle(pIniPort->DoneReading);
  pIniPort->WakeUp = nullptr;
  pIniPort->DoneReading = nullptr;
  pIniPort->status &= ~PP_THREADRUNNING;
  LeaveMonSem();
}

static DWORD WINAPI ReadThread(LPVOID pParam) {
  auto* pIniPort = static_cast<PINIPORT>(pParam);
  // Lowest priority: the nice value of this thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
  SetEvent(pIniPort->DoneWriting);
  close_thread_events(pIniPort);
  return 0;
}

// Takes the port (DoneWriting), creates the thread's events and starts it.
// On failure the events are closed and the port handed back.
BOOL CreateStatusThread(PINIPORT pIniPort) {
  WaitForSingleObject(pIniPort->DoneWriting, INFINITE);
  HANDLE wakeUp = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE doneReading = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EnterMonSem();
  pIniPort->WakeUp = wakeUp;
  pIniPort->DoneReading = doneReading;
  pIniPort->status |= PP_THREADRUNNING;
  LeaveMonSem();

  HANDLE hThread = nullptr;
  if (wakeUp != nullptr && doneReading != nullptr) {
    DWORD threadId = 0;
    hThread = CreateThread(nullptr, STATUS_THREAD_STACK, ReadThread, pIniPort, 0, &threadId);
  }
  if (hThread == nullptr) {
    close_thread_events(pIniPort);
    SetEvent(pIniPort->DoneWriting);
    return FALSE;
  }
  CloseHandle(hThread);
  return TRUE;
}

// Waits in steps until the status thread has dropped its events, so that
// the port record can be freed under it.
void WaitForStatusThread(PINIPORT pIniPort) {
  while (GetPortStatus(pIniPort) & PP_THREADRUNNING) Sleep(THREAD_CLEAR_POLL_MS);
}
