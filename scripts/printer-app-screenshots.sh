#!/usr/bin/env bash
# Screenshots of the printer application's web interface (home, printer,
# supplies, K-72 settings, jobs after a print, that job with its disc
# preview), taken with headless
# Chromium against the printer emulator in a private root.
# Usage: scripts/printer-app-screenshots.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=${2:-docs}
bin=$build/bin
export K72_ROOT=$build/app-shots-root
export K72_BUILD_DIR=$build
export K72_TIME_SCALE=${K72_TIME_SCALE:-0.02}
queue=K72
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "printer-app-screenshots: chromium is not installed" >&2; exit 1; }

rm -rf "$K72_ROOT"
"$bin/k72ctl" init >/dev/null
cat >"$K72_ROOT/scenario.json" <<'JSON'
{"printer": {"ribbon": {"type": 1, "kind": 1, "remaining": 87}, "film": {"kind": 1, "remaining": 64}}}
JSON
"$bin/k72-emulator" --socket "$K72_ROOT/emulator.sock" --state "$K72_ROOT/emulator" \
  --scenario "$K72_ROOT/scenario.json" &
emulator=$!
app=
profile=$(mktemp -d)
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  "$bin/k72ctl" spooler stop >/dev/null 2>&1 || true
  kill $emulator 2>/dev/null || true
  rm -rf "$profile"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$K72_ROOT/emulator.sock" ] && break; sleep 0.05; done
"$bin/k72ctl" spooler start >/dev/null
"$bin/k72ctl" port add USB001 --socket "$K72_ROOT/emulator.sock" >/dev/null
"$bin/k72ctl" printer add "$queue" --port USB001 --monitor vorn_dralo_mn >/dev/null
"$bin/k72ctl" colorpack install >/dev/null

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# A name of its own, so that PAPPL's control socket meets no other server.
ln -sf "$bin/k72-printer-app" "$K72_ROOT/k72pa-shots"
"$K72_ROOT/k72pa-shots" server -o server-port="$port" -o log-file="$K72_ROOT/app.log" &
app=$!
for _ in $(seq 200); do "$K72_ROOT/k72pa-shots" printers >/dev/null 2>&1 && break; sleep 0.05; done
"$K72_ROOT/k72pa-shots" autoadd
"$bin/k72-demo-label" "$K72_ROOT/label.png"
"$K72_ROOT/k72pa-shots" submit -d "$queue" "$K72_ROOT/label.png" >/dev/null
for _ in $(seq 300); do
  "$K72_ROOT/k72pa-shots" jobs -d "$queue" | grep -q completed && break
  sleep 0.1
done
sleep 2  # the supplies after the print

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
shot() {  # shot NAME PATH
  "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$profile" \
    --hide-scrollbars --window-size=1100,900 --screenshot="$out/printer-app-$1.png" \
    "http://127.0.0.1:$port$2" >/dev/null 2>&1
  [ -s "$out/printer-app-$1.png" ] || { echo "printer-app-screenshots: no picture of $2" >&2; exit 1; }
}
mkdir -p "$out"
shot home /
shot printer "/$queue"
shot supplies "/$queue/supplies"
shot settings "/$queue/k72settings"
shot jobs "/$queue/jobs"
shot job-preview "/$queue/k72job?id=1"  # the first job of the fresh root
echo "printer-app-screenshots: $out/printer-app-{home,printer,supplies,settings,jobs,job-preview}.png"
