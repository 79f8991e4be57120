# The benches' common part, sourced by each bench script: the inspector to time, the images
# built once by the real tools and kept between runs, and the paired runs against a peer.
#
#   VEXATOUR_BENCH_IMAGES   where the images are kept (default: build/bench-images of the
#                           checkout); an image is made again when its recipe changes
#   BENCH_RUNS              paired runs a measure (each script has its default)
#
# A bench script starts with
#
#   source "$(dirname "$0")/bench-lib.sh"
#   bench_init NAME "$@"       # $1: the inspector, default build/test/vexatour-inspect
#
# and then builds its images with bench_image and times with pair_run. It ends with
# bench_done, which exits 1 when a goal was missed.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BENCH_ROOT=$(cd "$BENCH_DIR/.." && pwd)
export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"
unset VEXATOUR_BACKUP_DRIVES VEXATOUR_VOLUMES

bench_init() { # name [inspector]
  BENCH_NAME=$1
  INSPECT=$(realpath "${2:-$BENCH_ROOT/build/test/vexatour-inspect}")
  [[ -x $INSPECT ]] || { echo "$BENCH_NAME: no inspector at $INSPECT" >&2; exit 1; }
  IMAGES=$(realpath -m "${VEXATOUR_BENCH_IMAGES:-$BENCH_ROOT/build/bench-images}")
  mkdir -p "$IMAGES"
  BENCH_MISSED=0
  BENCH_OUT=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench.XXXXXX")
  trap 'rm -rf "$BENCH_OUT"' EXIT
  for t in python3 sfdisk; do need "$t"; done
}

need() { command -v "$1" >/dev/null || { echo "$BENCH_NAME: $1 is needed" >&2; exit 1; }; }

# bench_image NAME RECIPE [ARG ...]: the folder $IMAGES/NAME made by the function RECIPE
# (run inside it with the ARGs), or kept from an earlier run when the recipe, its ARGs, the
# image helpers below and the tools they run are unchanged. IMAGE_DIR is the folder.
bench_image() {
  local name=$1 recipe=$2
  shift 2
  IMAGE_DIR=$IMAGES/$name
  local stamp
  stamp=$({ declare -f "$recipe" populate_tool ntfs_part mbr_disk; echo "$*"; cat \
    "$BENCH_DIR/make-fat32-tree.py" "$BENCH_DIR/check-runs.py" \
    "$BENCH_ROOT/tests/fixtures/ntfs-populate.c"; } | sha256sum | cut -c1-16)
  if [[ -f $IMAGE_DIR/.stamp && $(cat "$IMAGE_DIR/.stamp") == "$stamp" ]]; then
    echo "$name: kept from an earlier run ($IMAGE_DIR)"
    return
  fi
  echo "$name: building ($IMAGE_DIR)"
  rm -rf "$IMAGE_DIR" "$IMAGE_DIR.new"
  mkdir -p "$IMAGE_DIR.new"
  local t0=$SECONDS
  # In the background, so that the recipe runs under set -e (a subshell whose status is
  # tested would ignore it), and its first failing step ends it.
  (cd "$IMAGE_DIR.new" && "$recipe" "$@") &
  if ! wait $!; then
    rm -rf "$IMAGE_DIR.new"
    echo "$BENCH_NAME: building $name failed" >&2
    exit 1
  fi
  echo "$stamp" >"$IMAGE_DIR.new/.stamp"
  mv "$IMAGE_DIR.new" "$IMAGE_DIR"
  echo "$name: built in $((SECONDS - t0)) s, $(du -sh "$IMAGE_DIR" | cut -f1) on disk"
}

# The tests' populate helper (libntfs-3g), built with room for ENTRIES manifest lines; prints
# its path.
populate_tool() { # entries
  need gcc
  need faketime
  local src=$BENCH_ROOT/tests/fixtures/ntfs-populate.c
  local tool
  tool=$IMAGES/tools/populate-$1-$(sha256sum "$src" | cut -c1-12)
  if [[ ! -x $tool ]]; then
    mkdir -p "$IMAGES/tools"
    gcc -O2 -DMAX_ENTRIES="$1" -o "$tool.new" "$src" $(pkg-config --cflags --libs libntfs-3g)
    mv "$tool.new" "$tool"
  fi
  echo "$tool"
}

# An NTFS partition image of SECTORS sectors (sparse), made by mkntfs and filled by the
# populate helper from MANIFEST under a fixed clock, for a partition at sector START.
ntfs_part() { # part sectors start manifest [mkntfs option ...]
  local part=$1 sectors=$2 start=$3 manifest=$4
  shift 4
  need mkntfs
  local lines populate
  lines=$(wc -l <"$manifest")
  populate=$(populate_tool $(((lines + 16) / 1000 * 1000 + 1000)))
  truncate -s $((sectors * 512)) "$part"
  mkntfs -F -f -q -p "$start" -H 255 -S 63 "$@" "$part" >/dev/null 2>&1
  faketime '2020-01-01 00:00:00' "$populate" -s 1234ABCD "$part" "$manifest" >/dev/null
}

# The partition image PART becomes the disk image DISK: a master boot record whose one entry
# (type TYPE) starts at sector START (2048, or 63 for the legacy layout) in front of it. At a
# 1 MiB start the file system makes room in place (no copy of a large sparse image), else
# the partition is copied behind the table.
mbr_disk() { # part disk type start
  local part=$1 disk=$2 type=$3 start=$4 sectors
  sectors=$(($(stat -c %s "$part") / 512))
  if ((start * 512 % 4096 == 0)) && fallocate -i -o 0 -l $((start * 512)) "$part" 2>/dev/null; then
    mv "$part" "$disk"
  else
    truncate -s $(((start + sectors) * 512)) "$disk"
    dd if="$part" of="$disk" bs=1M seek=$((start * 512)) oflag=seek_bytes conv=notrunc,sparse \
      status=none
    rm "$part"
  fi
  # (sfdisk's note that the new partition holds a file system is no news here.)
  echo "$start,$sectors,$type" | sfdisk -q --no-reread --no-tell-kernel "$disk" 2>&1 >/dev/null |
    { grep -v ' contains a .* signature' || true; } >&2
}

# An NTFS disk (disk.img, the partition at 1 MiB, type 7) of SECTORS sectors made from
# MANIFEST, which is used up; with `bare`, also a copy of the bare partition (ntfsls.img) for
# ntfs-3g's tools, which read no partition table.
ntfs_disk() { # sectors manifest [bare]
  ntfs_part part.img "$1" 2048 "$2"
  rm "$2"
  if [[ ${3:-} == bare ]]; then cp --sparse=always part.img ntfsls.img; fi
  mbr_disk part.img disk.img 7 2048
}

# The images of IMAGE_DIR in use: DISK and PART (its bare partition, where kept), the drive
# map naming DISK, and their bytes read once so that the runs start from a warm cache.
use_image() {
  DISK=$IMAGE_DIR/disk.img
  PART=$IMAGE_DIR/ntfsls.img
  export VEXATOUR_DRIVES=$DISK
  cat "$IMAGE_DIR"/*.img >/dev/null
}

# files_backup_growth KIND RECIPE PEER MIB TIME: the files backup against the peer (PEER: a
# function that prints its command line for a disk) on the trees that RECIPE makes of
# 10,000, 100,000 and 1,000,000 files (up to LARGEST), then the growth of the peak memory
# with the files. At 1,000,000 files the goals: a peak of at most twice the peer's and at
# most MIB MiB, a time ratio of at most TIME; and an exponent of at most 1.0, over the whole
# range and from each size to the next.
files_backup_growth() {
  local kind=$1 recipe=$2 peer=$3 mib=$4 time=$5 files results=() goals name
  for files in 10000 100000 1000000; do
    ((files <= LARGEST)) || break
    name=$(tr 'A-Z' 'a-z' <<<"$kind")
    bench_image "$name-tree-$files" "$recipe" "$files"
    use_image
    echo "  inspector: $("$INSPECT" files-backup | sed -n 2p)"
    echo "  peer lines: $(eval "$($peer "$DISK")" | wc -l)"
    goals=()
    if ((files == 1000000)); then
      goals=(--goal 'peak<=2' --goal "ours_peak_mib<=$mib" --goal "wall<=$time")
    fi
    pair_run "$kind tree of $files files: files-backup / $($peer "$DISK" | cut -d' ' -f1-3)" \
      "$(cmdline "$INSPECT" files-backup)" "$($peer "$DISK")" \
      --files "$files" --json "$BENCH_OUT/$files.json" "${goals[@]}"
    results+=("$BENCH_OUT/$files.json")
  done
  if ((${#results[@]} > 1)); then
    pairs slope --label "$kind files backup: growth of the peak memory" \
      --goal 'ours_slope<=1.0' --goal 'ours_steepest<=1.0' "${results[@]}"
  fi
}

# pairs SUBCOMMAND ...: pairs.py, with a missed goal counted for bench_done.
pairs() {
  local rc=0
  python3 "$BENCH_DIR/pairs.py" "$@" || rc=$?
  case $rc in
    0) ;;
    3) BENCH_MISSED=$((BENCH_MISSED + 1)) ;;
    *) exit "$rc" ;;
  esac
}

# pair_run LABEL OURS PEER [pairs.py run option ...]: the paired runs (BENCH_RUNS of them,
# else the script's RUNS) of two command lines made by cmdline, the goals given as --goal.
pair_run() {
  local label=$1 ours=$2 peer=$3
  shift 3
  pairs run --label "$label" --ours "$ours" --peer "$peer" --runs "${BENCH_RUNS:-${RUNS:-11}}" "$@"
}

# A command line as one string that pairs.py splits back into the same words.
cmdline() { printf '%q ' "$@"; }

bench_done() {
  echo
  if ((BENCH_MISSED)); then
    echo "$BENCH_NAME: $BENCH_MISSED measure(s) missed a goal"
    exit 1
  fi
  echo "$BENCH_NAME: every goal met"
}
