#!/bin/bash
# Times the inspector's folder listing against The Sleuth Kit's fls and ntfs-3g's ntfsls on
# the same NTFS image, and prints how many times slower (or faster) the inspector is.
#
#   bench/ntfs-vs-fls.sh <vexatour-inspect> [disk image] [folder] [its short name]
#
# Without an image it uses the one bench_ntfs builds (VEXATOUR_BENCH_DIR, default
# /tmp/vexatour-bench/folder20k/disk.img, partition at sector 63, folder "big").
set -euo pipefail
inspect=${1:?path of vexatour-inspect}
dir=${VEXATOUR_BENCH_DIR:-/tmp/vexatour-bench}
disk=${2:-$dir/folder20k/disk.img}
folder=${3:-big}
[ -f "$disk" ] || { echo "no image $disk: run bench_ntfs first" >&2; exit 1; }
part="${disk%.img}.part.img"
[ -f "$part" ] || dd if="$disk" of="$part" bs=1M skip=32256 iflag=skip_bytes conv=sparse status=none

inode=$(fls -o 63 "$disk" | awk -F'[ :\t]+' -v f="$folder" '$3 == f { split($2, a, "-"); print a[1] }')
# The folder's short name as the inspector shows it (8.3 names upper-cased).
short=${4:-$(echo "$folder" | tr a-z A-Z)}

out=$(mktemp)
hyperfine -N -w 2 -r 10 --export-json "$out" \
  -n inspect "env VEXATOUR_DRIVES=$disk $inspect dir C:\\$short" \
  -n fls "fls -o 63 $disk $inode" \
  -n ntfsls "ntfsls -a -p /$folder $part" >/dev/null
python3 - "$out" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
for k in ("inspect", "fls", "ntfsls"):
    print(f"{k:8s} {r[k] * 1000:8.1f} ms")
print(f"inspect / fls    = {r['inspect'] / r['fls']:.2f}")
print(f"inspect / ntfsls = {r['inspect'] / r['ntfsls']:.2f}")
PY
rm -f "$out"
