#include "disk/partitions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "disk/gpt.h"
#include "disk/layout.h"
#include "disk/sector_io.h"
#include "model/program.h"

namespace vexa::disk {

namespace {

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
// The most sectors whose bytes a 64-bit signed position reaches.
constexpr uint64_t kMaxSectors64 = (uint64_t(1) << 63) / kSectorBytes;

// The reserved sectors in front of the first FAT, from the boot sector. The boot sector is
// itself the first of them, so a count of 0 is no volume's: the one sector of the legacy
// layout is taken instead.
uint32_t LayoutReservedSectors(const platform::Bytes& boot) {
  const uint16_t reserved = boot.u16(fat16_boot::kReservedSectors);
  return reserved == 0 ? 1 : reserved;
}

// Whether the link entry of a table sector names an extended partition, so that another
// extended boot record follows. Any other type there (a second primary partition, say) is
// no link: its sectors are that partition's own, not a table.
bool LinksOn(const platform::Bytes& table) {
  return IsExtendedType(table.u8(EntryField(mbr::kLinkEntry, mbr_entry::kType)));
}

// Whether a sector ends in the table signature; a sector without it holds no table.
bool IsTableSector(const platform::Bytes& sector) {
  return sector.u8(mbr::kSignature) == mbr::kSignatureFirst &&
         sector.u8(mbr::kSignature + 1) == mbr::kSignatureSecond;
}

// The start field of a table sector's entry `entry`.
uint32_t StartField(const platform::Bytes& table, size_t entry) {
  return table.u32(EntryField(entry, mbr_entry::kFirstSector));
}

// Whether 8 bytes at `at` of a boot sector spell `name`.
bool NameAt(const platform::Bytes& boot, size_t at, const char* name) {
  for (size_t i = 0; i < 8; ++i)
    if (boot.u8(at + i) != uint8_t(name[i])) return false;
  return true;
}

// The four entries of a master boot record.
constexpr size_t kMbrEntries = 4;

uint8_t EntryType(const platform::Bytes& table, size_t entry) {
  return table.u8(EntryField(entry, mbr_entry::kType));
}

// Whether an entry of the master boot record holds a primary partition: a used entry of some
// sectors that is no extended partition. (An entry of a type and no sectors holds nothing.)
bool IsPrimaryEntry(const platform::Bytes& mbr, size_t entry) {
  const uint8_t type = EntryType(mbr, entry);
  return type != 0 && !IsExtendedType(type) &&
         mbr.u32(EntryField(entry, mbr_entry::kSectorCount)) != 0;
}

// The entry lettered first: the first primary partition in table order. A table without
// one gives its first entry, whatever it holds, as it always has, unless that is the extended
// partition, which is no drive (kMbrEntries: its logical drives come first).
size_t FirstPrimaryEntry(const platform::Bytes& mbr) {
  for (size_t k = 0; k < kMbrEntries; ++k)
    if (IsPrimaryEntry(mbr, k)) return k;
  return IsExtendedType(EntryType(mbr, 0)) ? kMbrEntries : 0;
}

// The entry of the extended partition: the first entry of an extended type (a second one
// is damage, and is passed over); kMbrEntries when there is none.
size_t ExtendedEntry(const platform::Bytes& mbr) {
  for (size_t k = 0; k < kMbrEntries; ++k)
    if (IsExtendedType(EntryType(mbr, k))) return k;
  return kMbrEntries;
}

// The FATs in front of the root directory. A FAT16 volume without a FAT is no volume's
// either: a count of 0 is taken as the legacy layout's two.
uint32_t LayoutFatCount(const Partition& e) { return e.FatCount == 0 ? 2 : e.FatCount; }

}  // namespace

uint16_t NtfsClusterSectors(uint8_t clusterByte) {
  if (clusterByte <= 0x80) return clusterByte;
  const unsigned shift = 256u - clusterByte;
  if (shift >= 64 || (uint64_t(1) << shift) * kSectorBytes > ntfs_boot::kMaxClusterBytes) return 0;
  return uint16_t(1u << shift);
}

uint32_t NtfsSizeSectors(uint8_t sizeByte, uint16_t clusterSectors) {
  const int v = int8_t(sizeByte);
  uint64_t bytes = 0;
  if (v > 0)
    bytes = uint64_t(v) * clusterSectors * kSectorBytes;
  else if (v < 0 && -v <= 16)  // 2^16 is the largest size a volume can have
    bytes = uint64_t(1) << -v;
  if (bytes < kSectorBytes || bytes > ntfs_boot::kSizeLimitBytes || bytes % kSectorBytes != 0)
    return 0;
  return uint32_t(bytes / kSectorBytes);
}

int32_t PartitionCylinders(uint64_t sectors, uint16_t heads, uint16_t spt) {
  if (heads == 0 || spt == 0) return 0;
  double c = std::nearbyint((double(sectors) + double(spt)) / (double(heads) * double(spt)));
  if (c > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(c);
}

Partition TableEntry(const platform::Bytes& sector, size_t entry) {
  Partition e;
  e.FsType = sector.u8(EntryField(entry, mbr_entry::kType));
  e.Heads = uint16_t(sector.u8(EntryField(entry, mbr_entry::kEndHead)) + 1);
  e.SectorsPerTrack =
      uint16_t(sector.u8(EntryField(entry, mbr_entry::kEndSector)) & mbr_entry::kSectorMask);
  e.SectorCount = sector.u32(EntryField(entry, mbr_entry::kSectorCount));
  e.Cylinders = PartitionCylinders(e.SectorCount, e.Heads, e.SectorsPerTrack);
  return e;
}

bool IsFat32Boot(const platform::Bytes& boot) {
  return boot.u16(fat16_boot::kSectorsPerFat) == 0 && boot.u32(fat32_boot::kSectorsPerFat) != 0;
}

bool HasKnownSerial(uint16_t t) { return IsFat16(t) || t == kFsNtfs || IsFat32(t); }

uint32_t SerialForType(uint16_t t, const platform::Bytes& boot) {
  if (IsFat16(t)) return boot.u32(fat16_boot::kSerial);
  if (t == kFsNtfs) return boot.u32(ntfs_boot::kSerial);  // the low half of the 64-bit serial
  if (t == kFsFat32) return boot.u32(fat32_boot::kSerial);
  // Type 0x0C was read as no volume's: its serial is taken only where the boot sector is a
  // FAT32 one.
  if (t == kFsFat32Lba) return IsFat32Boot(boot) ? boot.u32(fat32_boot::kSerial) : 0;
  return 0;
}

uint16_t FsTypeOfBootSector(const platform::Bytes& boot) {
  if (!IsTableSector(boot)) return kFsGpt;  // the boot signature is the table's
  if (NameAt(boot, ntfs_boot::kOemName, "NTFS    ")) return kFsNtfs;
  if (NameAt(boot, fat32_boot::kFsName, "FAT32   ") && IsFat32Boot(boot)) return kFsFat32Lba;
  if (NameAt(boot, fat16_boot::kFsName, "FAT16   ")) return kFsFat16;
  if (NameAt(boot, fat16_boot::kFsName, "FAT12   ")) return kFsFat12;
  return kFsGpt;
}

uint64_t PartitionStartSector(const Partition& e) {
  if (e.TableKind == kTableGpt) return e.TableStart;
  if (e.TableStart != 0) return uint64_t(e.TableSector) + e.TableStart;
  return uint64_t(e.TableSector) + e.SectorsPerTrack;
}

uint32_t Fat32ClusterCount(const Partition& e) {
  if (e.ClusterSectors == 0) return 0;
  if (e.Fat1Sector < e.StartSector || e.DataSector < e.Fat1Sector) return 0;
  const int64_t data = int64_t(e.SectorCount) - (int64_t(e.DataSector) - int64_t(e.StartSector));
  if (data <= 0) return 0;
  // No more clusters than the FAT has entries for (the first two stand for none).
  const uint64_t entries = uint64_t(e.SectorsPerFat) * (kSectorBytes / 4);
  const uint64_t held = entries > 2 ? entries - 2 : 0;
  return uint32_t(std::min<uint64_t>(uint64_t(data) / e.ClusterSectors, held));
}

void ApplyBootSector(Partition& e, const platform::Bytes& boot) {
  e.StartSector = PartitionStartSector(e);
  e.Fat1Sector = uint64_t(e.StartSector) + 1;
  e.ClusterSectors = boot.u8(boot_sector::kClusterSectors);
  e.VolumeSerial = SerialForType(e.FsType, boot);
  if (IsFat16(e.FsType)) {
    e.FatCount = boot.u8(fat16_boot::kFatCount);
    e.SectorsPerFat = boot.u16(fat16_boot::kSectorsPerFat);
    const uint64_t fatSectors = uint64_t(LayoutFatCount(e)) * e.SectorsPerFat;
    e.Fat1Sector = uint64_t(e.StartSector) + LayoutReservedSectors(boot);
    // With one FAT there is no second copy: the first stands for it, so that what reads
    // "the second FAT" reads a FAT and not the root directory behind it.
    e.Fat2Sector = LayoutFatCount(e) > 1 ? uint64_t(e.Fat1Sector) + e.SectorsPerFat
                                         : e.Fat1Sector;
    e.RootDirSector = uint64_t(e.Fat1Sector) + fatSectors;
    // Rounded up: the last sector of a root whose entry count is not a multiple of 16 still
    // holds entries, and the data area begins behind it.
    const uint32_t rootEntries = boot.u16(fat16_boot::kRootEntries);
    e.RootDirSectors = uint32_t(
        (uint64_t(rootEntries) * fat16_boot::kRootSlotBytes + kSectorBytes - 1) / kSectorBytes);
    e.DataSector = uint64_t(e.RootDirSector) + e.RootDirSectors;
  } else if (IsFat32(e.FsType) && IsFat32Boot(boot)) {
    // The FATs behind the reserved sectors, the data area behind them; the root directory is
    // a chain of clusters like any folder, so it has no sectors of its own.
    e.FatCount = boot.u8(fat16_boot::kFatCount);
    e.SectorsPerFat = boot.u32(fat32_boot::kSectorsPerFat);
    e.Fat1Sector = uint64_t(e.StartSector) + LayoutReservedSectors(boot);
    e.Fat2Sector = LayoutFatCount(e) > 1 ? uint64_t(e.Fat1Sector) + e.SectorsPerFat
                                         : e.Fat1Sector;
    e.DataSector = uint64_t(e.Fat1Sector) + uint64_t(LayoutFatCount(e)) * e.SectorsPerFat;
    e.RootDirSectors = 0;
    e.RootCluster = boot.u32(fat32_boot::kRootCluster) & 0x0FFFFFFFu;
    e.ClusterCount = Fat32ClusterCount(e);
    e.RootDirSector =
        e.RootCluster >= 2 && uint64_t(e.RootCluster) < uint64_t(e.ClusterCount) + 2
            ? uint64_t(e.DataSector) + uint64_t(e.RootCluster - 2) * e.ClusterSectors
            : 0;
  } else if (e.FsType == kFsNtfs) {
    // A partition described by a 32-bit boot record entry cannot hold more than 2^32 - 1
    // sectors; a larger count in the boot sector is not this partition's, so the table's
    // stays. A GUID entry's partition can be as large as the 64-bit byte range.
    e.ClusterSectors = NtfsClusterSectors(boot.u8(boot_sector::kClusterSectors));
    const uint64_t total = boot.u64(ntfs_boot::kTotalSectors);
    if (total <= (e.TableKind == kTableGpt ? kMaxSectors64 : kMax32)) e.SectorCount = total;
    e.ClusterCount = e.ClusterSectors ? e.SectorCount / e.ClusterSectors : 0;
    e.RecordSectors = NtfsSizeSectors(boot.u8(ntfs_boot::kRecordClusters), e.ClusterSectors);
    e.IndexBufferSectors = NtfsSizeSectors(boot.u8(ntfs_boot::kIndexClusters), e.ClusterSectors);
    e.MftSector = double(boot.u64(ntfs_boot::kMftCluster)) * e.ClusterSectors;
    e.MftMirrorSector = double(boot.u64(ntfs_boot::kMftMirrorCluster)) * e.ClusterSectors;
  }
}

uint32_t Fat16ClusterCount(const Partition& e) {
  if (e.ClusterSectors == 0) return 0;
  // The reserved sectors are those ApplyBootSector put in front of the first FAT.
  if (e.Fat1Sector < e.StartSector) return 0;
  const int64_t reserved = int64_t(e.Fat1Sector) - int64_t(e.StartSector);
  int64_t data = int64_t(e.SectorCount) - reserved -
                 int64_t(LayoutFatCount(e)) * int64_t(e.SectorsPerFat) -
                 int64_t(e.RootDirSectors);
  if (data <= 0) return 0;
  return uint32_t(data / e.ClusterSectors);
}

void ReadPartitionTables(Program& p) {
  DiskState& d = p.disk;
  d.PartitionCount = 0;
  d.RawPartitions.clear();
  SizeBuffer(d.SystemBuffer(), kSectorBytes);

  // Primary partitions: the first primary partition of each system disk's master boot record,
  // or every partition of its GUID table.
  // The extended partition of each drive that has one, in drive order: where its first boot
  // record lies, and the sectors per track of the drive's first entry.
  struct Chain {
    uint16_t driveNumber;
    uint64_t start;
    uint16_t sectorsPerTrack;
  };
  std::vector<Chain> chains;
  std::vector<Partition> otherPrimaries;  // the primary partitions behind each disk's first
  for (int n = 0; n < d.DriveCount && size_t(n) < d.PhysicalDrives.size(); ++n) {
    const PhysicalDrive& drive = d.PhysicalDrives[size_t(n)];
    if (drive.DriveKind != 0) continue;
    if (OpenPhysicalDrive(p, n) == -1) continue;  // a drive that does not open adds nothing
    platform::Bytes mbr = ReadOneSector(p, 0);
    const bool protective = IsProtectiveMbr(mbr);
    std::vector<GptPartition> gpt;
    if (protective && ReadGptPartitions(p, DeviceSectors(p, Side::System), gpt)) {
      // The geometry is the drive's: a GUID entry has no cylinders, heads or sectors.
      const uint16_t heads = uint16_t(std::max<int16_t>(drive.TracksPerCylinder, 0));
      const uint16_t spt = uint16_t(std::max<int16_t>(drive.SectorsPerTrack, 0));
      for (const GptPartition& g : gpt) {
        Partition e;
        e.TableKind = kTableGpt;
        e.TableStart = g.FirstSector;
        e.TableSector = g.EntrySector;
        e.SectorCount = g.LastSector - g.FirstSector + 1;
        e.Heads = heads;
        e.SectorsPerTrack = spt;
        e.Cylinders = PartitionCylinders(e.SectorCount, heads, spt);
        e.DriveNumber = uint16_t(n + 1);
        // The entry's type GUID names a use, not a file system: the boot sector says which.
        e.FsType = FsTypeOfBootSector(ReadOneSector(p, double(g.FirstSector)));
        d.RawPartitions.push_back(e);
      }
      CloseDrive(p);
      continue;
    }
    // (A protective record whose GUID table fails its checks is read as a table of its own:
    // one partition of type 0xEE, which nothing reads.)
    mbr = ReadOneSector(p, 0);
    auto entryOf = [&](size_t k) {
      Partition e = TableEntry(mbr, k);
      e.DriveNumber = uint16_t(n + 1);
      e.TableSector = 0;
      e.TableStart = StartField(mbr, k);
      return e;
    };
    // Lettered as Windows NT letters a disk: its first primary partition now, its logical
    // drives behind every disk's first, its other primary partitions last.
    const size_t first = FirstPrimaryEntry(mbr);
    if (first < kMbrEntries) d.RawPartitions.push_back(entryOf(first));
    const size_t extended = ExtendedEntry(mbr);
    if (extended < kMbrEntries) {
      // Carried in 64 bits: a record beyond 4 GiB keeps its true sector number. An entry
      // without a start field has its record right behind the first partition, which starts
      // one track in.
      const Partition lead = entryOf(first < kMbrEntries ? first : 0);
      const uint32_t field = StartField(mbr, extended);
      chains.push_back({uint16_t(n + 1),
                        field != 0 ? field : uint64_t(lead.SectorCount) + lead.SectorsPerTrack,
                        lead.SectorsPerTrack});
    }
    for (size_t k = 0; k < kMbrEntries; ++k)
      if (k != first && IsPrimaryEntry(mbr, k)) otherPrimaries.push_back(entryOf(k));
    CloseDrive(p);
  }

  // Logical drives: a chain of extended boot records. Each record's first entry gives its
  // drive's start from the record, its link entry the next record's from the extended
  // partition's start. A start field of 0 gives no place (a partition cannot start on its own
  // table): the record is then looked for where the cylinder layout puts it, right behind the
  // drive before it, one track before the next drive.
  for (const Chain& chain : chains) {
    if (OpenPhysicalDrive(p, chain.driveNumber - 1) == -1) continue;
    const uint64_t extended = chain.start;
    uint64_t e = extended;
    for (int k = 0; k < kMaxChain; ++k) {
      platform::Bytes ebr = ReadOneSector(p, double(e));
      // Where no boot record is (a sector without the signature, or a read that failed and
      // left zeros), the chain has ended: the sector describes no drive.
      if (!IsTableSector(ebr)) break;
      Partition entry = TableEntry(ebr);
      entry.DriveNumber = chain.driveNumber;
      entry.TableSector = e;
      entry.TableStart = StartField(ebr, 0);
      d.RawPartitions.push_back(entry);
      const uint32_t link = StartField(ebr, mbr::kLinkEntry);
      e = link != 0 ? extended + link : e + uint64_t(entry.SectorCount) + chain.sectorsPerTrack;
      if (!LinksOn(ebr)) break;
    }
    CloseDrive(p);
  }
  d.RawPartitions.insert(d.RawPartitions.end(), otherPrimaries.begin(), otherPrimaries.end());
  d.PartitionCount = int16_t(d.RawPartitions.size());
  if (d.PartitionCount == 0) return;

  // Boot sectors.
  for (Partition& e : d.RawPartitions) {
    e.StartSector = PartitionStartSector(e);
    e.Fat1Sector = uint64_t(e.StartSector) + 1;
    if (OpenPhysicalDrive(p, e.DriveNumber - 1) == -1) continue;
    platform::Bytes boot = ReadOneSector(p, double(e.StartSector));
    ApplyBootSector(e, boot);
    CloseDrive(p);
  }

  for (Partition& e : d.RawPartitions)
    if (IsFat16(e.FsType) && e.ClusterSectors != 0) e.ClusterCount = Fat16ClusterCount(e);

  d.ConfigureMenuEnabled = true;
  d.LogicalMenuEnabled = true;
}

void BuildVolumeList(Program& p) {
  DiskState& d = p.disk;
  const int count = d.PartitionCount < 0 ? 0 : d.PartitionCount;
  d.VolumeList.assign(size_t(count) + 1, Partition{});
  SizeBuffer(d.SystemBuffer(), kSectorBytes);
  for (auto& r : d.RawPartitions) r.LetterTaken = 0;

  auto copyOf = [](const Partition& r) {
    Partition c = r;
    c.LetterTaken = 0;
    return c;
  };

  for (int n = 0; n < count; ++n) {
    const Partition& raw = d.RawPartitions[size_t(n)];
    const double v = raw.VolumeSerial;
    for (int a = 0; a < count; ++a) {
      Partition& slot = d.RawPartitions[size_t(a)];
      if (slot.LetterTaken) continue;
      if (OpenVolume(p, char(DriveLetter(a))) == -1) {
        d.VolumeList[size_t(a)] = copyOf(slot);
        slot.LetterTaken = 1;
        break;
      }
      platform::Bytes boot = ReadOneSector(p, 0);
      CloseDrive(p);
      // A serial decides only between partitions whose type says where it lies; a partition
      // of another type keeps the letter of its place in the table.
      bool match = HasKnownSerial(slot.FsType)
                       ? HasKnownSerial(raw.FsType) && double(SerialForType(slot.FsType, boot)) == v
                       : a == n;
      if (match) {
        d.VolumeList[size_t(a)] = copyOf(raw);
        slot.LetterTaken = 1;
        break;
      }
    }
  }
  p.Backups.assign(d.VolumeList.size(), PartitionBackupState{});
}

}  // namespace vexa::disk
