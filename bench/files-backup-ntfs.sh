#!/usr/bin/env bash
# The files backup (`vexatour-inspect files-backup`, the walk of C:'s MFT on both sides)
# against The Sleuth Kit's `fls -r -p` listing the same tree, on NTFS trees of 10,000,
# 100,000 and 1,000,000 files: folders of 500 files under the root, each name a long one
# ("Document number 0000001 of the tree.txt") with its DOS name given (D0000001.TXT), files of
# 1 to 900 bytes (their data in the record, or for the larger ones in an extension record
# that an attribute list names), made by mkntfs and the tests' populate helper (libntfs-3g;
# the million takes a minute, once: the images are kept) on a disk that sfdisk laid out (the
# partition at 1 MiB, type 7).
#
# For each tree: ours, the peer and their ratio in wall time, processor time and peak memory,
# from paired runs on a warm page cache; then the growth of the peak memory with the files
# (the log-log slope), ours and the peer's. The goals: at 1,000,000 files a peak of at most
# twice fls's and at most 70 MiB, the time ratio no worse than NTFS_TIME_GOAL (the ratio
# measured before the walk's memory was worked on), and a growth exponent of at most 1.0,
# over the whole range and from each size to the next.
#
#   bash bench/files-backup-ntfs.sh [path/to/vexatour-inspect] [largest tree, 1000000]
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"
bench_init files-backup-ntfs "${1:-}"
LARGEST=${2:-1000000}
RUNS=${RUNS:-5}
need fls

ntfs_tree() { # files
  python3 - "$1" >manifest <<'PY'
import sys
files = int(sys.argv[1])
for d in range(1, (files + 499) // 500 + 1):
    print(f"D\t/Folder {d:04d} of the tree\t946683000\tFOLD{d:04d}")
    for n in range((d - 1) * 500 + 1, min(d * 500, files) + 1):
        print(f"F\t/Folder {d:04d} of the tree/Document number {n:07d} of the tree.txt"
              f"\t{n % 900 + 1}\t946683000\tD{n:07d}.TXT")
PY
  # 8 KiB a file of room (its record, its index entries) and 64 MiB for the rest.
  ntfs_disk $((($1 * 8 + 65536) * 2)) manifest
}

fls_tree() { cmdline fls -r -p -o 2048 "$1"; }

files_backup_growth NTFS ntfs_tree fls_tree 70 "${NTFS_TIME_GOAL:-0.14}"
bench_done
