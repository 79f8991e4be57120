#!/usr/bin/env bash
# Times `vexatour-inspect integrity` against dd reading the same partition, on two disks of a
# partition of 2.15 GB each, made here by the real tools and mostly in use, in fragments: a
# FAT16 partition of 32 KiB clusters (mkfs.fat, mtools) and an NTFS one of 4 KiB clusters
# (mkntfs, the populate helper over libntfs-3g). Each is filled to about 94 %, every third
# file is removed again, and more files are written into the gaps, so that the used clusters
# lie in runs of every length with free ones between them.
#
# Every byte of the disks is written data (the free clusters too): no hole reads faster than
# data would. Both commands run as whole processes from their start, with the page cache
# warm (each disk is read once before timing). The figure is the throughput ratio: the bytes
# the inspector says it read over its time, divided by the partition's bytes over dd's time
# (dd with blocks of 1 MiB, its quickest). The two take turns; the medians of the runs are used. Everything made
# here is removed at the end, also when a step fails.
#
#   bash bench/integrity-vs-dd.sh [path/to/vexatour-inspect] [runs, 21 unless given]
set -euo pipefail

INSPECT=$(realpath "${1:-./vexatour-inspect}")
RUNS=${2:-21}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[[ -x $INSPECT ]] || { echo "integrity-vs-dd: no inspector at $INSPECT" >&2; exit 1; }
export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"
unset VEXATOUR_BACKUP_DRIVES

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-integrity-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

CYL=16065
SECTORS=$((261 * CYL - 63))      # FAT16 holds at most 65,524 clusters of 32 KiB: 2.15 GB
BYTES=$((SECTORS * 512))
head -c $((64 << 20)) /dev/urandom >pattern

# A partition image of SECTORS sectors of written data.
prefill() { # image
  : >"$1"
  local left=$BYTES
  while ((left > 0)); do
    local n=$((left < (64 << 20) ? left : (64 << 20)))
    head -c "$n" pattern >>"$1"
    left=$((left - n))
  done
}

# The partition at sector 63 behind a master boot record that fdisk writes (DOS mode, the
# legacy 255/63 geometry); the partition image is used up.
make_disk() { # part type disk
  truncate -s $(((63 + SECTORS) * 512)) mbr.img
  printf '%s\n' o n p 1 63 $((62 + SECTORS)) t "$2" w |
    fdisk -c=dos -u=sectors -H 255 -S 63 mbr.img >/dev/null 2>&1
  head -c $((63 * 512)) mbr.img >"$3"
  rm mbr.img
  cat "$1" >>"$3"
  rm "$1"
}

# File sizes from a fixed sequence (the same disks on every run): 1 to `most` MiB, plus a tail.
# Set in this shell, not in a subshell, so that the sequence moves on.
RANDOM=20240101
size_of() { SIZE=$(((RANDOM % $1 + 1) * 1048576 + RANDOM * 7)); }

# ---- FAT16 ---------------------------------------------------------------------------------
prefill fat.img
mkfs.fat -F 16 -s 64 -R 1 -a -f 2 -h 63 -g 255/63 -i 0B0E0CED fat.img >/dev/null
fat_free() { mdir -i fat.img ::/ | sed -n 's/ bytes free//p' | tr -d ' '; }
# Files go in a batch at a time, each written out of the pattern first.
fat_fill() { # bytes-to-leave-free prefix; MADE: the files named
  local n=0
  while (($(fat_free) > $1)); do
    local batch=()
    for k in 1 2 3 4 5 6 7 8; do
      n=$((n + 1))
      size_of 48
      head -c "$SIZE" pattern >"$2$n.bin"
      batch+=("$2$n.bin")
    done
    mcopy -i fat.img "${batch[@]}" ::/ 2>/dev/null || true   # the last may not fit
    rm -f "${batch[@]}"
  done
  MADE=$n
}
fat_fill $((BYTES * 6 / 100)) a
for ((i = 3; i <= MADE; i += 3)); do mdel -i fat.img "::/a$i.bin" 2>/dev/null || true; done
fat_fill $((BYTES * 8 / 100)) b
fsck.fat -n fat.img >/dev/null
FAT_USED=$(fsck.fat -n -v fat.img | awk -F'[ /]' '/files,/ { print $(NF-2) "/" $(NF-1) }')
make_disk fat.img 6 fat-disk.img

# ---- NTFS ----------------------------------------------------------------------------------
gcc -O2 -o populate "$HERE/../tests/fixtures/ntfs-populate.c" $(pkg-config --cflags --libs libntfs-3g)
prefill ntfs.img
mkntfs -F -f -q -p 63 -H 255 -S 63 -c 4096 ntfs.img >/dev/null 2>&1
ntfs_free() { ntfsinfo -m -f ntfs.img 2>/dev/null | awk '/Free Clusters:/ { print $3 * 4096 }'; }
# Files of 1 to 15 MiB and a bit (the helper writes those above 16 MiB sparse), in a manifest.
plan() { # bytes prefix
  local left=$1 n=0
  while ((left > 0)); do
    n=$((n + 1))
    size_of 15
    printf 'F\t/%s%d.bin\t%d\t1700000000\tF%s%05d.BIN\n' "$2" "$n" "$SIZE" "$2" "$n"
    left=$((left - SIZE - 4096))
  done
}
plan $(($(ntfs_free) * 94 / 100)) a >first.txt
removed=$(awk 'NR % 3 == 0 { print "R\t" $2 }' first.txt)
{ cat first.txt; echo "$removed"; } >manifest.txt
./populate ntfs.img manifest.txt >/dev/null
plan $(($(ntfs_free) * 70 / 100)) b >manifest.txt
./populate ntfs.img manifest.txt >/dev/null
NTFS_USED=$(ntfsinfo -m -f ntfs.img 2>/dev/null |
  awk '/Volume Size in Clusters:/ { t = $5 } /Free Clusters:/ { f = $3 } END { print t - f "/" t }')
make_disk ntfs.img 7 ntfs-disk.img
rm -f pattern populate first.txt manifest.txt

# ---- timing --------------------------------------------------------------------------------
measure() { # label disk used
  local label=$1 disk=$2
  export VEXATOUR_DRIVES=$WORK/$disk
  cat "$disk" >/dev/null
  local line
  line=$("$INSPECT" integrity C:)
  echo "$label: clusters in use $3; $line"
  [[ $line == 'Result=" No Errors found" Failures=0 '* ]] || { echo "  the check failed" >&2; exit 1; }
  local read
  read=$(sed -E 's/.* BytesRead=([0-9]+).*/\1/' <<<"$line")
  # The two commands take turns, so that whatever else the machine does meanwhile falls on
  # both alike; each is a whole process, timed from its start to its end.
  READ=$read PART=$BYTES RUNS=$RUNS INSPECT=$INSPECT DISK=$disk python3 - <<'PY'
import os, statistics, subprocess, time
e = os.environ
read, part, runs = int(e["READ"]), int(e["PART"]), int(e["RUNS"])
ins = [e["INSPECT"], "integrity", "C:"]
dd = ["dd", "if=" + e["DISK"], "of=/dev/null", "bs=1M", "iflag=skip_bytes,count_bytes",
      f"skip={63 * 512}", f"count={part}", "status=none"]
def once(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t
for _ in range(3):
    once(ins), once(dd)
ti, td = [], []
for _ in range(runs):
    ti.append(once(ins))
    td.append(once(dd))
i, d = statistics.median(ti), statistics.median(td)
print(f"  vexatour-inspect integrity: {read / 1e6:8.1f} MB in {i * 1000:7.1f} ms, {read / i / 1e9:5.2f} GB/s")
print(f"  dd bs=1M (whole partition): {part / 1e6:8.1f} MB in {d * 1000:7.1f} ms, {part / d / 1e9:5.2f} GB/s")
print(f"  throughput ratio inspector/dd: {(read / i) / (part / d):.2f}   (time ratio dd/inspector: {d / i:.2f}; medians of {runs} runs each)")
PY
}
measure "FAT16, 32 KiB clusters" fat-disk.img "$FAT_USED"
measure "NTFS, 4 KiB clusters" ntfs-disk.img "$NTFS_USED"
