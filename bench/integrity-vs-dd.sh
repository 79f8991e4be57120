#!/usr/bin/env bash
# The integrity check (`vexatour-inspect integrity C:`) of a fragmented NTFS partition against
# dd reading the same bytes, from a cold page cache.
#
# The disk: an NTFS partition of 2.15 GB (clusters of 4 KiB, at 1 MiB of a disk that sfdisk
# laid out, type 7) whose every byte is written data, free clusters too (no hole reads faster
# than data would), made by mkntfs and filled by the tests' populate helper (libntfs-3g): files
# of 1 to 15 MiB up to 94 % of the room, every third removed again; small files of 4 to 32 KiB,
# every other removed again; then more large files, which are laid into the gaps in pieces
# (the most broken ones need attribute lists). Last, mounted by ntfs-3g, some files get hard
# links, a few of them dozens (their names overflow the record into an attribute list too).
#
# "The same bytes" are the reads the check makes as the behaviour defines them, worked out
# here from the volume itself (ntfsinfo for the geometry, the MFT's place and the bitmap's
# runs; ntfscat for the bitmap): the partition table's two sectors, the bitmap's record, the
# bitmap's runs, and every cluster in use, neighbours read together up to 2 MiB. They are
# copied once, in the check's order, into one file, which dd reads with blocks of 1 MiB: the
# disk's pace for those bytes. The inspector's Reads= and BytesRead= are held to the same
# count. Beside it, the same runs read in place (one pread each, from Python), for reference.
#
# The page cache is dropped before every run of each (as root; otherwise the runs are warm,
# and the output says so). Paired runs; the goal: a time of at most 1.05 x dd's, with the
# reads and the bytes the same.
#
#   bash bench/integrity-vs-dd.sh [path/to/vexatour-inspect]
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"
bench_init integrity-vs-dd "${1:-}"
RUNS=${RUNS:-21}
for t in mkntfs ntfsinfo ntfscat ntfs-3g; do need "$t"; done

SECTORS=$((261 * 16065 - 63))
START=2048

fragmented_ntfs() {
  local bytes=$((SECTORS * 512)) left n
  head -c $((64 << 20)) /dev/urandom >pattern
  : >part.img
  for ((left = bytes; left > 0; left -= n)); do
    n=$((left < (64 << 20) ? left : (64 << 20)))
    head -c "$n" pattern >>part.img
  done
  rm pattern
  mkntfs -F -f -q -p "$START" -H 255 -S 63 -c 4096 part.img >/dev/null 2>&1
  local populate
  populate=$(populate_tool 200000)
  free_bytes() { ntfsinfo -m -f part.img 2>/dev/null | awk '/Free Clusters:/ { print $3 * 4096 }'; }
  # plan BYTES PREFIX MOST_MIB [SMALL]: files in a fixed sequence of sizes up to BYTES.
  plan() {
    python3 - "$@" <<'PY'
import random, sys
left, prefix, most = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
rnd = random.Random(prefix)
n = 0
while left > 0:
    n += 1
    size = (rnd.randrange(1, 9) * 4096 if most == 0 else
            rnd.randrange(1, most + 1) * 1048576 + rnd.randrange(65536))
    print(f"F\t/{prefix}{n}.bin\t{size}\t1700000000\t{prefix.upper()}{n:05d}.BIN")
    left -= size + 4096
PY
  }
  plan $(($(free_bytes) * 94 / 100)) a 15 >first
  awk -F'\t' 'NR % 3 == 0 { print "R\t" $2 }' first >removed
  cat first removed | faketime '2020-01-01 00:00:00' "$populate" part.img >/dev/null
  plan $(($(free_bytes) * 60 / 100)) s 0 >small
  awk -F'\t' 'NR % 2 == 0 { print "R\t" $2 }' small >removed
  cat small removed | faketime '2020-01-01 00:00:00' "$populate" part.img >/dev/null
  plan $(($(free_bytes) * 70 / 100)) b 15 >last
  faketime '2020-01-01 00:00:00' "$populate" part.img last >/dev/null

  # Hard links, made through the file system driver.
  if [[ ! -w /dev/fuse ]]; then
    echo "fragmented_ntfs: the hard links need ntfs-3g's FUSE mount (as root)" >&2
    return 1
  fi
  mkdir mnt
  ntfs-3g -o no_detach part.img mnt >mount.log 2>&1 &
  local driver=$!
  for _ in $(seq 50); do mountpoint -q mnt && break; sleep 0.1; done
  mkdir mnt/links
  local f k i=0
  for f in $(awk -F'\t' '$1 == "F" { print $2 }' first last | sed -n '1~7p'); do
    [[ -e mnt$f ]] || continue
    i=$((i + 1))
    for ((k = 1; k <= (i % 5 == 0 ? 40 : 2); k++)); do
      ln "mnt$f" "mnt/links/${f#/} link $k of the file with a rather long name.bin"
    done
  done
  umount mnt
  wait "$driver"
  rmdir mnt
  rm -f mount.log first small last removed

  ntfsinfo -m -f part.img >volume.txt 2>/dev/null
  ntfsinfo -i 6 -v -f part.img >bitmap-record.txt 2>/dev/null
  ntfscat -f part.img '$Bitmap' >bitmap.bin
  mbr_disk part.img disk.img 7 "$START"
  python3 "$BENCH_DIR/check-runs.py" --start "$START" volume.txt bitmap-record.txt bitmap.bin \
    disk.img --copy same-bytes.img >runs.txt
}

bench_image ntfs-fragmented fragmented_ntfs
disk=$IMAGE_DIR/disk.img
export VEXATOUR_DRIVES=$disk
line=$("$INSPECT" integrity C:)
echo "  inspector: $line"
echo "  the check's reads: $(sed -n 1p "$IMAGE_DIR/runs.txt")"
bytes=$(sed -E 's/.* BytesRead=([0-9]+).*/\1/' <<<"$line")
want=$(sed -E '1!d; s/.*BytesRead=([0-9]+).*/\1/' "$IMAGE_DIR/runs.txt")
if [[ $line != 'Result=" No Errors found" Failures=0 '* || $bytes != "$want" ]]; then
  echo "  FAIL: the inspector counted $bytes bytes read; the check reads $want"
  BENCH_MISSED=$((BENCH_MISSED + 1))
else
  echo "  PASS: the bytes counted are the check's ($want)"
fi
pair_run "integrity check of a fragmented NTFS: integrity / dd of the same bytes" \
  "$(cmdline "$INSPECT" integrity C:)" \
  "$(cmdline dd if="$IMAGE_DIR/same-bytes.img" of=/dev/null bs=1M status=none)" \
  --drop-caches --warmup 1 --goal 'wall<=1.05'
pair_run "integrity check of a fragmented NTFS: integrity / the same runs read in place" \
  "$(cmdline "$INSPECT" integrity C:)" \
  "$(cmdline python3 "$BENCH_DIR/check-runs.py" --read "$IMAGE_DIR/runs.txt" "$disk")" \
  --drop-caches --warmup 1
bench_done
