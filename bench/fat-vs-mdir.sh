#!/usr/bin/env bash
# Times `vexatour-inspect dir` against mtools' mdir on the same FAT16 folder of 5,000 files and
# on the root of 512 entries (511 files and that folder), and prints the ratios. Both list the folder from a cold start of their program (the inspector also
# reads the partition table and loads the root on the way, and reads the folder twice: system
# and backup side).
#
#   bash bench/fat-vs-mdir.sh [path/to/vexatour-inspect] [files]
set -euo pipefail

INSPECT=${1:-./vexatour-inspect}
FILES=${2:-5000}
[[ -x $INSPECT ]] || { echo "fat-vs-mdir: no inspector at $INSPECT" >&2; exit 1; }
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
mkdir -p src/BIG root
for i in $(seq 1 "$FILES"); do echo "$i" >"src/BIG/file$i.dat"; done
for i in $(seq 1 511); do echo "$i" >"root/r$i.txt"; done
touch -d '2003-01-09 00:05' src/BIG/* src/BIG root/*
mcopy -s -m -i disk.img@@63S src/BIG root/* ::/

# compare <label> <inspector path> <mdir folder>
compare() {
  local label=$1 ours theirs
  ours=$(VEXATOUR_DRIVES=disk.img "$INSPECT" dir "$2" | grep -c '^PairFlags=')
  theirs=$(mdir -a -i disk.img@@63S "::$3" | grep -cE '^[^ .].{11} +(<DIR>|[0-9]+) ' || true)
  echo "$label: entries: inspector $ours, mdir $theirs"
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 3 --runs 30 --export-json times.json \
      "env VEXATOUR_DRIVES=disk.img $INSPECT dir $2" \
      "mdir -a -i disk.img@@63S ::$3" >/dev/null
    python3 - <<'PY'
import json
r = json.load(open("times.json"))["results"]
a, b = r[0]["mean"], r[1]["mean"]
print(f"  vexatour-inspect dir: {a*1000:.2f} ms ± {r[0]['stddev']*1000:.2f}")
print(f"  mdir -a:              {b*1000:.2f} ms ± {r[1]['stddev']*1000:.2f}")
print(f"  ratio inspector/mdir: {a/b:.2f}")
PY
  else
    t() { local s e; s=$(date +%s%N); for _ in $(seq 20); do "$@" >/dev/null; done; e=$(date +%s%N); echo $(((e - s) / 20000)); }
    local a b
    a=$(t env VEXATOUR_DRIVES=disk.img "$INSPECT" dir "$2")
    b=$(t mdir -a -i disk.img@@63S "::$3")
    echo "  vexatour-inspect dir: ${a} us; mdir -a: ${b} us; ratio $(python3 -c "print(f'{$a/$b:.2f}')")"
  fi
}

compare "folder of $FILES" 'C:\BIG' /BIG
compare "root of 512" 'C:\' /
