#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with (see README).
# Only what is missing is installed; nothing comes from anywhere but apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  libsqlite3-dev
  liblcms2-dev liblcms2-utils libgs-common
  libcairo2-dev libfontconfig-dev fonts-dejavu-core fonts-wine
  libpng-dev libjpeg-dev libtiff-dev
  nlohmann-json3-dev
  qtbase5-dev fonts-noto-cjk fonts-nanum
  libpappl-dev libpoppler-cpp-dev cups-ipp-utils cups chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
