#!/usr/bin/env bash
# Times `vexatour-inspect dir` against mtools' mdir on the same FAT16 folder of 5,000 files
# (once with 8.3 names, once with long names, which the inspector prints padded to 256
# characters on both sides) and on the root of 512 entries, and prints the ratios. Then the
# same on a FAT32 volume of a disk laid out by sfdisk's defaults (1 MiB alignment): a folder
# of the long names and a root of 512 entries, both cluster chains.
#
# Each run is a whole process from its start (the inspector also reads the partition table,
# loads the root on the way and reads the folder twice: system and backup side). The image
# is read once before timing and each command has warm-up runs, so both read from a warm
# page cache. The means and the medians are shown; the median is the steadier figure on a
# busy machine, and the ratio of processor time steadier still.
#
#   bash bench/fat-vs-mdir.sh [path/to/vexatour-inspect] [files]
set -euo pipefail

INSPECT=$(realpath "${1:-./vexatour-inspect}")
FILES=${2:-5000}
[[ -x $INSPECT ]] || { echo "fat-vs-mdir: no inspector at $INSPECT" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "fat-vs-mdir: hyperfine is needed" >&2; exit 1; }
export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
truncate -s $((128457 * 512)) part.img
mkfs.fat -F 16 -R 1 -a -f 2 -h 63 -g 255/63 --invariant -i 0BE4C4F0 -s 4 part.img >/dev/null
truncate -s $((128520 * 512)) disk.img
echo '63,128457,6' | sfdisk -q disk.img >/dev/null
dd if=part.img of=disk.img bs=512 seek=63 conv=notrunc,sparse status=none
rm part.img
mkdir -p src/BIG src/LONG root
for i in $(seq 1 "$FILES"); do
  echo "$i" >"src/BIG/file$i.dat"
  # Numbered in front, so that each short name (00001D~1.TXT) is found at the first try.
  echo "$i" >"src/LONG/$(printf %05d "$i") Document with a long name.txt"
done
for i in $(seq 1 510); do echo "$i" >"root/r$i.txt"; done
touch -d '2003-01-09 00:05' src/BIG/* src/LONG/* src/BIG src/LONG root/*
mcopy -s -m -i disk.img@@63S src/BIG src/LONG root/* ::/
# The drive map for the inspector, in the environment of both: no wrapper process is timed.
export VEXATOUR_DRIVES=$PWD/disk.img
cat disk.img >/dev/null

# FAT32 with 512-byte clusters at sector 2048 of a disk sfdisk laid out.
truncate -s 72M disk32.img
echo ',64MiB,c' | sfdisk -q disk32.img >/dev/null
mkfs.fat -F 32 -s 1 -h 2048 --invariant -i 0BE4C432 --offset 2048 disk32.img $((64 * 1024)) \
  >/dev/null 2>&1
mcopy -s -m -i disk32.img@@2048S src/LONG root/* ::/
cat disk32.img >/dev/null

# compare <label> <inspector path> <mdir folder> [disk] [offset]
compare() {
  local label=$1 ours theirs disk=${4:-disk.img} at=${5:-63S}
  ours=$(VEXATOUR_DRIVES=$PWD/$disk "$INSPECT" dir "$2" | grep -c '^PairFlags=')
  theirs=$(mdir -a -i "$disk@@$at" "::$3" | grep -cE '^[^ .].{11} +(<DIR>|[0-9]+) ' || true)
  echo "$label: entries: inspector $ours, mdir $theirs"
  VEXATOUR_DRIVES=$PWD/$disk hyperfine -N --warmup 5 --runs 40 --export-json times.json \
    "$INSPECT dir $2" "mdir -a -i $disk@@$at ::$3" >/dev/null 2>&1
  python3 - <<'PY'
import json
r = json.load(open("times.json"))["results"]
a, b = r[0], r[1]
print(f"  vexatour-inspect dir: mean {a['mean']*1000:6.2f} ms, median {a['median']*1000:6.2f} ms")
print(f"  mdir -a:              mean {b['mean']*1000:6.2f} ms, median {b['median']*1000:6.2f} ms")
print(f"  ratio inspector/mdir: {a['median']/b['median']:.2f} (medians), {a['mean']/b['mean']:.2f} (means)")
# The processor time each used (user and system): steadier than the wall clock when other work
# shares the machine.
cpu = lambda r: r['user'] + r['system']
print(f"  ratio of processor time: {cpu(a)/cpu(b):.2f}")
PY
}

compare "folder of $FILES, 8.3 names" 'C:\BIG' /BIG
compare "folder of $FILES, long names" 'C:\LONG' /LONG
compare "root of 512" 'C:\' /
compare "FAT32 folder of $FILES, long names" 'C:\LONG' /LONG disk32.img 2048S
compare "FAT32 root of 512" 'C:\' / disk32.img 2048S
