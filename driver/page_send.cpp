// SendPageTrailer: one rendered page from its settings to its image data,
// then the copies (page_copies.cpp) and the ending. In order:
//  - the settings of the page and of its queue (read_page_settings); a queue
//    that prints directly is refused;
//  - unless the page goes into a file: the printer is waited for until it is
//    ready, then its ribbon and head rank are read (check_printer_ready);
//  - serial number and firmware (check_firmware);
//  - the page buffers, the file-out options asked of the user, the page
//    placed into buffer A;
//  - the colour package and the operation memo record (load_package_and_memo);
//  - colour balance and the setdata files (send_setdata);
//  - colour pipeline, separation and conversion data (process_planes);
//  - the image size, the printer's acceptance and the plane blocks;
//  - the copies, then the ending: the autoloader told, buffers and handles
//    freed, the result logged.
// A step that ends the page returns its result; PT_CONTINUE goes on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "autoloader_link.h"
#include "k72/kept_memory.h"
#include "settings_store.h"
#include "settings_readers.h"
#include "oplog.h"
#include "page_image.h"
#include "parallel.h"
#include "messenger_client.h"
#include "page_transmission.h"
#include "path_append.h"
#include "printer_queries.h"
#include "setdata.h"
#include "trace.h"
#include "user_message.h"
#include "von.h"
#include "win/winuser.h"

namespace {

// Image size announced before the planes: 2040 x 2048, big-endian.
constexpr char kImageSizeCommand[] = PC_IMAGE_SIZE;
constexpr BYTE kImageSize[4] = {0x07, 0xF8, 0x08, 0x00};

void lock_data() { EngAcquireSemaphore(PrinterDataSemaphore); }
void unlock_data() { EngReleaseSemaphore(PrinterDataSemaphore); }

// The printer information and every setting of the page.
DWORD read_page_settings(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  DWORD needed = 0;
  GetPrinterW(p->hPrinter, 2, nullptr, 0, &needed);
  if (needed == 0) return PT_NO_PRINTER;
  job->pInfoBuffer = static_cast<LPBYTE>(LocalAlloc(LPTR, needed));
  if (!job->pInfoBuffer) return PT_NO_MEMORY;
  if (!GetPrinterW(p->hPrinter, 2, job->pInfoBuffer, needed, &needed)) return PT_NO_PRINTER;
  job->pInfo = reinterpret_cast<PRINTER_INFO_2W*>(job->pInfoBuffer);
  job->printerName = job->pInfo->pPrinterName ? job->pInfo->pPrinterName : u"";
  LPCWSTR port = job->pInfo->pPortName ? job->pInfo->pPortName : u"";
  p->f_portUSB = (port[0] == u'U' && port[1] == u'S' && port[2] == u'B') ? 1 : 0;

  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(job->printerName), &job->hPrinter2, &defaults)) {
    job->hPrinter2 = nullptr;
    log_line_d(0, K72_LOG_TAG, u"SendPageTrailer: OpenPrinter failed, GLE=", static_cast<int>(GetLastError()));
    return PT_NO_PRINTER;
  }
  HANDLE h = job->hPrinter2;
  job->noMessage = getNotAutoLoadTrayAndDiskChangeMessage(h);
  DWORD fileOut = get_printer_dword(h, SV_FILE_OUT, 0);
  DWORD copies = p->PlotDM.dm.dmCopies > 0 ? static_cast<DWORD>(p->PlotDM.dm.dmCopies) : 0;
  SetPrinterDataExW(h, K72_PRINTER_DATA_KEY, SV_NCOPIES, REG_DWORD, reinterpret_cast<LPBYTE>(&copies), sizeof(copies));
  p->IccIntent = get_printer_dword(h, SV_ICM_INTENT, 0);
  p->IccHue = get_printer_dword(h, SV_ICC_HUE, 0);
  if (!get_printer_package_name(h, p->colorPack)) {
    WCHAR chosen[16] = {};
    if (CI_ChoosePackage(nullptr, chosen) == CI_CHOICE_DEFAULT) p->IccHue = 0;
    lstrcpynW(p->colorPack, chosen, 16);
  }
  job->disableFileout = get_printer_dword(h, SV_DISABLE_FILEOUT, 0);
  job->noTransfer = get_printer_dword(h, SV_NO_TRANSFER_COMMAND, 0);
  DWORD ribbonKind = get_printer_dword(h, SV_RIBBON_KIND, 0);
  DWORD fwver = get_printer_dword(h, SV_FWVER, 0);
  DWORD fwvsn = get_printer_dword(h, SV_FWVSN, 0);
  DWORD fwvhr = get_printer_dword(h, SV_FWVHR, 0);
  job->testPattern = Get_GainGamma(h);
  job->v0RemoveDisk = static_cast<DWORD>(read_switch_file(SW_V0_REMOVE_DISK));
  job->testMode = read_registry_dword(K72_REGKEY, SV_72TMODE, 0);
  delete_old_log();

  job->fileOut = fileOut ? 1 : 0;
  p->FileOut = job->fileOut;
  // The autoloader takes the tray only when the tray is not already handled
  // silently and the page goes to a printer.
  job->robotics = read_switch_file(SW_RQ30_ENABLE) != 0 && !job->fileOut && !job->noMessage ? 1 : 0;
  job->copies = job->fileOut ? 1 : copies;
  if (job->fileOut) {
    job->ribbon = ribbonKind;
    p->fwver = fwver;  // remembered from the last printed job; forced to 5207 below
    p->sn = fwvsn;
    job->headRank = fwvhr;
  }
  return PT_CONTINUE;
}

// Waits until the printer is ready and finds the ribbon.
DWORD check_printer_ready(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  BYTE st[STATUS_WORD_SIZE];
  DWORD waited = 0;
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    WORD code = static_cast<WORD>(status_code(st));
    if (status_is_busy_at_job_start(code)) {
      if (waited >= PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
      Sleep(PT_BUSY_WAIT_MS);
      waited += PT_BUSY_WAIT_MS;
      continue;
    }
    if (classify_status_code(code) == STATUS_PRINTER_ERROR) {
      page_message(job, MSG_PRINTER_ERROR, MB_OK, code);
      return PT_OK;
    }
    break;
  }
  BYTE consumables[CONSUMABLES_REPLY_SIZE];
  ConsumablesInfo info;
  if (!ReadConsumables(p, consumables) || !parse_consumables_reply(consumables, sizeof(consumables), &info))
    return job_cancelled(job) ? PT_CANCELLED : PT_NO_PRINTER;
  job->ribbon = static_cast<DWORD>(GetRibbonType(info.ribbonType, info.ribbonKind));
  job->ribbonRemain = static_cast<BYTE>(info.ribbonLeft);
  job->filmRemain = static_cast<BYTE>(info.filmLeft);
  // A ribbon the system does not know has no colour settings: refused as
  // the wrong ribbon, like a missing one.
  if (job->ribbon == RIBBON_NONE || job->ribbon == RIBBON_UNKNOWN) {
    page_message(job, MSG_WRONG_RIBBON, MB_OK, 0);
    return PT_WRONG_RIBBON;
  }
  BYTE head[HEAD_DATA_REPLY_SIZE];
  if (!get_printer_data(p, head_data_command(job->ribbon == RIBBON_PHOTO), PRINTER_COMMAND_LENGTH, head,
                        sizeof(head))) {
    if (job_cancelled(job)) return PT_CANCELLED;
    page_message(job, MSG_PRINTER_LOST, MB_OK, 0);
    return PT_WRONG_RIBBON;
  }
  job->headRank = head[HEAD_RANK_OFFSET];
  return PT_CONTINUE;
}

// Serial number and firmware.
DWORD check_firmware(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  if (!job->fileOut && p->f_portUSB) {
    BYTE buffer[SERIAL_BUFFER_SIZE];
    p->sn = get_printer_sn(p, buffer);
    if (p->sn == 0) {
      if (job_cancelled(job)) return PT_CANCELLED;
      page_message(job, MSG_PRINTER_LOST, MB_OK, 0);
      return PT_NO_PRINTER;
    }
  }
  if (job->fileOut) {
    p->fwver = FW_MIN_SUPPORTED;
  } else {
    BYTE version[VERSION_REPLY_SIZE];
    VersionInfo info;
    if (!get_printer_data(p, PC_READ_VERSION, PRINTER_COMMAND_LENGTH, version, sizeof(version)) ||
        !parse_version_reply(version, sizeof(version), &info)) {
      if (job_cancelled(job)) return PT_CANCELLED;
      page_message(job, MSG_PRINTER_LOST, MB_OK, 0);
      return PT_NO_PRINTER;
    }
    p->fwver = static_cast<DWORD>(info.firmware);
  }
  if (p->fwver == 0) {
    page_message(job, MSG_NO_COLOR_ADJUST, MB_OK, 0);
    return PT_OK;
  }
  if (p->fwver < FW_MIN_SUPPORTED) {
    page_message(job, MSG_FIRMWARE_TOO_OLD, MB_OK, 0);
    return PT_OK;
  }
  return PT_CONTINUE;
}

// Colour package and operation memo record.
DWORD load_package_and_memo(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  if (p->colorPack[0] == 0) {
    page_message(job, MSG_NO_COLOR_PACKAGE, MB_OK, 0);
    return PT_NO_PRINTER;
  }
  job->pCI = GetCIofPPDEV(p);
  if (!job->pCI) {
    page_message(job, MSG_COLORINI_ERROR, MB_OK, 0);
    return PT_NO_PRINTER;
  }
  BYTE rovuId = opmemo_rovu_id(job->pCI, static_cast<int>(job->ribbon));
  int record = GetSectorNumber(rovuId, static_cast<int>(job->ribbon));
  opmemo defaults;
  getOpmemoDefault(&defaults, job->pCI, static_cast<int>(job->ribbon));
  if (!job->fileOut && p->f_portUSB) {
    char command[8];
    std::snprintf(command, sizeof(command), "F200%03d", record);
    if (!get_printer_data(p, command, 7, reinterpret_cast<LPBYTE>(&job->memo), OPMEMO_SIZE)) {
      if (job_cancelled(job)) return PT_CANCELLED;
      page_message(job, MSG_PRINTER_ERROR, MB_OK, static_cast<DWORD>(record));
      return PT_NO_PRINTER;
    }
  } else {
    job->memo = defaults;
  }
  if (!CheckOpmemoProperOrNot(&job->memo)) {
    if (!opmemo_is_blank(&job->memo)) {
      page_message(job, MSG_NO_COLOR_ADJUST, MB_OK, 0);
      return PT_NO_PRINTER;
    }
    job->memo = defaults;
  }
  return PT_CONTINUE;
}

// Colour balance and the setdata files.
DWORD send_setdata(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  if (job->testPattern) {
    p->AdjustCyan = p->AdjustMagenta = p->AdjustYellow = p->AdjustBlack = SD_ADJUST;
  } else {
    lock_data();
    p->AdjustCyan = get_printer_dword(job->hPrinter2, SV_ADJUST_CYAN, SD_ADJUST);
    p->AdjustMagenta = get_printer_dword(job->hPrinter2, SV_ADJUST_MAGENTA, SD_ADJUST);
    p->AdjustYellow = get_printer_dword(job->hPrinter2, SV_ADJUST_YELLOW, SD_ADJUST);
    p->AdjustBlack = get_printer_dword(job->hPrinter2, SV_ADJUST_BLACK, SD_ADJUST);
    unlock_data();
  }
  if (job->fileOut || read_registry_dword(K72_REGKEY, SV_NOT_SEND_SETDATA, 0) != 0) return PT_CONTINUE;
  lock_data();
  DWORD speed = get_trspeed(job->hPrinter2, static_cast<int>(job->ribbon), p->fwver);
  unlock_data();
  // The package's setdata files: <base><package>\Setdata\<package>...
  WCHAR dir[MAX_PATH] = {};
  LPCWSTR base = p->fwver < FW_GENERATION_C ? colorDirK72B : colorDirK72C;
  if (!path_append(dir, base) || !path_append(dir, p->colorPack) || !path_append(dir, u"\\Setdata\\") ||
      !path_append(dir, p->colorPack)) {
    page_message(job, MSG_NO_COLOR_ADJUST, MB_OK, 0);
    return PT_NO_PRINTER;
  }
  if (!SuperSuperSetdata(p, dir, job->ribbon, speed)) {
    if (job_cancelled(job)) return PT_CANCELLED;
    page_message(job, MSG_NO_COLOR_ADJUST, MB_OK, 0);
    return PT_NO_PRINTER;
  }
  return PT_CONTINUE;
}

// Colour pipeline, separation and conversion data, up to the planes. In
// file-out mode with more than one imaging thread, the image size and the
// plane blocks are sent meanwhile (nothing is awaited between them there):
// each plane goes into the print file while the next ones are processed;
// *sent is then send_image_data's result, else -1 (nothing sent).
DWORD process_planes(PAGE_JOB* job, PlaneSet* planes, DWORD* planeSize, int* sent) {
  PPDEV p = job->pPDev;
  lock_data();
  if (!SPT2_SetupGammaTblAndROVU(p, job->ribbon, p->IccHue, job->printerName, reinterpret_cast<BYTE*>(&job->memo),
                                 job->pCI, job->testPattern, job->pBufferA, job->pBufferB)) {
    unlock_data();
    page_message(job, MSG_PROFILE_FAILED, MB_OK, 0);
    return PT_PROFILE_FAILED;
  }
  job->strongBlack = job->ribbon == RIBBON_PHOTO ? get_strong_black(job->hPrinter2) : 1;
  int kind;
  const BYTE* input;
  LPBYTE planeBuffer;
  if (job->ribbon == RIBBON_MONO) {
    kind = SEPARATE_MONO, input = job->pBufferA, planeBuffer = job->pBufferB;
  } else if (p->IccIntent == ICM_NONE || job->testPattern) {
    kind = SEPARATE_DIRECT, input = job->pBufferA, planeBuffer = job->pBufferB;
  } else {
    kind = SEPARATE_PROFILE, input = job->pBufferB, planeBuffer = job->pBufferA;
  }
  init_plane_set(planes, planeBuffer);
  *planeSize = get_image_data(kind, p, input, planes, job->ribbon, kind == SEPARATE_MONO ? 0 : job->strongBlack,
                              kind == SEPARATE_PROFILE ? 0 : job->testPattern, job->pCI->mono_gamma, job->pCI->rbn);
  BYTE rovuId = ROVU_ID_NONE;
  int filtered = -1;
  *sent = -1;
  if (*planeSize && job->fileOut && rovu::thread_setting() > 1) {
    rovu::Progress processed;
    rovu::run_parts(2, [&](int part, int parts) {
      if (part == 0) {
        filtered =
            rovu_filter(planes, job->ribbon, &rovuId, p, job->pCI, job->headRank, parts > 1 ? &processed : nullptr);
        return;
      }
      rovu::wait_for(processed, 1);
      if (processed.done.load(std::memory_order_acquire) >= kPlanesFailed) return;
      send_command(job, kImageSizeCommand, kImageSize, sizeof(kImageSize));
      *sent = send_image_data(p, planes, *planeSize, job->ribbon, job->strongBlack, job->testPattern, &processed);
    });
  } else if (*planeSize) {
    filtered = rovu_filter(planes, job->ribbon, &rovuId, p, job->pCI, job->headRank);
  }
  release_rovu_library(p);
  unlock_data();
  if (filtered != 1) {
    page_message(job, MSG_DATA_FORMAT, MB_OK, 0);
    return PT_OK;
  }
  job->rovuId = rovuId;
  return PT_CONTINUE;
}

// After the image size: the printer takes the planes once byte 2 of its
// status word is 0.
DWORD wait_image_accepted(PAGE_JOB* job) {
  BYTE st[STATUS_WORD_SIZE];
  for (DWORD waited = 0;; waited += PT_BUSY_WAIT_MS) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (status_accepts_image(static_cast<WORD>(status_code(st)))) return PT_CONTINUE;
    if (status_error(st)) {
      page_message(job, MSG_PRINTER_ERROR, MB_OK, status_code(st));
      return PT_OK;
    }
    if (waited >= PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    Sleep(PT_BUSY_WAIT_MS);
  }
}

// Tells the autoloader that the job ends; unless it answers that every disc
// is off the tray, the tray is closed and watched until it is empty (at most
// a few seconds). Then the result goes to the autoloader.
void end_with_autoloader(PAGE_JOB* job, DWORD result) {
  LONG answer = AL_ANSWER_END_OK;
  R_InformPrinterStatus(job->printerName, &answer, 0, AL_JOB_END, 0);
  if (answer != AL_ANSWER_END_OK) {
    BYTE st[STATUS_WORD_SIZE];
    send_command(job, PC_TRAY_IN, nullptr, 0);
    bool read = read_status(job, st) == PT_CONTINUE;
    Sleep(PT_FINAL_TRAY_CLOSE_MS);
    for (int i = 0; read && i < 4; ++i) {
      if (i > 0) Sleep(PT_BUSY_WAIT_MS);
      read = read_status(job, st) == PT_CONTINUE && disc_present(st);
    }
  }
  R_InformPrinterStatus(job->printerName, nullptr, static_cast<LONG>(result), AL_JOB_RESULT, 0);
}

// The page buffers are kept memory of the platform (k72/kept_memory.h): the
// next page, of this job or of the next, takes them back faulted in.
void free_page_buffers(PAGE_JOB* job) {
  k72::kept::give(job->pBufferA, PAGE_BUFFER_SIZE);
  k72::kept::give(job->pBufferB, PAGE_BUFFER_SIZE);
  job->pBufferA = job->pBufferB = nullptr;
}

}  // namespace

DWORD send_page_image(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  lock_data();
  DWORD r = read_page_settings(job);
  unlock_data();
  if (r != PT_CONTINUE) return r;

  if (!job->fileOut && (job->pInfo->Attributes & PRINTER_ATTRIBUTE_DIRECT)) {
    page_message(job, MSG_NOT_SPOOLED, MB_OK, 0);
    return PT_NO_PRINTER;
  }
  if (!job->fileOut && (r = check_printer_ready(job)) != PT_CONTINUE) return r;
  if ((r = check_firmware(job)) != PT_CONTINUE) return r;

  // Neither buffer is cleared: every byte of them that is read later is
  // written first (the raster of A is white around the page, placed below;
  // the planes are cleared by the separation; the CMYK raster is written
  // whole by the conversion).
  job->pBufferA = static_cast<LPBYTE>(k72::kept::take(PAGE_BUFFER_SIZE));
  job->pBufferB = static_cast<LPBYTE>(k72::kept::take(PAGE_BUFFER_SIZE));
  if (!job->pBufferA || !job->pBufferB) {
    page_message(job, MSG_NO_MEMORY, MB_OK, 0);
    return PT_NO_MEMORY;
  }
  if (job_cancelled(job)) return PT_CANCELLED;
  // File-out options: the user of the console session confirms or changes
  // them in the messenger's dialog; the answer replaces the page's values.
  // The printer type is locked to the generation of the firmware number.
  if (job->fileOut && !job->disableFileout) {
    DWORD ribbon = job->ribbon, transfer = job->testMode ? 9 : job->noTransfer, never = 0;
    DWORD type = p->fwver < FW_GENERATION_C ? 8 : 9, hue = p->IccHue;
    if (!VON_OpenFILEOUToption(p, &ribbon, &transfer, &never, &type, 0, p->colorPack, &hue, job->printerName)) {
      if (job_cancelled(job)) return PT_CANCELLED;  // while the driver waited for the messenger
      page_message(job, MSG_MESSENGER_FAILED, MB_OK, 0);
      return PT_MESSENGER_FAILED;
    }
    job->ribbon = ribbon;
    job->noTransfer = transfer;
    job->disableFileout = never;
    p->IccHue = hue;
  }
  // The colour settings exist for ribbon codes 0..3 only; a stored or
  // answered code beyond them is refused like an unknown ribbon.
  if (job->fileOut && job->ribbon > RIBBON_COLOR_P) {
    page_message(job, MSG_WRONG_RIBBON, MB_OK, 0);
    return PT_WRONG_RIBBON;
  }
  copy_page_to_raster(p, job->pBufferA);

  if ((r = load_package_and_memo(job)) != PT_CONTINUE) return r;
  if ((r = send_setdata(job)) != PT_CONTINUE) return r;
  PlaneSet planes;
  DWORD planeSize = 0;
  int sent = -1;
  if ((r = process_planes(job, &planes, &planeSize, &sent)) != PT_CONTINUE) return r;

  if (sent < 0) {
    send_command(job, kImageSizeCommand, kImageSize, sizeof(kImageSize));
    if (!job->fileOut && (r = wait_image_accepted(job)) != PT_CONTINUE) return r;
    if (job_cancelled(job)) return PT_CANCELLED;
    sent = send_image_data(p, &planes, planeSize, job->ribbon, job->strongBlack, job->testPattern);
  } else if (job_cancelled(job)) {
    return PT_CANCELLED;
  }
  if (!sent) return PT_NO_PRINTER;
  if (job_cancelled(job)) return PT_CANCELLED;
  free_page_buffers(job);
  if (job_cancelled(job)) return PT_CANCELLED;
  return PT_CONTINUE;
}

BOOL SendPageTrailer(PPDEV pPDev) {
  if (pPDev->PlotDM.dm.dmCopies == 0) return TRUE;
  pPDev->LastLogStatus = 0;
  pPDev->FailMsg = 0;
  pPDev->FailCode = 0;
  PAGE_JOB job{};
  job.pPDev = pPDev;
  job.ribbonRemain = job.filmRemain = 255;
  job.printerName = u"";
  DWORD result = send_page_image(&job);
  if (result == PT_CONTINUE) result = print_copies(&job);
  if (result == PT_CONTINUE) result = PT_OK;

  // The ending.
  Sleep(PT_BEFORE_ENDING_MS);
  if (job.robotics) end_with_autoloader(&job, result);
  free_page_buffers(&job);
  release_rovu_library(pPDev);
  if (job.pInfoBuffer) LocalFree(job.pInfoBuffer);
  lock_data();
  if (job.hPrinter2) ClosePrinter(job.hPrinter2);
  unlock_data();
  log_line_d(pPDev->sn, K72_LOG_TAG, u"SendPageTrailer: result ", static_cast<int>(result));
  if (result != PT_CANCELLED) report_page_failure(&job);
  if (result == PT_OK) return TRUE;
  SetLastError(result == PT_CANCELLED ? ERROR_CANCELLED : ERROR_INTERNAL_ERROR);
  return FALSE;
}
