#!/usr/bin/env python3
"""Fills a FAT32 volume that mkfs.fat has just made with a large tree, fast: the directory
slots (long-name slots and 8.3 entries) and the FAT are written directly, the files' one
cluster each is marked in the FAT and left unwritten (zeros in a sparse image).

    make-fat32-tree.py IMAGE OFFSET_BYTES FOLDERS FILES_PER_FOLDER

The root holds FOLDERS folders ("Folder 0001 of the tree", 8.3 name FOLD0001), each of them
FILES_PER_FOLDER files ("Document number 0000001 of the tree.txt", 8.3 name D0000001.TXT),
every name with its long-name slots. Both FATs are written; the FSInfo free count is set to
"unknown".
"""
import struct
import sys

FILE_DATE = (23 << 9) | (1 << 5) | 9  # 2003-01-09
FILE_TIME = (0 << 11) | (5 << 5)  # 00:05
EOC = 0x0FFFFFFF


def checksum(short):
    s = 0
    for b in short:
        s = (((s & 1) << 7) + (s >> 1) + b) & 0xFF
    return s


def lfn_slots(name, short):
    """The long-name slots of `name` for the 8.3 bytes `short`, in disk order."""
    units = [ord(c) for c in name]
    if len(units) % 13:
        units.append(0)
        while len(units) % 13:
            units.append(0xFFFF)
    count = len(units) // 13
    sum_ = checksum(short)
    out = []
    for k in range(count, 0, -1):
        part = units[(k - 1) * 13:k * 13]
        seq = k | (0x40 if k == count else 0)
        slot = struct.pack('<B10sBBB12sH4s', seq,
                           struct.pack('<5H', *part[0:5]), 0x0F, 0, sum_,
                           struct.pack('<6H', *part[5:11]), 0,
                           struct.pack('<2H', *part[11:13]))
        out.append(slot)
    return b''.join(out)


def entry(short, attr, cluster, size):
    return struct.pack('<11sBBBHHHHHHHI', short, attr, 0, 0, FILE_TIME, FILE_DATE, FILE_DATE,
                       cluster >> 16, FILE_TIME, FILE_DATE, cluster & 0xFFFF, size)


def main():
    image, offset, folders, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    with open(image, 'r+b') as f:
        f.seek(offset)
        boot = f.read(512)
        sector = struct.unpack_from('<H', boot, 11)[0]
        spc = boot[13]
        reserved, nfats = struct.unpack_from('<HB', boot, 14)
        total = struct.unpack_from('<I', boot, 32)[0]
        spf = struct.unpack_from('<I', boot, 36)[0]
        root = struct.unpack_from('<I', boot, 44)[0]
        fsinfo = struct.unpack_from('<H', boot, 48)[0]
        cluster_bytes = sector * spc
        fat_at = offset + reserved * sector
        data_at = fat_at + nfats * spf * sector
        clusters = (total - reserved - nfats * spf) // spc
        fat = bytearray(spf * sector)
        struct.pack_into('<II', fat, 0, 0x0FFFFFF8, 0x0FFFFFFF)
        next_free = [root]

        def take(n):
            first = next_free[0]
            if first + n > clusters + 2:
                sys.exit('make-fat32-tree: the volume is too small for the tree')
            for c in range(first, first + n):
                struct.pack_into('<I', fat, 4 * c, c + 1 if c < first + n - 1 else EOC)
            next_free[0] = first + n
            return first

        def chain_of(nbytes):
            return take(max(1, -(-nbytes // cluster_bytes)))

        def write_dir(first, data):
            # The folder's clusters are consecutive: one write.
            f.seek(data_at + (first - 2) * cluster_bytes)
            f.write(data)

        folder_slots = []
        root_bytes = 0
        names = []
        for d in range(1, folders + 1):
            name = 'Folder %04d of the tree' % d
            short = b'FOLD%04d   ' % d
            names.append((name, short))
            root_bytes += len(lfn_slots(name, short)) + 32
        root_first = chain_of(root_bytes)
        assert root_first == root
        root_data = bytearray()
        for d, (name, short) in enumerate(names, 1):
            lfn = lfn_slots('Document number %07d of the tree.txt' % 0, b'D0000000TXT')
            dir_bytes = 64 + per * (len(lfn) + 32)
            first = chain_of(dir_bytes)
            root_data += lfn_slots(name, short) + entry(short, 0x10, first, 0)
            data = bytearray(entry(b'.          ', 0x10, first, 0))
            data += entry(b'..         ', 0x10, 0, 0)
            base = (d - 1) * per
            for i in range(1, per + 1):
                n = base + i
                fname = 'Document number %07d of the tree.txt' % n
                fshort = b'D%07dTXT' % n
                c = take(1)
                data += lfn_slots(fname, fshort) + entry(fshort, 0x20, c, 100 + n % 900)
            write_dir(first, data)
        write_dir(root_first, root_data)
        for k in range(nfats):
            f.seek(fat_at + k * spf * sector)
            f.write(fat)
        f.seek(offset + fsinfo * sector + 488)
        f.write(struct.pack('<II', 0xFFFFFFFF, 0xFFFFFFFF))


if __name__ == '__main__':
    main()
