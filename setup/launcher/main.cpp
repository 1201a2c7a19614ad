// k72_launcher [--screenshot PNG]: the start window of the installation
// medium, run in the medium's folder.
#include "k72_launcher.h"

// The font library keeps its caches to the end of the process; the leak
// checker of a sanitizer build leaves them alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) { return launcher_main(std::vector<std::string>(argv, argv + argc)); }
