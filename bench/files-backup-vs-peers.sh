#!/usr/bin/env bash
# Times the files backup (`vexatour-inspect files-backup`, the whole walk of C: on both
# sides) against the peers that walk the same tree: The Sleuth Kit's `fls -r -p` on an NTFS
# first partition, and mtools' `mdir -/ -a` on a FAT16 and on a FAT32 first partition, each
# holding the same tree of 10,000 entries. Prints the ratios.
#
# The volumes are made by the real tools: mkntfs and the tests' populate helper (libntfs-3g)
# for NTFS, mkfs.fat and mcopy for FAT16 and FAT32, each at sector 63 of a disk image with its table.
# Each run is a whole process from its start; the images are read once before timing and each
# command has warm-up runs, so all read from a warm page cache. Medians and means are shown.
#
#   bash bench/files-backup-vs-peers.sh [path/to/vexatour-inspect] [ntfs files] [fat entries]
set -euo pipefail

INSPECT=$(realpath "${1:-./vexatour-inspect}")
NTFS_FILES=${2:-20000}
FAT_ENTRIES=${3:-10000}
HERE=$(cd "$(dirname "$0")" && pwd)
[[ -x $INSPECT ]] || { echo "files-backup-vs-peers: no inspector at $INSPECT" >&2; exit 1; }
for t in hyperfine fls mdir mkntfs mkfs.fat; do
  command -v "$t" >/dev/null || PATH="$PATH:/usr/sbin:/sbin" command -v "$t" >/dev/null ||
    { echo "files-backup-vs-peers: $t is needed" >&2; exit 1; }
done
export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# ---- NTFS: folders of 500 files each, under the root.
gcc -O1 -o populate "$HERE/../tests/fixtures/ntfs-populate.c" $(pkg-config --cflags --libs libntfs-3g)
{
  folders=$(( (NTFS_FILES + 499) / 500 ))
  for d in $(seq 1 "$folders"); do
    printf 'D\t/dir%03d\t946683000\n' "$d"
    for f in $(seq 1 500); do
      n=$(( (d - 1) * 500 + f ))
      [ "$n" -le "$NTFS_FILES" ] || break
      printf 'F\t/dir%03d/f%05d.txt\t%d\t946683000\n' "$d" "$n" $(( n % 900 + 1 ))
    done
  done
} >ntfs.manifest
ntfs_sectors=$(( 400 * 2048 / 63 * 63 ))
truncate -s $(( ntfs_sectors * 512 )) ntfs.part
mkntfs -F -f -q -p 63 -H 255 -S 63 ntfs.part >/dev/null 2>&1
faketime '2020-01-01 00:00:00' ./populate -s 1234ABCD ntfs.part ntfs.manifest >/dev/null
truncate -s $(( (63 + ntfs_sectors) * 512 )) ntfs.img
echo "63,$ntfs_sectors,7" | sfdisk -q ntfs.img >/dev/null
dd if=ntfs.part of=ntfs.img bs=512 seek=63 conv=notrunc,sparse status=none
rm ntfs.part

# ---- FAT16: a tree of FAT_ENTRIES entries, folders of 100 files in folders of 10.
fat_sectors=$(( 16 * 16065 - 63 ))
truncate -s $(( fat_sectors * 512 )) fat.part
mkfs.fat -F 16 -R 1 -a -f 2 -h 63 -g 255/63 --invariant -i 0BE4C4F0 -s 4 fat.part >/dev/null
truncate -s $(( (63 + fat_sectors) * 512 )) fat.img
echo "63,$fat_sectors,6" | sfdisk -q fat.img >/dev/null
dd if=fat.part of=fat.img bs=512 seek=63 conv=notrunc,sparse status=none
rm fat.part
mkdir tree
made=0
for a in $(seq 1 100); do
  [ "$made" -lt "$FAT_ENTRIES" ] || break
  mkdir "tree/TOP$a"; made=$((made + 1))
  for b in $(seq 1 9); do
    [ "$made" -lt "$FAT_ENTRIES" ] || break
    mkdir "tree/TOP$a/SUB$b"; made=$((made + 1))
    for c in $(seq 1 10); do
      [ "$made" -lt "$FAT_ENTRIES" ] || break
      echo "$a $b $c" >"tree/TOP$a/SUB$b/F$c.TXT"; made=$((made + 1))
    done
  done
done
touch -d '2003-01-09 00:05' $(find tree)
mcopy -s -m -i fat.img@@63S tree/* ::/

# ---- FAT32: the same tree in clusters of one sector, so that the folders' chains are long.
truncate -s $(( fat_sectors * 512 )) fat32.part
mkfs.fat -F 32 -s 1 -h 63 -g 255/63 --invariant -i 0BE4C432 fat32.part >/dev/null
truncate -s $(( (63 + fat_sectors) * 512 )) fat32.img
echo "63,$fat_sectors,c" | sfdisk -q fat32.img >/dev/null
dd if=fat32.part of=fat32.img bs=512 seek=63 conv=notrunc,sparse status=none
rm fat32.part
mcopy -s -m -i fat32.img@@63S tree/* ::/
cat ntfs.img fat.img fat32.img >/dev/null

# compare <label> <image> <peer command>
compare() {
  local label=$1 img=$2 peer=$3
  echo "$label:"
  VEXATOUR_DRIVES=$img "$INSPECT" files-backup | sed -n 2p | sed 's/^/  inspector: /'
  echo "  peer lines: $(eval "$peer" | wc -l)"
  VEXATOUR_DRIVES=$img hyperfine -N --warmup 3 --runs 20 --export-json times.json \
    -n inspect "$INSPECT files-backup" -n peer "$peer" >/dev/null 2>&1
  python3 - <<'PY'
import json
r = {x["command"]: x for x in json.load(open("times.json"))["results"]}
a, b = r["inspect"], r["peer"]
print(f"  files-backup: mean {a['mean']*1000:7.2f} ms, median {a['median']*1000:7.2f} ms")
print(f"  peer:         mean {b['mean']*1000:7.2f} ms, median {b['median']*1000:7.2f} ms")
print(f"  ratio files-backup/peer: {a['median']/b['median']:.2f} (medians), {a['mean']/b['mean']:.2f} (means)")
PY
}

compare "NTFS, $NTFS_FILES files (fls -r -p)" ntfs.img "fls -r -p -o 63 $WORK/ntfs.img"
compare "FAT16, tree of $made entries (mdir -/ -a)" fat.img "mdir -/ -a -i $WORK/fat.img@@63S ::/"
compare "FAT32, tree of $made entries (mdir -/ -a)" fat32.img "mdir -/ -a -i $WORK/fat32.img@@63S ::/"
