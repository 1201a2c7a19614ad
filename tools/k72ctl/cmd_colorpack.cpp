// k72ctl colorpack install [DIR]: installs a colour package folder.
#include <cstdio>

#include "command.h"
#include "install.h"

namespace {

int run_colorpack(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[1] != "install" || args.size() > 3)
    return k72ctl::fail("colorpack", "usage: k72ctl colorpack install [DIR]");
  const std::filesystem::path source = args.size() == 3 ? std::filesystem::path(args[2]) : colourpack::built_package_dir();
  std::string error;
  const std::filesystem::path installed = colourpack::install_package(source, error);
  if (installed.empty()) return k72ctl::fail("colorpack", error);
  std::printf("installed %s\n", installed.c_str());
  return 0;
}

}  // namespace

K72CTL_COMMAND(colorpack, "colorpack", "install a colour package into the platform root",
               "usage: k72ctl colorpack install [DIR]\n"
               "Copies the colour package folder DIR (default: the sample package of this build,\n"
               "share/colourpack/20070417B00) to <root>/C/Program Files/Vorn/K-72B Color Package/NAME\n"
               "and its Setdata folder to the K-72C Color Package folder, replacing an installed\n"
               "package of the same name.",
               run_colorpack);
