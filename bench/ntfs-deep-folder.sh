#!/usr/bin/env bash
# The inspector's listing of an NTFS folder 59 levels down (`vexatour-inspect dir
# C:\D01\D02\...\D59`: every level loaded on both sides on the way, as opening the folders
# one by one in the panes does) against ntfs-3g's `ntfsls -a` listing the same folder by its
# path (which looks each level up on the way too).
#
# The tree: D01 in the root, each level holding the next one and 8 files, the deepest 20
# files; made by mkntfs and the tests' populate helper (libntfs-3g) on a disk that sfdisk
# laid out (the partition at 1 MiB, type 7), with a copy of the bare partition for ntfsls.
#
# Paired runs on a warm page cache. The goal: a time of at most 1.0 x ntfsls's.
#
#   bash bench/ntfs-deep-folder.sh [path/to/vexatour-inspect] [levels, 59]
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"
bench_init ntfs-deep-folder "${1:-}"
LEVELS=${2:-59}
RUNS=${RUNS:-41}
need ntfsls

deep_tree() { # levels
  local levels=$1 path="" i k
  for ((i = 1; i <= levels; i++)); do
    path+=$(printf '/D%02d' "$i")
    printf 'D\t%s\t1199145600\n' "$path"
    for ((k = 1; k <= (i == levels ? 20 : 8); k++)); do
      printf 'F\t%s/file%02d.txt\t%d\t1199145600\n' "$path" "$k" $((k * 100))
    done
  done >manifest
  # A volume of 16 GiB (sparse), so that its bitmap is of a size a real one has.
  ntfs_disk $((16 << 21)) manifest bare
}

bench_image "ntfs-deep-$LEVELS" deep_tree "$LEVELS"
use_image
folder=$(for ((i = 1; i <= LEVELS; i++)); do printf '/D%02d' "$i"; done)
echo "  entries: inspector $("$INSPECT" dir "C:${folder//\//\\}" | grep -c '^PairFlags='),"\
  "ntfsls $(ntfsls -a -p "$folder" "$PART" | wc -l)"
pair_run "NTFS folder $LEVELS levels deep: dir / ntfsls -a" \
  "$(cmdline "$INSPECT" dir "C:${folder//\//\\}")" "$(cmdline ntfsls -a -p "$folder" "$PART")" \
  --warmup 5 --goal 'wall<=1.0'
bench_done
