// Parallel port modes, switched through the port monitor's device requests.
#include "vorn_dralo_mn.h"

static BOOL port_request(PINIPORT pIniPort, DWORD code, void* in, DWORD cbIn, void* out, DWORD cbOut) {
  if (pIniPort->fn.pfnGetPrinterDataFromPort == nullptr) return FALSE;
  DWORD returned = 0;
  return pIniPort->fn.pfnGetPrinterDataFromPort(pIniPort->hPort, code, nullptr, static_cast<LPWSTR>(in), cbIn,
                                                static_cast<LPWSTR>(out), cbOut, &returned);
}

static BOOL set_modes(PINIPORT pIniPort, USHORT readMask, USHORT writeMask, PARCLASS_NEGOTIATION_MASK* result) {
  PAR_SET_INFORMATION info = {PARALLEL_INIT};
  if (!port_request(pIniPort, IOCTL_PAR_SET_INFORMATION, &info, sizeof(info), nullptr, 0)) return FALSE;
  PARCLASS_NEGOTIATION_MASK want = {readMask, writeMask};
  PARCLASS_NEGOTIATION_MASK got = {0, 0};
  if (!port_request(pIniPort, IOCTL_IEEE1284_NEGOTIATE, &want, sizeof(want), &got, sizeof(got))) return FALSE;
  if (result != nullptr) *result = got;
  return TRUE;
}

// Up to three tries, 100 ms apart (200 ms of waiting in all), to get hardware ECP both ways.
BOOL NegotiateHardwareEcp(PINIPORT pIniPort) {
  for (int attempt = 1; attempt <= ECP_TRIES; ++attempt) {
    PARCLASS_NEGOTIATION_MASK got = {0, 0};
    if (set_modes(pIniPort, ECP_ANY, ECP_ANY, &got) && got.usReadMask == ECP_HW_NOIRQ &&
        got.usWriteMask == ECP_HW_NOIRQ)
      return TRUE;
    if (attempt < ECP_TRIES) Sleep(ECP_RETRY_PAUSE_MS);
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// Back to compatibility mode after a document; the answer does not matter.
void ReturnToCompatibilityMode(PINIPORT pIniPort) {
  set_modes(pIniPort, CENTRONICS, CENTRONICS, nullptr);
}
