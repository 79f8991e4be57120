#!/usr/bin/env bash
# The inspector's listing of one large NTFS folder (`vexatour-inspect dir C:\WINDOWS\SYSTEM32`:
# the root, WINDOWS and SYSTEM32 loaded on both sides, as the panes show them) against
# ntfs-3g's `ntfsls -a` and The Sleuth Kit's `fls` listing the same folder.
#
# The folder is System32-like: ENTRIES entries (110,000 unless given), a hundredth of them
# folders, the files' names as such a folder has them (library names that are valid 8.3 names,
# long API-set, component and resource names with their hashed DOS names), of 1 byte to
# 64 KiB (most small), with scattered times; made by mkntfs and the tests' populate helper
# (libntfs-3g) on a disk that sfdisk laid out (the partition at 1 MiB, type 7), with a copy of
# the bare partition for ntfsls.
#
# Paired runs on a warm page cache. The goal: a peak memory of at most 4 x ntfsls's. The time
# against fls is shown beside it.
#
#   bash bench/ntfs-system32-folder.sh [path/to/vexatour-inspect] [entries]
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"
bench_init ntfs-system32-folder "${1:-}"
ENTRIES=${2:-110000}
RUNS=${RUNS:-11}
need ntfsls
need fls
need ifind

system32_folder() { # entries
  python3 - "$1" >manifest <<'PY'
import random, sys
entries = int(sys.argv[1])
rnd = random.Random(32)
words = ["core", "crt", "shell", "kernel", "user", "gdi", "net", "wmi", "dx", "print", "audio",
         "media", "secur", "crypt", "winrt", "sync", "input", "touch", "speech", "storage"]
exts = ["dll", "exe", "mui", "sys", "cpl", "tlb", "ax", "drv"]
T0 = 1199145600  # 2008-01-01
print("D\t/WINDOWS\t1199145600")
print("D\t/WINDOWS/SYSTEM32\t1199145600")
for i in range(entries):
    t = T0 + rnd.randrange(15 * 365 * 86400)
    kind = rnd.random()
    if i % 100 == 99:
        name, dos = f"Microsoft-Windows-{rnd.choice(words).title()}-Component-{i}", f"M{i:05X}~1"
        print(f"D\t/WINDOWS/SYSTEM32/{name}\t{t}\t{dos}")
        continue
    ext = rnd.choice(exts)
    if kind < 0.35:
        # A library name that is a valid 8.3 name: one Win32-and-DOS name.
        name = f"{rnd.choice(words)[:2]}{i:06d}.{ext}"
        dos = name.upper()
    elif kind < 0.75:
        a, b = rnd.randrange(3), rnd.randrange(2)
        name = f"api-ms-win-{rnd.choice(words)}-{rnd.choice(words)}-l{a + 1}-{b + 1}-{i}.{ext}"
        dos = f"A{i:05X}~1.{ext[:3].upper()}"
    else:
        name = f"{rnd.choice(words).title()}{rnd.choice(words).title()}Resources{i}.{ext}.mui"
        dos = f"{name[0].upper()}{i:05X}~1.MUI"
    # Four in ten in the record, half of 1 to 8 KiB, one in ten up to 64 KiB: the listing
    # shows the sizes, it reads no data, and the image stays small.
    k = rnd.random()
    size = (rnd.randrange(1, 700) if k < 0.4 else rnd.randrange(900, 8192) if k < 0.9 else
            rnd.randrange(8192, 65536))
    print(f"F\t/WINDOWS/SYSTEM32/{name}\t{size}\t{t}\t{dos}")
PY
  # 2 KiB a record and its index entries, the data, 64 MiB for the rest.
  local data
  data=$(awk -F'\t' '$1 == "F" { s += $3 + 4096 } END { print int(s / 1024) }' manifest)
  ntfs_disk $(((${1} * 2 + data + 65536) * 2)) manifest bare
}

bench_image "ntfs-system32-$ENTRIES" system32_folder "$ENTRIES"
use_image
inode=$(ifind -o 2048 -n /WINDOWS/SYSTEM32 "$DISK")
ours=$(cmdline "$INSPECT" dir 'C:\WINDOWS\SYSTEM32')
echo "  entries: inspector $("$INSPECT" dir 'C:\WINDOWS\SYSTEM32' | grep -c '^PairFlags='),"\
  "ntfsls $(ntfsls -a -p /WINDOWS/SYSTEM32 "$PART" | wc -l),"\
  "fls $(fls -o 2048 "$DISK" "$inode" | wc -l)"
pair_run "NTFS folder of $ENTRIES entries: dir / ntfsls -a" "$ours" \
  "$(cmdline ntfsls -a -p /WINDOWS/SYSTEM32 "$PART")" --goal 'peak<=4'
# fls takes seconds over a folder this large: fewer runs.
pair_run "NTFS folder of $ENTRIES entries: dir / fls" "$ours" \
  "$(cmdline fls -o 2048 "$DISK" "$inode")" --runs 3 --memory-runs 1
bench_done
