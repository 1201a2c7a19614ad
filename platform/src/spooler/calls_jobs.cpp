// Documents and jobs: spooling data, reading the printer's replies, job
// records and job controls.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "client.h"
#include "k72/errors.h"
#include "k72/paths.h"
#include "pack.h"

using namespace k72::spool;

namespace {

std::u16string wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Takes milliseconds since the start of 1970, UTC. 1500 gives 1 second and 500 milliseconds:
// Thursday, 1 January 1970, 00:00:01.500.
SYSTEMTIME utc_time(uint64_t ms) {
  time_t secs = static_cast<time_t>(ms / 1000);
  tm t{};
  gmtime_r(&secs, &t);
  SYSTEMTIME st{};
  // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
  // from 1. Both count weekdays from Sunday as 0.
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms % 1000);
  return st;
}

BOOL pack_jobs(DWORD level, const std::vector<JobRec>& list, LPBYTE buf, DWORD cb, LPDWORD needed,
               LPDWORD returned) {
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  BOOL ok = pack_records<JOB_INFO_1W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
    const auto& j = list[i];
    r.JobId = j.id;
    r.pPrinterName = p.str(j.printer);
    r.pMachineName = p.str(j.machine);
    r.pUserName = p.str(j.user);
    r.pDocument = p.str(j.document);
    r.pDatatype = p.str(j.datatype);
    // A job without a status text gets a null pointer, which callers can tell from a text that is
    // present but empty.
    r.pStatus = j.status_text ? p.str(*j.status_text) : nullptr;
    r.Status = j.status;
    r.Priority = j.priority;
    r.Position = j.position;
    r.TotalPages = j.total_pages;
    r.PagesPrinted = j.pages_printed;
    r.Submitted = utc_time(j.submitted_ms);
  }, returned);
  return ok;
}

// Serves the calls whose request has no fields beyond its code; the handle says which printer is
// meant.
BOOL simple(HANDLE h, Op op) { return finish(call(h, request(op))); }

}  // namespace

extern "C" {

// Returns the number from the service's reply, or 0 on failure with the last error set.
DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return 0;
  }
  if (!pDocInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* info = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  // The caller opens its output file with its own rights and hands the
  // open file to the service, which never opens paths for a client.
  int out_fd = -1;
  // Stays unset when no output file is named, so the service can tell that case from a named one.
  std::optional<std::u16string> output;
  if (info->pOutputFile && *info->pOutputFile) {
    uint32_t error = 0;
    auto path = k72::to_host_path(std::u16string_view(info->pOutputFile), &error);
    if (!path) {
      // If the conversion fails without giving a reason, the name itself is blamed, so the last
      // error is not left at 0.
      SetLastError(error ? error : ERROR_INVALID_NAME);
      return 0;
    }
    // O_CLOEXEC keeps the open file out of programs this process may start. The umask still
    // narrows the 0666.
    out_fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out_fd < 0) {
      // Must come straight after open, before another call can change errno.
      k72::set_last_error_from_errno();
      return 0;
    }
    output = path->u16string();
  }
  Writer w = request(Op::kStartDoc);
  w.str(wide(info->pDocName)).opt(output).opt(info->pDatatype);
  Reply reply = call(hPrinter, w, out_fd);
  // This side's copy is closed whatever the reply was, and before the early return below, so a
  // refused document doesn't leak the descriptor.
  if (out_fd >= 0) ::close(out_fd);
  if (!finish(reply)) return 0;
  Reader r = reply.fields();
  return r.u32();
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) { return simple(hPrinter, Op::kStartPage); }
BOOL WINAPI EndPagePrinter(HANDLE hPrinter) { return simple(hPrinter, Op::kEndPage); }
BOOL WINAPI EndDocPrinter(HANDLE hPrinter) { return simple(hPrinter, Op::kEndDoc); }
BOOL WINAPI AbortPrinter(HANDLE hPrinter) { return simple(hPrinter, Op::kAbort); }

// Data takes one of two ways: a handle with a channel writes straight to it, and other handles
// send the data to the service in pieces.
BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  // A null buffer is accepted only with a count of 0.
  if (!pcWritten || (!pBuf && cbBuf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcWritten = 0;
  const auto* p = static_cast<const uint8_t*>(pBuf);
  if (ClientHandle* h = find_handle(hPrinter); h && h->channel) {
    uint32_t done = 0;
    bool ok = h->channel->write(p, cbBuf, &done);
    *pcWritten = done;
    if (!ok) SetLastError(ERROR_CANCELLED);
    return ok ? TRUE : FALSE;
  }
  DWORD done = 0;
  // The test is at the end so that a write of 0 bytes still sends one request and gets the
  // service's answer. A buffer of two and a half chunks makes three requests: two full ones and a
  // half.
  do {
    DWORD n = std::min<DWORD>(cbBuf - done, kMaxWriteChunk);
    Writer w = request(Op::kWrite);
    // No offset is added to a null pointer; with one, n is 0 and the span is empty.
    w.blob(std::span<const uint8_t>(p ? p + done : nullptr, n));
    Reply reply = call(hPrinter, w);
    if (!finish(reply)) return FALSE;
    Reader r = reply.fields();
    DWORD written = r.u32();
    // The running total is stored after each piece, so if a later one fails the caller still
    // learns how much was taken.
    done += written;
    *pcWritten = done;
    // A short write ends the loop but not in an error: the call returns TRUE, and *pcWritten shows
    // that less was taken than asked.
    if (written < n) break;
  } while (done < cbBuf);
  return TRUE;
}

BOOL WINAPI ReadPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead) {
  if (!pNoBytesRead || (!pBuf && cbBuf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pNoBytesRead = 0;
  if (ClientHandle* h = find_handle(hPrinter); h && h->channel) {
    uint32_t got = 0;
    bool ok = h->channel->read(static_cast<uint8_t*>(pBuf), cbBuf, &got);
    *pNoBytesRead = got;
    if (!ok) SetLastError(ERROR_NOT_SUPPORTED);
    return ok ? TRUE : FALSE;
  }
  Writer w = request(Op::kRead);
  // One request is made per call and its size is capped, so a larger buffer may be filled only in
  // part. Callers must go by *pNoBytesRead.
  w.u32(std::min<DWORD>(cbBuf, kMaxWriteChunk));
  Reply reply = call(hPrinter, w);
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  std::vector<uint8_t> data = r.blob();
  // The copy is bounded by the caller's buffer here, whatever length the reply has.
  if (data.size() > cbBuf) data.resize(cbBuf);
  // With no data the copy is skipped, as pBuf may be null then.
  if (!data.empty()) std::memcpy(pBuf, data.data(), data.size());
  *pNoBytesRead = static_cast<DWORD>(data.size());
  return TRUE;
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // pack_jobs tests the level too; testing it here saves a request that could not be used.
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  Writer w = request(Op::kGetJob);
  w.u32(JobId);
  Reply reply = call(hPrinter, w);
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  std::vector<JobRec> one(1);
  get(r, one[0]);
  return pack_jobs(Level, one, pJob, cbBuf, pcbNeeded, nullptr);
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  // Level 0 carries just a command, level 1 a record as well.
  if (Level > 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // A job record reaches only the job a driver is rendering on this handle
  // (its status and text); elsewhere records are not changed, only commands act.
  if (Level == 1 && pJob) {
    ClientHandle* h = find_handle(hPrinter);
    if (h && h->channel) {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(pJob);
      h->channel->report_status(JobId, info->Status,
                                info->pStatus ? std::u16string_view(info->pStatus) : std::u16string_view());
      // Without a command the work is done once the channel has the status. With one, the code
      // goes on and sends it to the service too.
      if (Command == 0) return TRUE;
    }
  }
  Writer w = request(Op::kSetJob);
  w.u32(JobId).u32(Command);
  return finish(call(hPrinter, w));
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  Writer w = request(Op::kEnumJobs);
  // The range is passed on as given, and the reply is packed whole; choosing the jobs is left to
  // the service.
  w.u32(FirstJob).u32(NoJobs);
  Reply reply = call(hPrinter, w);
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  return pack_jobs(Level, get_list<JobRec>(r), pJob, cbBuf, pcbNeeded, pcReturned);
}

}  // extern "C"
