#!/usr/bin/env bash
# Times every inspector command on hostile FAT disks made here (tests/fixtures/
# make-hostile-fat.sh: chains cross-linked by 64,000 entries or looping on one cluster, a root
# through the whole volume, a folder of 67,200 slots, a FAT claiming 2^28 entries on a sparse
# 130 GiB image, 127 partitions on a sparse 2 TiB disk; and a sparse FAT32 volume of a
# million files, 16 folders of 62,500), with /usr/bin/time -v for the wall time and the peak
# memory, and holds each run to its goal on an optimised build:
#
#   images of 128 MB or less     2 s and 256 MB
#   sparse images                5 s and 512 MB
#
# Prints one line a run and exits 1 when a run misses its goal.
#
#   bash bench/hostile-fat.sh [path/to/vexatour-inspect]
set -euo pipefail
INSPECT=$(realpath "${1:-./vexatour-inspect}")
[[ -x $INSPECT ]] || { echo "hostile-fat: no inspector at $INSPECT" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "hostile-fat: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TZ=UTC
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

missed=0
# kind, seconds, megabytes, then the commands (a | between the words of one command).
run_kind() {
    local kind=$1 seconds=$2 mb=$3
    shift 3
    bash "$HERE/../tests/fixtures/make-hostile-fat.sh" "$kind" "$WORK/$kind.img" >/dev/null
    local backup=""
    [[ -e $WORK/$kind.img.backup ]] && backup=$WORK/$kind.img.backup
    for cmd in "$@"; do
        IFS='|' read -r -a words <<<"$cmd"
        VEXATOUR_DRIVES=$WORK/$kind.img VEXATOUR_BACKUP_DRIVES=$backup \
            /usr/bin/time -v -o "$WORK/time" "$INSPECT" "${words[@]}" >/dev/null 2>"$WORK/err" || true
        local wall rss
        wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$WORK/time" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
        rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time")
        local verdict=ok
        if awk -v w="$wall" -v s="$seconds" -v r="$rss" -v m="$mb" \
            'BEGIN { exit !(w > s || r > m * 1024) }'; then
            verdict=MISSED
            missed=1
        fi
        printf '%-10s %-14s %6.2f s %8.1f MB   goal %s s %s MB   %s\n' "$kind" "${words[*]}" \
            "$wall" "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')" "$seconds" "$mb" "$verdict"
    done
    rm -f "$WORK/$kind.img" "$WORK/$kind.img.backup"
}

all=(volumes "dir|C:\\" "backup|C:" "integrity|C:" files-backup)
run_kind crosslink 2 256 "${all[@]}"
run_kind selfloop 2 256 "${all[@]}"
run_kind rootloop 2 256 "${all[@]}"
run_kind foldercap 2 256 "${all[@]}" "dir|C:\\BIG"
run_kind sparsefat 5 512 "${all[@]}"
run_kind manyparts 5 512 "${all[@]}" "dir|Z:\\"
run_kind million 5 512 volumes "dir|C:\\DIR00015" "integrity|C:" files-backup
exit $missed
