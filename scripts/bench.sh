#!/usr/bin/env bash
# Benchmark figures of the image-processing library on one 2040 x 2048 page.
# Usage: scripts/bench.sh BUILD_DIR [--callgrind] [google-benchmark flags]
#   --callgrind  also count instructions of each operation with callgrind
#                (valgrind) instead of only timing them
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
bench=$build/bin/k72-imaging-bench
package=$build/share/colourpack/20070417B00
[ -x "$bench" ] || { echo "bench.sh: $bench is not built" >&2; exit 1; }

callgrind=0
args=()
for a in "$@"; do
  if [ "$a" = "--callgrind" ]; then callgrind=1; else args+=("$a"); fi
done

"$bench" --package "$package" "${args[@]}"

[ $callgrind -eq 1 ] || exit 0
command -v valgrind >/dev/null || { echo "bench.sh: valgrind is not installed" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Instructions executed, from callgrind's summary line.
count() {  # count OUTFILE
  awk '/^summary:/ {print $2}' "$1"
}

echo
echo "Instructions (callgrind, one run each, one thread per stage):"
for op in lcms getprofile stage1 method1 method2; do
  K72_IMAGING_THREADS=1 valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/$op.out" \
    "$bench" --package "$package" --once "$op" >/dev/null 2>"$tmp/$op.log" ||
    { echo "  $op failed:"; cat "$tmp/$op.log"; exit 1; }
  printf '  %-12s %15s\n' "$op" "$(count "$tmp/$op.out")"
done
# tificc is counted whole: reading and writing the TIFF files included.
"$bench" --package "$package" --write-tiff "$tmp/page.tif"
valgrind --tool=callgrind --callgrind-out-file="$tmp/tificc.out" \
  tificc -t0 '-i*sRGB' "-o$package/default_cmyk.icc" "$tmp/page.tif" "$tmp/page-cmyk.tif" >/dev/null 2>&1
printf '  %-12s %15s\n' tificc "$(count "$tmp/tificc.out")"
