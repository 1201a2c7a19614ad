// ArmModeTool: switches the driver's robotics option for the whole machine
// through the switch file "EnableRobotics" in the log directory.
#pragma once

#include "win/windows.h"

#define IDD_ARMMODE 102
#define IDD_ARMMODE_ABOUT 100
#define IDC_ARM_OFF 1000
#define IDC_ARM_ON 1001
#define IDC_ARM_TITLE 1004
#define IDC_ARM_MESSAGE 1005
#define IDM_ARM_ABOUT 16

#define IDS_ARM_ABOUT_MENU 101
// English texts; the Japanese twin of each follows it in the table of
// armmode_text_id.
#define IDS_ARM_TITLE_ON 104
#define IDS_ARM_MESSAGE_ON 105
#define IDS_ARM_RESULT_OFF 106
#define IDS_ARM_RESULT_ON 107
#define IDS_ARM_TITLE_TO_OFF 109
#define IDS_ARM_MESSAGE_TO_OFF 110
#define IDS_ARM_TITLE_TO_ON 111
#define IDS_ARM_MESSAGE_TO_ON 112
#define IDS_ARM_TITLE_OFF 113
#define IDS_ARM_MESSAGE_OFF 114

#define ARMMODE_CAPTION u"ArmMode Tool 3.0"
#define ARMMODE_RESULT_CAPTION u"Information - K-72 Driver Configure Program"
#define ARMMODE_SWITCH_NAME u"EnableRobotics"
// Bytes of the switch file that are read.
#define ARMMODE_SWITCH_READ_BYTES 14

// The string id of an English text in the interface language (its Japanese
// twin when the language is Japanese).
UINT armmode_text_id(UINT englishId, int japanese);

// The stored state: 1 when the switch file in the common application data
// folder's Vorn\K-72 exists, can be read and begins with a non-zero number.
int read_robotics_switch();
// The file Apply writes: below %ALLUSERSPROFILE%, in Application Data\Vorn\K-72
// before Windows 6 and in Vorn\K-72 from 6 on. 0 when it does not fit.
int robotics_switch_write_path(LPWSTR path, DWORD cch);
// Writes "1" or "0" (no line end); a file that cannot be created is left
// alone without a word. Returns 1 when the text was written.
int write_robotics_switch(int on);

INT_PTR CALLBACK ArmModeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the dialog; returns the program's exit code.
int armmode_main();
