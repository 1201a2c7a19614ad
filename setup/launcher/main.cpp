// k72_launcher [--screenshot PNG]: the start window of the installation
// medium, run in the medium's folder.
#include "k72_launcher.h"

int main(int argc, char** argv) { return launcher_main(std::vector<std::string>(argv, argv + argc)); }
