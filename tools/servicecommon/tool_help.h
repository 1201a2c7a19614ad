// The --help answer of the service tools: started with "--help" (or "-h")
// a tool prints its line and ends; with any other argument it says how it
// is used. Without arguments it runs its dialog.
#pragma once

// Returns -1 when the program should run its dialog, else the exit code.
int tool_command_line(int argc, char** argv, const char* name, const char* help);
