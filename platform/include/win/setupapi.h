// Setup API: INF files, the driver store and the device manager.
#pragma once

#include "win/windef.h"
#include "win/winerror.h"

#ifndef K72_GUID_DEFINED
#define K72_GUID_DEFINED
// The 16 bytes carry no padding: 4 + 2 + 2 + 8. Data1 to Data3 are integers, while Data4 is plain
// bytes in text order, so the groups "901F-00C04FB951ED" become 0x90, 0x1F, 0x00, 0xC0 and so on.
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- INF files -----------------------------------------------------------

typedef PVOID HINF;

// Marks one line of an open INF. The find calls fill it and the field calls read it; callers treat
// the members as opaque and drop it once SetupCloseInfFile has run.
typedef struct _INFCONTEXT {
  PVOID Inf;
  PVOID CurrentInf;
  UINT Section;
  UINT Line;
} INFCONTEXT, *PINFCONTEXT;

#define INF_STYLE_NONE 0x00000000
#define INF_STYLE_OLDNT 0x00000001
#define INF_STYLE_WIN4 0x00000002

// Errors of the Setup API (customer bit and facility as on the desktop).
#define ERROR_EXPECTED_SECTION_NAME 0xE0000000L
// The leading 0xE sets the two severity bits and the customer bit, which keeps these codes apart
// from plain ones such as 1784. Compare them as DWORD: where long has 64 bits the constants are
// positive, and a 32-bit LONG holding the same bits is negative and never matches.
#define ERROR_BAD_SECTION_NAME_LINE 0xE0000001L
#define ERROR_SECTION_NAME_TOO_LONG 0xE0000002L
#define ERROR_GENERAL_SYNTAX 0xE0000003L
#define ERROR_WRONG_INF_STYLE 0xE0000100L
#define ERROR_SECTION_NOT_FOUND 0xE0000101L
#define ERROR_LINE_NOT_FOUND 0xE0000102L
#define ERROR_NO_ASSOCIATED_CLASS 0xE0000200L
#define ERROR_INVALID_CLASS_INSTALLER 0xE000020DL
#define ERROR_NO_SUCH_DEVINST 0xE000020BL
#define ERROR_INVALID_REG_PROPERTY 0xE0000209L
// An answer from a class installer that asks for the default handling, not a real failure.
#define ERROR_DI_DO_DEFAULT 0xE000020EL
#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif

// Failure is INVALID_HANDLE_VALUE, not NULL, so a NULL test misses it. ErrorLine serves syntax
// errors.
HINF WINAPI SetupOpenInfFileW(PCWSTR FileName, PCWSTR InfClass, DWORD InfStyle, UINT* ErrorLine);
HINF WINAPI SetupOpenInfFileA(PCSTR FileName, PCSTR InfClass, DWORD InfStyle, UINT* ErrorLine);
void WINAPI SetupCloseInfFile(HINF InfHandle);
// A NULL Key takes the first line of the section, whatever its key.
BOOL WINAPI SetupFindFirstLineW(HINF InfHandle, PCWSTR Section, PCWSTR Key, PINFCONTEXT Context);
BOOL WINAPI SetupFindFirstLineA(HINF InfHandle, PCSTR Section, PCSTR Key, PINFCONTEXT Context);
// ContextIn and ContextOut may be the same variable, which gives the usual loop: find the first
// line, then step until FALSE.
BOOL WINAPI SetupFindNextLine(PINFCONTEXT ContextIn, PINFCONTEXT ContextOut);
BOOL WINAPI SetupFindNextMatchLineW(PINFCONTEXT ContextIn, PCWSTR Key, PINFCONTEXT ContextOut);
// Signed because -1 reports failure, while 0 is a section without lines.
LONG WINAPI SetupGetLineCountW(HINF InfHandle, PCWSTR Section);
// The key is not counted: "a = x,y" has 2 fields, read with indexes 1 and 2.
DWORD WINAPI SetupGetFieldCount(PINFCONTEXT Context);
// Field 0 is the line's key (empty for a line without one).
BOOL WINAPI SetupGetStringFieldW(PINFCONTEXT Context, DWORD FieldIndex, PWSTR ReturnBuffer, DWORD ReturnBufferSize,
                                 PDWORD RequiredSize);
// ReturnBufferSize and RequiredSize count characters including the terminator, so "abc" needs 4.
BOOL WINAPI SetupGetStringFieldA(PINFCONTEXT Context, DWORD FieldIndex, PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                 PDWORD RequiredSize);
BOOL WINAPI SetupGetIntField(PINFCONTEXT Context, DWORD FieldIndex, INT* IntegerValue);

// ---- the driver store ------------------------------------------------------

#define SPOST_NONE 0
#define SPOST_PATH 1
#define SPOST_URL 2

#define SP_COPY_DELETESOURCE 0x0000001
#define SP_COPY_REPLACEONLY 0x0000002
#define SP_COPY_NOOVERWRITE 0x0000008
#define SP_COPY_OEMINF_CATALOG_ONLY 0x0040000

// Stages the package of an INF: the INF and the files its SourceDisksFiles
// section names go to {System}\DriverStore\FileRepository\<name>_<hash>,
// and the INF to {Windows}\Inf as "oemN.inf" with its ".PNF" twin. A
// package staged before answers its existing oemN name.
BOOL WINAPI SetupCopyOEMInfW(PCWSTR SourceInfFileName, PCWSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                             DWORD CopyStyle, PWSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                             PDWORD RequiredSize, PWSTR* DestinationInfFileNameComponent);
// DestinationInfFileNameComponent points into the caller's DestinationInfFileName buffer and lives
// only as long as that buffer.
BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                             DWORD CopyStyle, PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                             PDWORD RequiredSize, PSTR* DestinationInfFileNameComponent);

// ---- devices -----------------------------------------------------------------

typedef PVOID HDEVINFO;

// The caller sets cbSize to the structure's size before passing it in. With 8-byte pointers that
// is 4 + 16 + 4 + 8 = 32.
typedef struct _SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

typedef struct _SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
} SP_DEVICE_INTERFACE_DATA, *PSP_DEVICE_INTERFACE_DATA;

// DevicePath is the start of a longer string, so callers allocate more than the structure. The
// path begins at byte 4; with 2-byte characters, 10 of them need 4 + 2 * 11 = 26 bytes. cbSize
// stays the size of the fixed structure, not of the allocation.
typedef struct _SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
} SP_DEVICE_INTERFACE_DETAIL_DATA_W, *PSP_DEVICE_INTERFACE_DETAIL_DATA_W;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
// With this bit ClassGuid names an interface class; without it, a setup class.
#define DIGCF_DEVICEINTERFACE 0x00000010

#define SPINT_ACTIVE 0x00000001
#define SPINT_DEFAULT 0x00000002
#define SPINT_REMOVED 0x00000004

// Property codes are plain numbers, not bits, so each call asks for one.
#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_SERVICE 0x00000004
#define SPDRP_CLASS 0x00000007
#define SPDRP_CLASSGUID 0x00000008
#define SPDRP_DRIVER 0x00000009
#define SPDRP_MFG 0x0000000B
#define SPDRP_FRIENDLYNAME 0x0000000C
#define SPDRP_LOCATION_INFORMATION 0x0000000D
#define SPDRP_PHYSICAL_DEVICE_OBJECT_NAME 0x0000000E
#define SPDRP_UPPERFILTERS 0x00000011
#define SPDRP_LOWERFILTERS 0x00000012

typedef UINT DI_FUNCTION;
#define DIF_SELECTDEVICE 0x00000001
#define DIF_INSTALLDEVICE 0x00000002
#define DIF_REMOVE 0x00000005

// The cast through LONG_PTR sets every bit of the pointer. SetupDiGetClassDevsW reports failure
// with this value, not NULL.
#define INVALID_HANDLE_VALUE_DEVINFO ((HDEVINFO)(LONG_PTR)-1)

// The caller owns the returned set and releases it with SetupDiDestroyDeviceInfoList.
HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags);
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
// MemberIndex starts at 0 and grows by one per call until FALSE with ERROR_NO_MORE_ITEMS.
BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
// Sizes here are in bytes, unlike the character counts of SetupDiGetDeviceInstanceIdW.
BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize);
BOOL WINAPI SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        PWSTR DeviceInstanceId, DWORD DeviceInstanceIdSize, PDWORD RequiredSize);
// A NULL DeviceInfoData walks the interfaces of the whole set; otherwise only that device's.
BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
// Usually called twice: first with no buffer to learn RequiredSize in bytes, then with a buffer of
// that size whose cbSize is set.
BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData);
// DIF_REMOVE takes the device instance (and its interfaces) out of the
// device manager; other functions are not offered.
BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The USB device interface class {A5DCBF10-6530-11D2-901F-00C04FB951ED}.
inline constexpr GUID GUID_DEVINTERFACE_USB_DEVICE = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
// The printer setup class {4D36E979-E325-11CE-BFC1-08002BE10318}.
inline constexpr GUID GUID_DEVCLASS_PRINTER = {
    0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// The USB setup class {36FC9E60-C465-11CF-8056-444553540000}.
inline constexpr GUID GUID_DEVCLASS_USB = {
    0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
#endif
