#!/usr/bin/env bash
# Seeds for the disk fuzz target: small whole disks made by the real tools, each a master boot
# record (fdisk) and one partition at sector 63, written into OUTDIR:
#
#   fat16.img       FAT16 (mkfs.fat, mtools): files, folders with long names, a subfolder.
#   ntfs-512.img    NTFS with 512-byte clusters (mkntfs, the populate helper): a folder whose
#                   index needs index buffers of 8 clusters, a small folder, a deeper one.
#   ntfs-4k.img     the same with 4 KiB clusters.
#   gpt-fat32.img   a GUID table (sfdisk) with one FAT32 partition (mkfs.fat -F 32, mtools):
#                   a root of several clusters, long names, a subfolder.
#   mbr-fat32.img   a master boot record as sfdisk makes it: the FAT32 partition at 1 MiB,
#                   the same tree.
#   fat16-pair.img, gpt-fat32-pair.img
#                   two sides: the disk, the mark the disk target splits its input at, and
#                   an older image of it (a file less, one of another size and date).
#   gpt-fat32-claims.img
#                   gpt-fat32.img whose boot sector claims a FAT of 2^18 sectors and 2^25
#                   sectors in all, its table a partition to match, on a disk of 16 GiB: the
#                   bytes, then the mark the disk target reads as the disk's size, and that.
#
# Each disk ends after the last sector the readers look at (the file data and the NTFS log
# are cut or zeroed), so that the seeds stay a few hundred KiB: the fuzzer mutates the boot
# sectors' sizes, the records and the runs, not file contents.
#
#   bash tests/fuzz/make-disk-seeds.sh OUTDIR
set -euo pipefail
die() { echo "make-disk-seeds: $*" >&2; exit 1; }
[[ $# -eq 1 && -n $1 ]] || die "usage: make-disk-seeds.sh OUTDIR"
OUT=$1
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PATH="$PATH:/usr/sbin:/sbin" TZ=UTC LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
unset MTOOLSRC
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

gcc -O1 -o "$WORK/ntfs-populate" "$HERE/../fixtures/ntfs-populate.c" \
    $(pkg-config --cflags --libs libntfs-3g)

# A disk with one partition of type `type` at sector 63 holding `part`. fdisk needs a disk of
# a whole cylinder for its 255/63 geometry; the disk is cut afterwards. The partition's size is
# whole tracks, so that its entry ends on sector 63 of a track, where the reader takes the
# sectors per track from.
disk_with() { # disk part type
    local disk=$1 part=$2 type=$3 size
    size=$(( $(stat -c %s "$part") / 512 ))
    (( size % 63 == 0 )) || die "$part is not whole tracks"
    rm -f "$disk"
    truncate -s $(( (63 + size > 2 * 16065 ? 63 + size : 2 * 16065) * 512 )) "$disk"
    printf '%s\n' o n p 1 63 $((63 + size - 1)) t "$type" w |
        fdisk -c=dos -u=sectors -H 255 -S 63 "$disk" >"$WORK/fdisk.log" 2>&1 ||
        { cat "$WORK/fdisk.log" >&2; die "fdisk failed"; }
    dd if="$part" of="$disk" bs=512 seek=63 conv=notrunc,sparse status=none
}

# Cuts a disk behind its last sector that is not zero, and at most at `most` sectors.
cut_disk() { # disk most
    local disk=$1 most=$2 last
    last=$(python3 - "$disk" "$most" <<'EOF'
import sys
path, most = sys.argv[1], int(sys.argv[2])
data = open(path, 'rb').read()[: most * 512]
last = 0
for s in range(len(data) // 512):
    if any(data[s * 512:(s + 1) * 512]):
        last = s + 1
print(last)
EOF
)
    truncate -s $((last * 512)) "$disk"
}

# ---- FAT16 ---------------------------------------------------------------------------------
FAT=$WORK/fat.part
truncate -s $((67 * 63 * 512)) "$FAT"   # just past FAT16's least cluster count at 1 sector each
mkfs.fat --invariant -F 16 -R 1 -a -f 2 -r 512 -s 1 -h 63 -g 255/63 -i 1A2B3C4D -n SEED "$FAT" \
    >/dev/null
mkdir -p "$WORK/fat/Long Folder Name/Inner" "$WORK/fat/DOCS"
printf 'seed\n' >"$WORK/fat/README.TXT"
printf 'a longer file name\n' >"$WORK/fat/A long file name.txt"
for i in 1 2 3 4 5 6 7 8; do printf 'file %s\n' "$i" >"$WORK/fat/Long Folder Name/File number $i.txt"; done
printf 'inner\n' >"$WORK/fat/Long Folder Name/Inner/deep.txt"
printf 'doc\n' >"$WORK/fat/DOCS/REPORT.DOC"
touch -d '2020-01-01 00:00:00' "$WORK"/fat/* "$WORK"/fat/*/* "$WORK"/fat/*/*/*
faketime '2020-01-01 00:00:00' mcopy -s -m -i "$FAT" "$WORK"/fat/* ::/
disk_with "$OUT/fat16.img" "$FAT" 6
cut_disk "$OUT/fat16.img" 1000000

# ---- NTFS ----------------------------------------------------------------------------------
{
    printf 'D\t/Folder One\t946683000\n'
    for i in $(seq 1 40); do printf 'F\t/Folder One/file number %s.txt\t%s\t946683000\n' "$i" $((i * 7)); done
    printf 'D\t/Folder One/Deeper\t946683000\nF\t/Folder One/Deeper/x.txt\t5\t946683000\n'
    printf 'D\t/SMALL\t946683000\nF\t/SMALL/A.TXT\t3\t946683000\n'
    printf 'F\t/readme.txt\t10\t946683000\nF\t/Mixed Case Name.txt\t600\t946683000\n'
} >"$WORK/manifest"
for c in 512 4k; do
    bytes=$c
    [[ $c == 4k ]] && bytes=4096
    part=$WORK/ntfs-$c.part
    truncate -s $((35 * 63 * 512)) "$part"
    mkntfs -F -f -q -c "$bytes" -p 63 -H 255 -S 63 "$part" >/dev/null 2>&1 || die "mkntfs -c $bytes failed"
    faketime '2020-01-01 00:00:00' "$WORK/ntfs-populate" -s 1234ABCD "$part" "$WORK/manifest" \
        >/dev/null
    # The log and the boot sector's copy in the last sector are never read: zeros.
    dd if=/dev/zero of="$part" bs=512 seek=$(( $(stat -c %s "$part") / 512 - 1 )) count=1 \
        conv=notrunc status=none
    for cl in $(istat "$part" 2 | sed -n '/^Type: \$DATA/,$p' | tail -n +2); do
        dd if=/dev/zero of="$part" bs="$bytes" seek="$cl" count=1 conv=notrunc status=none
    done
    disk_with "$OUT/ntfs-$c.img" "$part" 7
    cut_disk "$OUT/ntfs-$c.img" 1000000
done
# ---- FAT32 ---------------------------------------------------------------------------------
# One FAT of 1 sector clusters, just past FAT32's least cluster count, so that the seeds stay
# small; the disk is cut behind the folders' clusters (the GUID table's backup at the end of
# the disk goes with the cut: the reader then takes the primary).
fat32_tree() { # image@@offset
    mkdir -p "$WORK/f32/A folder with a long name/Inner"
    for i in $(seq 1 30); do printf 'root %s\n' "$i" >"$WORK/f32/Root file number $i.txt"; done
    printf 'inner\n' >"$WORK/f32/A folder with a long name/Inner/deep file.txt"
    touch -d '2020-01-01 00:00:00' "$WORK"/f32/* "$WORK"/f32/*/* "$WORK"/f32/*/*/*
    faketime '2020-01-01 00:00:00' mcopy -s -m -i "$1" "$WORK"/f32/* ::/
    rm -rf "$WORK/f32"
}
F32=66200   # sectors: past 65,525 clusters with the FAT and the reserved sectors in front
rm -f "$OUT/gpt-fat32.img"
truncate -s $(( (34 + F32 + 40) * 512 )) "$OUT/gpt-fat32.img"
printf 'label: gpt\nlabel-id: 56455841-0000-4000-8000-0000000000F3\nfirst-lba: 34\nstart=34, size=%d, type=U, uuid=56455841-0000-4000-8000-0000000000F4\n' $F32 | sfdisk -q "$OUT/gpt-fat32.img"
mkfs.fat --invariant -F 32 -s 1 -f 1 -h 34 -i 3E32A1B2 --offset 34 "$OUT/gpt-fat32.img" \
    $((F32 / 2)) >/dev/null 2>&1
fat32_tree "$OUT/gpt-fat32.img@@$((34 * 512))"
cut_disk "$OUT/gpt-fat32.img" 4000
# The entry is made to end with the cut disk (an entry past the disk's end is left out), and
# the CRCs of the entry array and the header made again.
python3 - "$OUT/gpt-fat32.img" <<'EOF'
import struct, sys, zlib
f = open(sys.argv[1], 'r+b')
last = f.seek(0, 2) // 512 - 1
f.seek(512); h = bytearray(f.read(512))
first, count, size = struct.unpack_from('<QII', h, 72)
f.seek(first * 512); array = bytearray(f.read(count * size))
struct.pack_into('<Q', array, 40, last)
f.seek(first * 512); f.write(array)
struct.pack_into('<I', h, 88, zlib.crc32(bytes(array)))
struct.pack_into('<I', h, 16, 0)
struct.pack_into('<I', h, 16, zlib.crc32(bytes(h[:struct.unpack_from('<I', h, 12)[0]])))
f.seek(512); f.write(h)
EOF

# A master boot record as sfdisk makes it: the FAT32 partition at 1 MiB.
rm -f "$OUT/mbr-fat32.img"
truncate -s $(( (2048 + F32) * 512 )) "$OUT/mbr-fat32.img"
printf 'label: dos\nlabel-id: 0x56455833\nsize=%d, type=c\n' $F32 | sfdisk -q "$OUT/mbr-fat32.img"
mkfs.fat --invariant -F 32 -s 1 -f 1 -h 2048 -i 3E32A1B3 --offset 2048 "$OUT/mbr-fat32.img" \
    $((F32 / 2)) >/dev/null 2>&1
fat32_tree "$OUT/mbr-fat32.img@@$((2048 * 512))"
cut_disk "$OUT/mbr-fat32.img" 4000

# The older images: the same disks with a file of the root gone and another of another size
# and date. The disk target reads the part behind the mark as the backup side.
older() { # disk offset
    local disk=$1 at=$2 f
    cp "$disk" "$WORK/older.img"
    f=$(mdir -b -i "$WORK/older.img@@$at" ::/ | grep -i -m1 'txt$')
    mdel -i "$WORK/older.img@@$at" "$f"
    printf 'older and longer contents\n' >"$WORK/older.txt"
    f=$(mdir -b -i "$WORK/older.img@@$at" ::/ | grep -i -m1 'txt$')
    faketime '2019-06-01 00:00:00' mcopy -o -i "$WORK/older.img@@$at" "$WORK/older.txt" "$f"
    { cat "$disk"; printf '\n--VEXA-BACKUP-SIDE--\n'; cat "$WORK/older.img"; } >"${disk%.img}-pair.img"
}
older "$OUT/fat16.img" $((63 * 512))
older "$OUT/gpt-fat32.img" $((34 * 512))

python3 - "$OUT/gpt-fat32.img" "$OUT/gpt-fat32-claims.img" <<'EOF'
import struct, sys, zlib
disk = bytearray(open(sys.argv[1], 'rb').read())
sectors = 1 << 25
struct.pack_into('<I', disk, 34 * 512 + 32, sectors)
struct.pack_into("<I", disk, 34 * 512 + 36, 1 << 18)
last = 34 + sectors - 1
h = 512
first, count, size = struct.unpack_from('<QII', disk, h + 72)
struct.pack_into('<Q', disk, h + 32, last + 34)   # the backup header, at the disk's end
struct.pack_into('<Q', disk, h + 48, last)        # the last usable sector
struct.pack_into('<Q', disk, first * 512 + 40, last)
array = bytes(disk[first * 512:first * 512 + count * size])
struct.pack_into('<I', disk, h + 88, zlib.crc32(array))
struct.pack_into('<I', disk, h + 16, 0)
struct.pack_into('<I', disk, h + 16, zlib.crc32(bytes(disk[h:h + struct.unpack_from('<I', disk, h + 12)[0]])))
open(sys.argv[2], 'wb').write(bytes(disk) + b'\n--VEXA-DISK-SIZE--' + struct.pack('<Q', (last + 35) * 512))
EOF
ls -l "$OUT" >&2
