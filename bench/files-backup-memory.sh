#!/usr/bin/env bash
# The peak memory and the time of a files backup (`vexatour-inspect files-backup`, the whole
# walk of C: on both sides) over large trees, measured by /usr/bin/time -v:
#
#   - FAT32: a tree of FOLDERS folders of a thousand files each, every name a long one
#     ("Document number 0000001 of the tree.txt"), built at run time by mkfs.fat and
#     make-fat32-tree.py (the directory slots and the FAT written directly, the files' clusters
#     left sparse): 1,000,000 files by default, and a quarter and a half of it to show the
#     time grows linearly with the files.
#   - NTFS: a tree of folders of 500 files with the same long names (and DOS names given, so
#     that none has to be searched for) made by mkntfs and the tests' populate helper
#     (libntfs-3g, a minute or more a million files: NTFS_FILES is 100,000 by default); the
#     peak is shown whole and per file.
#
# The images are sparse and removed at the end. Each measure is the median of RUNS runs from a
# warm page cache.
#
#   bash bench/files-backup-memory.sh [path/to/vexatour-inspect] [FOLDERS] [NTFS_FILES] [RUNS]
set -euo pipefail

INSPECT=$(realpath "${1:-./vexatour-inspect}")
FOLDERS=${2:-1000}
NTFS_FILES=${3:-100000}
RUNS=${4:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
[[ -x $INSPECT ]] || { echo "files-backup-memory: no inspector at $INSPECT" >&2; exit 1; }
export PATH="$PATH:/usr/sbin:/sbin" TZ=UTC
for t in /usr/bin/time mkfs.fat sfdisk python3 mkntfs gcc; do
  command -v "$t" >/dev/null || { echo "files-backup-memory: $t is needed" >&2; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# measure <label> <image> <files>: the median peak (MiB and MB) and wall time of RUNS runs.
measure() {
  local label=$1 img=$2 files=$3
  cat "$img" >/dev/null 2>&1 || true
  : >runs.txt
  for _ in $(seq 1 "$RUNS"); do
    VEXATOUR_DRIVES=$img /usr/bin/time -f '%M %e' -o one.txt "$INSPECT" files-backup >out.txt
    cat one.txt >>runs.txt
  done
  local counts
  counts=$(sed -n 2p out.txt)
  python3 - "$label" "$files" "$counts" <<'PY'
import statistics, sys
label, files, counts = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rows = [l.split() for l in open("runs.txt") if l.strip()]
kb = statistics.median(int(r[0]) for r in rows)
secs = statistics.median(float(r[1]) for r in rows)
print(f"{label}: {counts}")
print(f"  peak {kb / 1024:8.1f} MiB = {kb * 1024 / 1e6:8.1f} MB, {kb * 1024 / files:6.1f} bytes a file;"
      f" time {secs:6.2f} s, {secs / files * 1e6:6.2f} us a file")
PY
}

# ---- FAT32: 4 KiB clusters, the partition at 1 MiB of an MBR disk (type 0x0C).
fat32() { # folders
  local folders=$1 mib
  mib=$(( folders * 4 + 300 ))  # a cluster a file, the folders' slots, the FATs
  rm -f fat32.img
  truncate -s "${mib}M" fat32.img
  echo '2048,,c' | sfdisk -q fat32.img
  mkfs.fat -F 32 -s 8 -h 2048 --invariant -i 0BE4C432 --offset 2048 fat32.img \
    $(( (mib * 2048 - 2048) / 2 )) >/dev/null
  python3 "$HERE/make-fat32-tree.py" fat32.img $(( 2048 * 512 )) "$folders" 1000
}
for part in 4 2 1; do
  folders=$(( FOLDERS / part ))
  fat32 "$folders"
  measure "FAT32, $folders folders of 1,000 files" fat32.img $(( folders * 1000 ))
done
rm -f fat32.img

# ---- NTFS: folders of 500 files under the root, at sector 63 of an MBR disk (type 7).
gcc -O1 -DMAX_ENTRIES=$(( NTFS_FILES + NTFS_FILES / 500 + 16 )) -o populate \
  "$HERE/../tests/fixtures/ntfs-populate.c" $(pkg-config --cflags --libs libntfs-3g)
python3 - "$NTFS_FILES" >ntfs.manifest <<'PY'
import sys
files = int(sys.argv[1])
for d in range(1, (files + 499) // 500 + 1):
    print(f"D\t/Folder {d:04d} of the tree\t946683000\tFOLD{d:04d}")
    for i in range(1, 501):
        n = (d - 1) * 500 + i
        if n > files:
            break
        print(f"F\t/Folder {d:04d} of the tree/Document number {n:07d} of the tree.txt"
              f"\t{n % 900 + 1}\t946683000\tD{n:07d}.TXT")
PY
ntfs_sectors=$(( (NTFS_FILES * 8 + 64 * 1024) * 1024 / 512 / 63 * 63 ))
truncate -s $(( ntfs_sectors * 512 )) ntfs.part
mkntfs -F -f -q -p 63 -H 255 -S 63 ntfs.part >/dev/null 2>&1
faketime '2020-01-01 00:00:00' ./populate -s 1234ABCD ntfs.part ntfs.manifest >/dev/null
truncate -s $(( (63 + ntfs_sectors) * 512 )) ntfs.img
echo "63,$ntfs_sectors,7" | sfdisk -q ntfs.img >/dev/null
dd if=ntfs.part of=ntfs.img bs=512 seek=63 conv=notrunc,sparse status=none
rm ntfs.part
measure "NTFS, $NTFS_FILES files in folders of 500" ntfs.img "$NTFS_FILES"
