// Sending the colour package's setdata files before a page.
#pragma once

#include "k72b_dr.h"

// Sends every setdata file of the ribbon's list from setdataDir (the path
// prefix "<base><package>\Setdata\<package>"; each file name follows it
// directly) with the transfer speed patched in. 1 when all were sent; 0
// when a file is missing, shorter than its entry or a write was refused
// (the files before it stay sent).
int SuperSuperSetdata(PPDEV pPDev, LPCWSTR setdataDir, DWORD ribbon, DWORD speed);

// Writes the transfer speed into a transfer file's data when the file is
// the one its ribbon takes it in ("_CNV.ptr." for ribbon code 3,
// "_CNV.cnd." otherwise). Speeds outside 1..5 count as 1.
void patch_transfer_speed(LPBYTE data, DWORD size, const char* suffix, DWORD ribbon, DWORD speed, DWORD fwver);
