#!/usr/bin/env bash
# The inspector's listing of a FAT folder of FILES files (`vexatour-inspect dir C:\BIG`, the
# root and the folder loaded on both sides) against mtools' `mdir -a` listing the same folder,
# on FAT16 and on FAT32, once with 8.3 names (file1.dat ...) and once with long names
# ("00001 Document with a long name.txt"); and the root of 512 entries beside them.
#
#   - FAT16: clusters of 2 KiB, the partition at sector 63 of a disk of the legacy 255/63
#     geometry (type 6), as the old tools laid it out;
#   - FAT32: clusters of 512 bytes, the partition at 1 MiB of a disk laid out by sfdisk's
#     defaults (type 0x0C), so that the folders are long cluster chains.
#
# Made by mkfs.fat, sfdisk and mcopy. Paired runs on a warm page cache; the goal for the
# folders of 5,000: a time of at most 0.5 x mdir's, on both file systems and with both kinds
# of names. The roots have no goal.
#
#   bash bench/fat-vs-mdir.sh [path/to/vexatour-inspect] [files, 5000]
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"
bench_init fat-vs-mdir "${1:-}"
FILES=${2:-5000}
RUNS=${RUNS:-41}
need mkfs.fat
need mcopy
need mdir

fat_folders() { # files
  mkdir -p src/BIG src/LONG root
  for i in $(seq 1 "$1"); do
    echo "$i" >"src/BIG/file$i.dat"
    # Numbered in front, so that each short name (00001D~1.TXT) is found at the first try.
    echo "$i" >"src/LONG/$(printf %05d "$i") Document with a long name.txt"
  done
  for i in $(seq 1 510); do echo "$i" >"root/r$i.txt"; done
  touch -d '2003-01-09 00:05' src/BIG/* src/LONG/* src/BIG src/LONG root/*

  truncate -s $((128457 * 512)) part.img
  mkfs.fat -F 16 -R 1 -a -f 2 -h 63 -g 255/63 --invariant -i 0BE4C4F0 -s 4 part.img >/dev/null
  mbr_disk part.img fat16.img 6 63
  mcopy -s -m -i fat16.img@@63S src/BIG src/LONG root/* ::/

  truncate -s 72M fat32.img
  echo ',64MiB,c' | sfdisk -q fat32.img >/dev/null
  mkfs.fat -F 32 -s 1 -h 2048 --invariant -i 0BE4C432 --offset 2048 fat32.img $((64 * 1024)) \
    >/dev/null 2>&1
  mcopy -s -m -i fat32.img@@2048S src/BIG src/LONG root/* ::/
  rm -rf src root
}

bench_image "fat-folders-$FILES" fat_folders "$FILES"

# compare <label> <disk> <offset> <inspector path> <mdir folder> [goal option ...]
compare() {
  local label=$1 disk=$IMAGE_DIR/$2 at=$3 path=$4 folder=$5
  shift 5
  export VEXATOUR_DRIVES=$disk
  cat "$disk" >/dev/null
  echo "  entries: inspector $("$INSPECT" dir "$path" | grep -c '^PairFlags='), mdir" \
    "$(mdir -a -i "$disk@@$at" "::$folder" | grep -cE '^[^ .].{11} +(<DIR>|[0-9]+) ' || true)"
  pair_run "$label: dir / mdir -a" "$(cmdline "$INSPECT" dir "$path")" \
    "$(cmdline mdir -a -i "$disk@@$at" "::$folder")" --warmup 5 "$@"
}

compare "FAT16 folder of $FILES, 8.3 names" fat16.img 63S 'C:\BIG' /BIG --goal 'wall<=0.5'
compare "FAT16 folder of $FILES, long names" fat16.img 63S 'C:\LONG' /LONG --goal 'wall<=0.5'
compare "FAT16 root of 512" fat16.img 63S 'C:\' /
compare "FAT32 folder of $FILES, 8.3 names" fat32.img 2048S 'C:\BIG' /BIG --goal 'wall<=0.5'
compare "FAT32 folder of $FILES, long names" fat32.img 2048S 'C:\LONG' /LONG --goal 'wall<=0.5'
compare "FAT32 root of 512" fat32.img 2048S 'C:\' /
bench_done
