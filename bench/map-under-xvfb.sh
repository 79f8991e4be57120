#!/usr/bin/env bash
# Times the progress map of a backup of a 65,000-cluster FAT16 partition on the real main
# window under a virtual X display (bench_map), and prints the figures.
#
#   bash bench/map-under-xvfb.sh [path/to/bench_map] [runs]
set -euo pipefail
BENCH=$(realpath "${1:-./bench/bench_map}")
[[ -x $BENCH ]] || { echo "map-under-xvfb: no bench_map at $BENCH" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "map-under-xvfb: xvfb-run is needed" >&2; exit 1; }
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" "$BENCH" "${2:-5}"
