#!/usr/bin/env bash
# Seeds for the exFAT fuzz target: small volumes made by mkfs.exfat with 512-byte clusters and
# the FAT right behind the boot regions, written into OUTDIR:
#
#   empty.img     as mkfs.exfat leaves it: the label, the bitmap, the up-case table.
#   filled.img    written through the FUSE driver (where the machine has loop devices and
#                 FUSE): files with long names and names beyond the Basic Multilingual Plane,
#                 folders three deep, fragments grown in turn, a deleted file.
#   4kn.img       filled.img's tree on a volume of 4096-byte sectors (FUSE as well).
#
# Each volume ends after its last byte that is not 0, so that the seeds stay some tens of KiB:
# the fuzzer mutates the boot sector, the FAT and the entry sets, not file contents.
#
#   bash tests/fuzz/make-exfat-seeds.sh OUTDIR
set -euo pipefail
die() { echo "make-exfat-seeds: $*" >&2; exit 1; }
[[ $# -eq 1 && -n $1 ]] || die "usage: make-exfat-seeds.sh OUTDIR"
OUT=$1
export PATH="$PATH:/usr/sbin:/sbin" TZ=UTC LC_ALL=C.UTF-8
command -v mkfs.exfat >/dev/null || die "mkfs.exfat is missing: apt-get install exfatprogs"
mkdir -p "$OUT"
WORK=$(mktemp -d)
LOOP=
cleanup() {
    mountpoint -q "$WORK/mnt" 2>/dev/null && umount "$WORK/mnt"
    [[ -n $LOOP ]] && losetup -d "$LOOP"
    rm -rf "$WORK"
}
trap cleanup EXIT

# Cuts a volume after its last byte that is not 0.
cut_zeros() { # image
    python3 - "$1" <<'EOF'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
open(path, "wb").write(data[:len(data.rstrip(b"\0"))])
EOF
}

fill() { # mountpoint
    local m=$1 i
    mkdir -p "$m/Папка/日本語/deep"
    printf 'hello' >"$m/Папка/日本語/deep/leaf.txt"
    printf 'emoji' >"$m/emoji 😀 name.txt"
    printf 'long' >"$m/a long name that takes three name entries of fifteen units.txt"
    for i in 1 2 3; do
        head -c 700 /dev/zero | tr '\0' a >>"$m/one.bin"
        head -c 900 /dev/zero | tr '\0' b >>"$m/two.bin"
        sync
    done
    printf 'gone' >"$m/deleted.txt"
    rm "$m/deleted.txt"
    touch -d '2021-06-01 12:34:57' "$m/one.bin"
}

volume() { # image sector-bytes
    local img=$1
    truncate -s 2M "$img"
    LOOP=$(losetup -f --show --sector-size "$2" "$img")
    mkfs.exfat -b 4K -c "$2" "$LOOP" >/dev/null
    mkdir -p "$WORK/mnt"
    TZ=Europe/Berlin mount.exfat-fuse "$LOOP" "$WORK/mnt" >/dev/null 2>&1 || die "mount.exfat-fuse failed"
    fill "$WORK/mnt"
    sync
    umount "$WORK/mnt"
    losetup -d "$LOOP"
    LOOP=
}

truncate -s 2M "$WORK/empty.img"
mkfs.exfat -b 4K -c 512 -L Seed "$WORK/empty.img" >/dev/null
cut_zeros "$WORK/empty.img"
mv "$WORK/empty.img" "$OUT/empty.img"

if [[ $(id -u) -eq 0 && -c /dev/fuse ]] && command -v mount.exfat-fuse >/dev/null &&
    losetup -f >/dev/null 2>&1; then
    volume "$WORK/filled.img" 512
    volume "$WORK/4kn.img" 4096
    for s in filled 4kn; do
        cut_zeros "$WORK/$s.img"
        mv "$WORK/$s.img" "$OUT/$s.img"
    done
else
    echo "make-exfat-seeds: only the empty volume: no loop devices or FUSE here"
fi
