#!/bin/bash
# Times the inspector's listing of an NTFS folder of 20,000 files against The Sleuth Kit's
# fls (and ntfs-3g's ntfsls) on the same image, and prints the ratios.
#
# Each run is a whole process from its start; the image is read once before timing and each
# command has warm-up runs, so all read from a warm page cache. The means and the medians are
# shown; the median is the steadier figure on a busy machine.
#
#   bench/ntfs-vs-fls.sh <vexatour-inspect> [disk image] [folder] [its short name]
#
# Without an image it uses the one bench_ntfs builds (VEXATOUR_BENCH_DIR, default
# /tmp/vexatour-bench/folder20k/disk.img, partition at sector 63, folder "big"), and runs
# bench_ntfs (beside the inspector, in bench/) to build it when it is missing.
set -euo pipefail
inspect=$(realpath "${1:?path of vexatour-inspect}")
dir=${VEXATOUR_BENCH_DIR:-/tmp/vexatour-bench}
disk=${2:-$dir/folder20k/disk.img}
folder=${3:-big}
if [ ! -f "$disk" ] && [ -z "${2:-}" ]; then
  builder=$(dirname "$inspect")/bench/bench_ntfs
  [ -x "$builder" ] || { echo "no image $disk and no $builder to build it" >&2; exit 1; }
  "$builder" --benchmark_filter=BM_LoadFolder20000 >/dev/null
fi
[ -f "$disk" ] || { echo "no image $disk" >&2; exit 1; }
part="${disk%.img}.part.img"
[ -f "$part" ] || dd if="$disk" of="$part" bs=1M skip=32256 iflag=skip_bytes conv=sparse status=none

inode=$(fls -o 63 "$disk" | awk -F'[ :\t]+' -v f="$folder" '$3 == f { split($2, a, "-"); print a[1] }')
# The folder's short name as the inspector shows it (8.3 names upper-cased).
short=${4:-$(echo "$folder" | tr a-z A-Z)}
export VEXATOUR_DRIVES=$disk
cat "$disk" "$part" >/dev/null

ours=$("$inspect" dir "C:\\$short" | grep -c '^PairFlags=')
theirs=$(fls -o 63 "$disk" "$inode" | wc -l)
echo "entries: inspector $ours, fls $theirs"

out=$(mktemp)
hyperfine -N -w 3 -r 20 --export-json "$out" \
  -n inspect "$inspect dir C:\\$short" \
  -n fls "fls -o 63 $disk $inode" \
  -n ntfsls "ntfsls -a -p /$folder $part" >/dev/null 2>&1
python3 - "$out" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for k in ("inspect", "fls", "ntfsls"):
    print(f"{k:8s} mean {r[k]['mean'] * 1000:8.1f} ms, median {r[k]['median'] * 1000:8.1f} ms")
for k in ("fls", "ntfsls"):
    print(f"inspect / {k:6s} = {r['inspect']['median'] / r[k]['median']:.3f} (medians), "
          f"{r['inspect']['mean'] / r[k]['mean']:.3f} (means)")
PY
rm -f "$out"
