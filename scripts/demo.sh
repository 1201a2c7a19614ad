#!/usr/bin/env bash
# The demonstration: a private platform root with the spooler, a K-72 queue
# and the sample colour package. Usage: scripts/demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin=$build/bin
export K72_ROOT=$build/demo-root
export K72_BUILD_DIR=$build
printer="Vorn K-72B(1xx)"

rm -rf "$K72_ROOT"
step() { printf '\n== %s\n' "$*"; }

step "platform root $K72_ROOT"
"$bin/k72ctl" init

step "spooler"
"$bin/k72ctl" spooler start
trap '"$bin/k72ctl" spooler stop >/dev/null 2>&1 || true' EXIT
"$bin/k72ctl" spooler status

step "printer \"$printer\" on USB001"
mkdir -p "$K72_ROOT/ports"
"$bin/k72ctl" port add USB001 --file "$K72_ROOT/ports/USB001.out"
"$bin/k72ctl" printer add "$printer" --port USB001
"$bin/k72ctl" printer list

step "printer settings of \"$printer\" (seeded with their defaults)"
"$bin/k72ctl" settings "$printer" --seed

step "printer data of \"$printer\""
"$bin/k72ctl" printer data "$printer"

step "colour packages"
if "$bin/k72ctl" colorpack --help >/dev/null 2>&1; then
  "$bin/k72ctl" colorpack install
fi
pkgdir=$("$bin/k72ctl" path 'C:\Program Files\Vorn\K-72B Color Package')
found=0
for ini in "$pkgdir"/*/color.ini; do
  [ -f "$ini" ] || continue
  found=1
  echo "-- $(basename "$(dirname "$ini")")"
  "$bin/k72ctl" colorini "$ini"
done
[ $found -eq 1 ] || echo "no colour package installed in $pkgdir"

step "stopping the spooler"
"$bin/k72ctl" spooler stop
trap - EXIT
echo "done; the platform root stays in $K72_ROOT"
