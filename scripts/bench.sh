#!/usr/bin/env bash
# Benchmark figures on one 2040 x 2048 page: the image-processing library,
# the driver's whole page in file-out mode (k72-page-bench), and the print
# path end to end, k72print to the emulator (k72-print-bench).
# Usage: scripts/bench.sh BUILD_DIR [--callgrind] [--imaging | --page | --print] [google-benchmark flags]
#   --callgrind  also count instructions with callgrind (valgrind)
#   --imaging    only the image-processing library's figures
#   --page       only the page's figures
#   --print      only the end-to-end print figures
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
bench=$build/bin/k72-imaging-bench
page_bench=$build/bin/k72-page-bench
print_bench=$build/bin/k72-print-bench
package=$build/share/colourpack/20070417B00

callgrind=0
imaging=1
page=1
print=1
args=()
for a in "$@"; do
  case "$a" in
    --callgrind) callgrind=1 ;;
    --imaging) page=0; print=0 ;;
    --page) imaging=0; print=0 ;;
    --print) imaging=0; page=0 ;;
    *) args+=("$a") ;;
  esac
done
[ $imaging -eq 0 ] || [ -x "$bench" ] || { echo "bench.sh: $bench is not built" >&2; exit 1; }
[ $page -eq 0 ] || [ -x "$page_bench" ] || { echo "bench.sh: $page_bench is not built" >&2; exit 1; }
[ $print -eq 0 ] || [ -x "$print_bench" ] || { echo "bench.sh: $print_bench is not built" >&2; exit 1; }
if [ $callgrind -eq 1 ]; then
  command -v valgrind >/dev/null || { echo "bench.sh: valgrind is not installed" >&2; exit 1; }
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Instructions executed, from callgrind's summary line.
count() {  # count OUTFILE
  awk '/^summary:/ {print $2}' "$1"
}

if [ $imaging -eq 1 ]; then
  "$bench" --package "$package" "${args[@]}"
fi

if [ $imaging -eq 1 ] && [ $callgrind -eq 1 ]; then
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
fi

if [ $page -eq 1 ]; then
  echo
  "$page_bench"
fi

if [ $page -eq 1 ] && [ $callgrind -eq 1 ]; then
  echo
  echo "Instructions of one page (callgrind, the DrvSendPage of a page after the first, K72_IMAGING_THREADS=1):"
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/page.out" \
    "$page_bench" --once 1 >/dev/null 2>"$tmp/page.log" || { echo "  page failed:"; cat "$tmp/page.log"; exit 1; }
  # tificc is counted whole: reading and writing the TIFF files included.
  "$page_bench" --write-tiff "$tmp/page.tif"
  valgrind --tool=callgrind --callgrind-out-file="$tmp/tificc-n.out" \
    tificc -n -t0 '-i*sRGB' "-o$package/default_cmyk.icc" "$tmp/page.tif" "$tmp/page-cmyk.tif" >/dev/null 2>&1
  page_ir=$(count "$tmp/page.out")
  tificc_ir=$(count "$tmp/tificc-n.out")
  printf '  %-12s %15s\n' DrvSendPage "$page_ir" "tificc -n" "$tificc_ir"
  awk -v p="$page_ir" -v t="$tificc_ir" 'BEGIN {
    r = p / t
    printf "  instructions, 1 thread / tificc  %6.2f x  (target <= 0.80 x)  %s\n", r, r <= 0.8 ? "met" : "NOT MET" }'
  if command -v callgrind_annotate >/dev/null; then
    echo "  where they go (inclusive, largest first):"
    callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$tmp/page.out" 2>/dev/null |
      grep -E 'NCA2_GetProfile|ROVU_ProcessOnePlane|separate_planes|copy_page_to_raster|send_image_data|cmsDoTransform|WritePrinter|memset' |
      awk -v total="$page_ir" '{ name = $0; sub(/^ *[0-9,]+ +\([ 0-9.%]+\) +[^:]*:/, "", name); sub(/[( ].*/, "", name)
        n = $1; gsub(/,/, "", n)
        if ($1 ~ /^[0-9,]+$/ && name != "" && !seen[name]++) printf "    %15s  %5.1f %%  %s\n", $1, 100 * n / total, name }'
  fi
fi

if [ $print -eq 1 ]; then
  echo
  K72_BUILD_DIR="$build" "$print_bench"
fi
