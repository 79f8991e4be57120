#!/usr/bin/env python3
"""The reads of the integrity check of an NTFS partition, worked out from the volume.

    check-runs.py --start SECTOR VOLUME.txt BITMAP-RECORD.txt BITMAP.bin DISK [--copy OUT]
    check-runs.py --read RUNS.txt DISK

The first form takes what ntfs-3g's tools say of the partition at sector SECTOR of DISK
(`ntfsinfo -m`: the cluster size, the clusters, the MFT's first cluster; `ntfsinfo -v -i 6`: the
bitmap's runs; `ntfscat $Bitmap`: the bitmap) and prints the check's reads, one a line as
"OFFSET LENGTH" in bytes of DISK, after a first line with their count and bytes:

  - the partition table: two sectors from sector 0 (the partition is the disk's first);
  - the bitmap's record, record 6 of the MFT;
  - the bitmap's runs, whole clusters, in order;
  - the clusters the bitmap marks in use, below the volume's cluster count: a bitmap byte of
    eight used clusters as eight clusters, any other byte bit by bit; neighbours taken
    together up to 2 MiB a read.

With --copy the bytes of those reads are written into OUT, one behind the other, in the same
order. The second form reads the runs of RUNS.txt from DISK in place, one pread each into
one buffer, as a plain reader would.
"""
import argparse
import os
import re
import sys

MOST = 2 << 20
SECTOR = 512


def field(text, name):
    m = re.search(rf"^\s*{re.escape(name)}:?\s+(\d+)", text, re.M)
    if not m:
        sys.exit(f"check-runs: no '{name}' in the volume's description")
    return int(m.group(1))


def bitmap_runs(text):
    """(first cluster, clusters) of the $DATA runs listed after 'Runlist:'."""
    runs = []
    at = text.find("Dumping attribute $DATA")
    for m in re.finditer(r"(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s*$",
                         text[at:], re.M):
        runs.append((int(m.group(2), 16), int(m.group(3), 16)))
    if not runs:
        sys.exit("check-runs: the bitmap's record lists no runs")
    return runs


def check_reads(start, volume, record, bitmap):
    cluster = field(volume, "Cluster Size")
    clusters = field(volume, "Volume Size in Clusters")
    mft = field(volume, "LCN of Data Attribute for FILE_MFT")
    recsize = field(volume, "MFT Record Size")
    base = start * SECTOR
    reads = [(0, 2 * SECTOR), (base + mft * cluster + 6 * recsize, recsize)]
    reads += [(base + lcn * cluster, n * cluster) for lcn, n in bitmap_runs(record)]

    runs = []
    first = length = 0
    most = MOST // cluster

    def add(c, n):
        nonlocal first, length
        if length and c == first + length and length + n <= most:
            length += n
            return
        if length:
            runs.append((first, length))
        first, length = c, n

    for i in range(min(clusters // 8 + 1, len(bitmap))):
        b = bitmap[i]
        if b == 0:
            continue
        if b == 0xFF and i * 8 + 7 < clusters:
            add(i * 8, 8)
            continue
        for k in range(8):
            if (b >> k) & 1 and i * 8 + k < clusters:
                add(i * 8 + k, 1)
    if length:
        runs.append((first, length))
    reads += [(base + c * cluster, n * cluster) for c, n in runs]
    used = sum(n for _, n in runs)
    return reads, clusters, used


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--start", type=int)
    ap.add_argument("--copy")
    ap.add_argument("--read", action="store_true")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args()
    if a.read:
        runs, disk = a.files
        fd = os.open(disk, os.O_RDONLY)
        buf = bytearray(MOST)
        view = memoryview(buf)
        for line in open(runs).readlines()[1:]:
            offset, length = map(int, line.split())
            os.preadv(fd, [view[:length]], offset)
        return
    volume, record, bitmap, disk = a.files
    reads, clusters, used = check_reads(a.start, open(volume).read(), open(record).read(),
                                        open(bitmap, "rb").read())
    total = sum(n for _, n in reads)
    small = sum(1 for _, n in reads if n < 65536)
    print(f"Reads={len(reads)} BytesRead={total} ({small} reads under 64 KiB;"
          f" {used} of {clusters} clusters in use)")
    for offset, length in reads:
        print(offset, length)
    if a.copy:
        with open(disk, "rb") as src, open(a.copy, "wb") as out:
            for offset, length in reads:
                src.seek(offset)
                out.write(src.read(length))


if __name__ == "__main__":
    main()
