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
need mkfs.fat
need mdir

# FILES files in folders of 1,000 on a disk of the size the tree needs.
fat32_tree() { # files
  local folders=$(($1 / 1000)) mib
  mib=$((folders * 4 + 300)) # a cluster a file, the folders' slots, the FATs
  truncate -s "${mib}M" disk.img
  echo '2048,,c' | sfdisk -q disk.img
  mkfs.fat -F 32 -s 8 -h 2048 --invariant -i 0BE4C432 --offset 2048 disk.img \
    $(((mib * 2048 - 2048) / 2)) >/dev/null
  python3 "$BENCH_DIR/make-fat32-tree.py" disk.img $((2048 * 512)) "$folders" 1000
}

mdir_tree() { cmdline mdir -/ -a -i "$1@@2048S" ::/; }

files_backup_growth FAT32 fat32_tree mdir_tree 80 "${FAT32_TIME_GOAL:-0.56}"
bench_done
