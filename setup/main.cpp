// k72_uninstall [/d] [DEBUG]: setup from the medium (as k72_setup.exe), or
// uninstall with /d (or started as k72_uninstall.exe).
#include "k72/strings.h"
#include "k72_setup.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int i = 0; i < argc; ++i) args.push_back(k72::to_utf16(argv[i]));
  return setup_main(args);
}
