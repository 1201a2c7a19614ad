#!/usr/bin/env bash
# Screenshots of the printing preferences and printer properties in English
# and Japanese, made by k72prefs on the Qt offscreen backend against the
# printer emulator, of the messenger's file-out dialog and of the service
# tools (robotics switch, setdata tool after a compare, firmware updater in
# the middle of an update). Usage: scripts/ui-screenshots.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=${2:-docs}
bin=$build/bin
export K72_ROOT=$build/ui-shots-root
export K72_BUILD_DIR=$build
export K72_TIME_SCALE=${K72_TIME_SCALE:-0.05}
printer="Vorn K-72B(1xx)"

rm -rf "$K72_ROOT"
"$bin/k72ctl" init >/dev/null
cat >"$K72_ROOT/scenario.json" <<'JSON'
{"printer": {"firmware": "6001", "fpga": "0105", "hct": "0203", "serial": 123456,
             "ribbon": {"type": 1, "kind": 1, "remaining": 87}, "film": {"kind": 1, "remaining": 64},
             "life_count": 1532, "counters": {"index": 0, "head": [1532], "platen": [1498]}}}
JSON
"$bin/k72-emulator" --socket "$K72_ROOT/emulator.sock" --state "$K72_ROOT/emulator" \
  --scenario "$K72_ROOT/scenario.json" &
emulator=$!
trap '"$bin/k72ctl" spooler stop >/dev/null 2>&1 || true; kill $emulator 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S "$K72_ROOT/emulator.sock" ] && break; sleep 0.05; done
"$bin/k72ctl" spooler start >/dev/null
"$bin/k72ctl" port add USB001 --socket "$K72_ROOT/emulator.sock" >/dev/null
"$bin/k72ctl" printer add "$printer" --port USB001 --monitor vorn_dralo_mn >/dev/null
"$bin/k72ctl" colorpack install >/dev/null
"$bin/k72ctl" reg set 'HKEY_LOCAL_MACHINE\SOFTWARE\Vorn\K72B' DriverVersion sz 1.0.0.3 >/dev/null

mkdir -p "$out"
shots=$K72_ROOT/shots
for lang in en ja; do
  K72_UI_LANG=$lang "$bin/k72prefs" --screenshot "$shots/$lang" "$printer" >/dev/null
  K72_UI_LANG=$lang "$bin/k72prefs" --printer-properties --screenshot "$shots/$lang" "$printer" >/dev/null
  # The preferences' pages in their order (Status last), Version the
  # properties' only page.
  cp "$shots/$lang"/preferences-1-*.png "$out/ui-standard-$lang.png"
  cp "$shots/$lang"/preferences-2-*.png "$out/ui-colorbalance-$lang.png"
  cp "$shots/$lang"/preferences-3-*.png "$out/ui-coloradjust-$lang.png"
  cp "$shots/$lang"/preferences-4-*.png "$out/ui-maintenance-$lang.png"
  pages=("$shots/$lang"/preferences-*.png)
  cp "${pages[-1]}" "$out/ui-status-$lang.png"
  cp "$shots/$lang"/properties-1-*.png "$out/ui-version-$lang.png"
done
# The messenger's file-out dialog, driven over its pipe.
"$bin/k72msgr-screenshot" "$out/fileout-dialog-en.png" "$out/fileout-dialog-ja.png"
# The service tools against the same printer.
"$bin/armmode-screenshot" "$out/armmode-en.png" "$out/armmode-ja.png"
# The setdata tool's pictures come after a load and a compare through the
# printer; a run that could not save them is tried once more, and said so.
"$bin/k72setdata-screenshot" "$out/setdata-en.png" "$out/setdata-ja.png" >/dev/null ||
  { echo "k72setdata-screenshot: trying once more" >&2
    "$bin/k72setdata-screenshot" "$out/setdata-en.png" "$out/setdata-ja.png" >/dev/null; }
"$bin/k72fwupdater-screenshot" "$out/fwupdater-en.png" "$out/fwupdater-ja.png" >/dev/null
# Setup (install mode with the list, uninstall mode after the work) and the
# launcher, on a private root with a copy of the built medium.
"$build/test-bin/k72setup-screenshot" "$out" >/dev/null
ls "$out"/ui-*.png "$out"/fileout-dialog-*.png "$out"/armmode-*.png "$out"/setdata-*.png "$out"/fwupdater-*.png \
  "$out"/setup-*.png "$out"/launcher-*.png
