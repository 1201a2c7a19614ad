#!/usr/bin/env bash
# The demonstration: a private platform root with the spooler, a K-72 queue
# and the sample colour package. Usage: scripts/demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin=$build/bin
export K72_ROOT=${K72_DEMO_ROOT:-$build/demo-root}
export K72_BUILD_DIR=$build
printer="Vorn K-72B(1xx)"
# The emulated printer keeps the protocol's waits; a tenth of real time keeps
# the demonstration short.
export K72_TIME_SCALE=${K72_TIME_SCALE:-0.1}

rm -rf "$K72_ROOT"
step() { printf '\n== %s\n' "$*"; }

step "platform root $K72_ROOT"
"$bin/k72ctl" init --drivers-from-setup

step "spooler"
"$bin/k72ctl" spooler start
trap '"$bin/k72ctl" spooler stop >/dev/null 2>&1 || true' EXIT
"$bin/k72ctl" spooler status

step "printer emulator"
"$bin/k72-emulator" --socket "$K72_ROOT/emulator.sock" --state "$K72_ROOT/emulator" &
emulator=$!
trap '"$bin/k72ctl" spooler stop >/dev/null 2>&1 || true; kill $emulator 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S "$K72_ROOT/emulator.sock" ] && break; sleep 0.05; done

step "driver setup from the installation medium (build/medium): K-72B(1xx), Install"
# The setup dialog is driven by its scripted input: tick the row, Install,
# wait for the work, Close.
(cd "$build/medium/Drivers" && K72_SETUP_INPUT="check:0,1003,wait,2" ./k72_setup)
ls "$("$bin/k72ctl" path 'C:\Windows\Inf')"

step "the printer is plugged in: Plug and Play makes \"$printer\""
"$bin/k72ctl" device add --hardware-id 'USB\VID_1209&PID_7B72' --socket "$K72_ROOT/emulator.sock"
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

step "printing the example label"
"$bin/k72-demo-label" "$K72_ROOT/demo-label.png"
"$bin/k72print" --printer "$printer" "$K72_ROOT/demo-label.png"
# The emulator writes its picture beside the reply path: wait for it (30 s).
for _ in $(seq 300); do [ -s "$K72_ROOT/emulator/prints/0001.png" ] && break; sleep 0.1; done
[ -s "$K72_ROOT/emulator/prints/0001.png" ]
echo "the emulator's picture of the disc: $K72_ROOT/emulator/prints/0001.png"

step "the same page into a print file"
# The printer interface notes that the document goes to a file. Nobody is
# logged on to answer the file-out options dialog, so the job keeps the
# queue's settings, as the dialog's "do not show" box would.
"$bin/k72ctl" printer data "$printer" DisableFileout dword 1
"$bin/k72print" --printer "$printer" --output "$K72_ROOT/demo-label.prn" "$K72_ROOT/demo-label.png"
"$bin/k72ctl" printer data "$printer" DisableFileout dword 0
[ -s "$K72_ROOT/demo-label.prn" ]
ls -l "$K72_ROOT/demo-label.prn"

step "stopping the spooler"
"$bin/k72ctl" spooler stop
kill $emulator 2>/dev/null || true
wait $emulator 2>/dev/null || true
trap - EXIT
echo "done; the platform root stays in $K72_ROOT"
