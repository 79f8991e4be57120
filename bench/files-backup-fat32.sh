#!/usr/bin/env bash
# The files backup (`vexatour-inspect files-backup`, the whole walk of C: on both sides)
# against mtools' `mdir -/ -a` listing the same tree, on FAT32 trees of 10,000, 100,000 and
# 1,000,000 files: folders of a thousand files each, every name a long one ("Document number
# 0000001 of the tree.txt", 8.3 name D0000001.TXT), made by mkfs.fat on a disk that sfdisk
# laid out (the partition at 1 MiB, type 0x0C, clusters of 4 KiB) and filled by
# make-fat32-tree.py (the directory slots and the FATs written directly, the files' clusters
# left sparse).
#
# For each tree: ours, the peer and their ratio in wall time, processor time and peak memory,
# from paired runs on a warm page cache; then the growth of the peak memory with the files
# (the log-log slope), ours and the peer's. The goals: at 1,000,000 files a peak of at most
# twice mdir's and at most 80 MiB, the time ratio no worse than FAT32_TIME_GOAL (the ratio
# measured before the walk's memory was worked on), and a growth exponent of at most 1.0,
# over the whole range and from each size to the next.
#
#   bash bench/files-backup-fat32.sh [path/to/vexatour-inspect] [largest tree, 1000000]
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"
bench_init files-backup-fat32 "${1:-}"
LARGEST=${2:-1000000}
RUNS=${RUNS:-5}
TIME_GOAL=${FAT32_TIME_GOAL:-0.55}
need mkfs.fat
need mdir

# FOLDERS folders of 1,000 files on a disk of the size the tree needs.
fat32_tree() { # folders
  local folders=$1 mib
  mib=$((folders * 4 + 300)) # a cluster a file, the folders' slots, the FATs
  truncate -s "${mib}M" disk.img
  echo '2048,,c' | sfdisk -q disk.img
  mkfs.fat -F 32 -s 8 -h 2048 --invariant -i 0BE4C432 --offset 2048 disk.img \
    $(((mib * 2048 - 2048) / 2)) >/dev/null
  python3 "$BENCH_DIR/make-fat32-tree.py" disk.img $((2048 * 512)) "$folders" 1000
}

results=()
for files in 10000 100000 1000000; do
  ((files <= LARGEST)) || break
  bench_image "fat32-tree-$files" fat32_tree $((files / 1000))
  disk=$IMAGE_DIR/disk.img
  export VEXATOUR_DRIVES=$disk
  cat "$disk" >/dev/null
  echo "  inspector: $("$INSPECT" files-backup | sed -n 2p)"
  echo "  mdir lines: $(mdir -/ -a -i "$disk@@2048S" ::/ | wc -l)"
  goals=()
  ((files == 1000000)) && goals=(--goal peak\<=2 --goal ours_peak_mib\<=80 --goal "wall<=$TIME_GOAL")
  pair_run "FAT32 tree of $files files: files-backup / mdir -/ -a" \
    "$(cmdline "$INSPECT" files-backup)" "$(cmdline mdir -/ -a -i "$disk@@2048S" ::/)" \
    --files "$files" --json "$BENCH_OUT/fat32-$files.json" "${goals[@]}"
  results+=("$BENCH_OUT/fat32-$files.json")
done
((${#results[@]} > 1)) &&
  pairs slope --label "FAT32 files backup: growth of the peak memory" \
    --goal 'ours_slope<=1.0' --goal 'ours_steepest<=1.0' "${results[@]}"
bench_done
