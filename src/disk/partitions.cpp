#include "disk/partitions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "disk/boot_sector.h"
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
uint32_t LayoutReservedSectors(const FatBoot& fat) {
  return fat.reservedSectors == 0 ? 1 : fat.reservedSectors;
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

// The four entries of a master boot record.
constexpr size_t kMbrEntries = 4;

uint8_t EntryType(const platform::Bytes& table, size_t entry) {
  return table.u8(EntryField(entry, mbr_entry::kType));
}

uint32_t SectorCountField(const platform::Bytes& table, size_t entry) {
  return table.u32(EntryField(entry, mbr_entry::kSectorCount));
}

// Whether an entry of the master boot record holds a primary partition: a used entry of some
// sectors that is no extended partition. (An entry of a type and no sectors holds nothing.)
bool IsPrimaryEntry(const platform::Bytes& mbr, size_t entry) {
  const uint8_t type = EntryType(mbr, entry);
  return type != 0 && !IsExtendedType(type) && SectorCountField(mbr, entry) != 0;
}

// The entry lettered first: the first primary partition in table order. A table without
// one gives its first entry, whatever it holds, as it always has, unless that is the extended
// partition, which is no drive, or holds no sectors (kMbrEntries: its logical drives come
// first).
size_t FirstPrimaryEntry(const platform::Bytes& mbr) {
  for (size_t k = 0; k < kMbrEntries; ++k)
    if (IsPrimaryEntry(mbr, k)) return k;
  return IsExtendedType(EntryType(mbr, 0)) || SectorCountField(mbr, 0) == 0 ? kMbrEntries : 0;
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

uint16_t NtfsClusterSectors(uint8_t clusterByte, uint32_t sectorBytes) {
  if (clusterByte <= 0x80) return clusterByte;
  const unsigned shift = 256u - clusterByte;
  if (shift >= 32 || (uint64_t(1) << shift) * sectorBytes > ntfs_boot::kMaxClusterBytes) return 0;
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

bool HasKnownSerial(uint16_t t) { return IsFat16(t) || t == kFsNtfs || IsFat32(t); }

namespace {

uint32_t SerialOf(uint16_t t, const BootSector& parsed, const platform::Bytes& boot) {
  if (parsed.kind != VolumeKind::Unknown) return parsed.serial;
  // A boot sector that names no file system is read where the type keeps its serial, as
  // before the names were known.
  if (IsFat16(t)) return boot.u32(fat16_boot::kSerial);
  if (t == kFsNtfs) return boot.u32(ntfs_boot::kSerial);  // the low half of the 64-bit serial
  if (t == kFsFat32) return boot.u32(fat32_boot::kSerial);
  // Type 0x0C was read as no volume's: its serial is taken only where the boot sector is a
  // FAT32 one.
  if (t == kFsFat32Lba) return IsFat32Boot(boot) ? boot.u32(fat32_boot::kSerial) : 0;
  return 0;
}

}  // namespace

uint32_t SerialForType(uint16_t t, const platform::Bytes& boot) {
  return SerialOf(t, ParseBootSector(boot), boot);
}

uint64_t PartitionStartSector(const Partition& e) {
  if (e.TableKind != kTableMbr) return e.TableStart;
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
  const BootSector b = ParseBootSector(boot);
  e.Holds = b.kind;
  e.FsType = TypeForContents(e.TableKind, e.FsType, b.kind);
  e.StartSector = PartitionStartSector(e);
  e.Fat1Sector = uint64_t(e.StartSector) + 1;
  // The boot sector counts in the volume's own sectors; the record, in 512-byte ones.
  const uint32_t scale = b.sectorScale();
  const uint64_t clusterSectors = uint64_t(b.clusterSectors) * scale;
  e.ClusterSectors = clusterSectors <= 0xFFFF ? uint16_t(clusterSectors) : 0;
  e.VolumeSerial = SerialOf(e.FsType, b, boot);
  const FatBoot& fat = b.fat;
  // A volume without a table is as large as its boot sector says, within the disk.
  if (e.TableKind == kTableNone && (IsReadFat(e.FsType) || e.FsType == kFsFat12))
    e.SectorCount = std::min<uint64_t>(e.SectorCount, fat.totalSectors * scale);
  if (IsUnreadKind(b.kind)) {
    // Not read, and laid out by none of the types: an exFAT volume is sized as its boot
    // sector says, an encrypted one says nothing of its own.
    if (b.kind == VolumeKind::Exfat) e.ClusterCount = b.exfat.clusterCount;
  } else if (IsFat16(e.FsType)) {
    e.FatCount = uint16_t(fat.fatCount);
    e.SectorsPerFat = (fat.wide ? 0 : fat.sectorsPerFat) * scale;
    const uint64_t fatSectors = uint64_t(LayoutFatCount(e)) * e.SectorsPerFat;
    e.Fat1Sector = uint64_t(e.StartSector) + uint64_t(LayoutReservedSectors(fat)) * scale;
    // With one FAT there is no second copy: the first stands for it, so that what reads
    // "the second FAT" reads a FAT and not the root directory behind it.
    e.Fat2Sector = LayoutFatCount(e) > 1 ? uint64_t(e.Fat1Sector) + e.SectorsPerFat
                                         : e.Fat1Sector;
    e.RootDirSector = uint64_t(e.Fat1Sector) + fatSectors;
    // Rounded up to whole sectors of the volume: the last sector of a root whose entry count
    // is not a multiple of a sector's slots still holds entries, and the data area begins
    // behind it.
    const uint64_t rootBytes = uint64_t(fat.rootEntries) * fat16_boot::kRootSlotBytes;
    e.RootDirSectors = uint32_t((rootBytes + b.sectorBytes - 1) / b.sectorBytes * scale);
    e.DataSector = uint64_t(e.RootDirSector) + e.RootDirSectors;
  } else if (IsFat32(e.FsType) && fat.wide) {
    // The FATs behind the reserved sectors, the data area behind them; the root directory is
    // a chain of clusters like any folder, so it has no sectors of its own.
    e.FatCount = uint16_t(fat.fatCount);
    e.SectorsPerFat = fat.sectorsPerFat <= kMax32 / scale ? fat.sectorsPerFat * scale : 0;
    e.Fat1Sector = uint64_t(e.StartSector) + uint64_t(LayoutReservedSectors(fat)) * scale;
    e.Fat2Sector = LayoutFatCount(e) > 1 ? uint64_t(e.Fat1Sector) + e.SectorsPerFat
                                         : e.Fat1Sector;
    e.DataSector = uint64_t(e.Fat1Sector) + uint64_t(LayoutFatCount(e)) * e.SectorsPerFat;
    e.RootDirSectors = 0;
    e.RootCluster = fat.rootCluster & 0x0FFFFFFFu;
    e.ClusterCount = Fat32ClusterCount(e);
    e.RootDirSector =
        e.RootCluster >= 2 && uint64_t(e.RootCluster) < uint64_t(e.ClusterCount) + 2
            ? uint64_t(e.DataSector) + uint64_t(e.RootCluster - 2) * e.ClusterSectors
            : 0;
  } else if (e.FsType == kFsNtfs) {
    // A partition described by a 32-bit boot record entry cannot hold more than 2^32 - 1
    // sectors of its table; a larger count in the boot sector is not this partition's, so
    // the table's stays. A GUID entry's partition, or a volume without a table, can be as
    // large as the 64-bit byte range.
    e.ClusterSectors =
        uint16_t(NtfsClusterSectors(boot.u8(boot_sector::kClusterSectors), b.sectorBytes) * scale);
    const uint64_t most = e.TableKind == kTableMbr ? kMax32 * scale : kMaxSectors64;
    const uint64_t total = b.ntfs.totalSectors;
    if (total <= most / scale) e.SectorCount = total * scale;
    e.ClusterCount = e.ClusterSectors ? e.SectorCount / e.ClusterSectors : 0;
    e.RecordSectors = NtfsSizeSectors(b.ntfs.recordSize, e.ClusterSectors);
    e.IndexBufferSectors = NtfsSizeSectors(b.ntfs.indexSize, e.ClusterSectors);
    e.MftSector = double(b.ntfs.mftCluster) * e.ClusterSectors;
    e.MftMirrorSector = double(b.ntfs.mftMirrorCluster) * e.ClusterSectors;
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

namespace {

// The boot flags an entry may hold: not bootable, bootable.
bool IsBootFlag(uint8_t flag) { return flag == 0 || flag == 0x80; }

// Whether the entries of a signed table sector are plausible for a disk of `sectors` logical
// sectors.
bool IsPlausibleTable(const platform::Bytes& s, uint64_t sectors) {
  bool used = false;
  for (size_t k = 0; k < kMbrEntries; ++k) {
    if (!IsBootFlag(s.u8(EntryField(k, mbr_entry::kBootFlag)))) return false;
    const uint64_t count = SectorCountField(s, k);
    if (count == 0) continue;
    used = true;
    if (EntryType(s, k) == mbr_entry::kTypeGptProtective && count == kMax32) continue;
    const uint64_t start = StartField(s, k);
    if (start >= sectors || count > sectors - start) return false;
  }
  return used;
}

// The first entry that names a partition of its own (no extended or protective one).
size_t FirstVolumeEntry(const platform::Bytes& mbr) {
  for (size_t k = 0; k < kMbrEntries; ++k)
    if (IsPrimaryEntry(mbr, k) && EntryType(mbr, k) != mbr_entry::kTypeGptProtective) return k;
  return kMbrEntries;
}

// Whether a sector is the boot sector of a file system that counts in sectors of `bytes`.
bool IsBootSectorOf(const platform::Bytes& sector, uint32_t bytes) {
  const BootSector b = ParseBootSector(sector);
  return b.kind != VolumeKind::Unknown && b.sectorBytes == bytes;
}

// A table entry's record in the program's sectors: a boot record counts in the disk's logical
// sectors, `scale` 512-byte sectors each. Its cylinders stay those of its own units.
Partition EntryInSectors(const platform::Bytes& table, size_t k, uint64_t tableSector,
                         uint32_t scale) {
  Partition e = TableEntry(table, k);
  e.SectorCount *= scale;
  e.TableSector = tableSector * scale;
  e.TableStart = uint64_t(StartField(table, k)) * scale;
  return e;
}

}  // namespace

SectorZero WhatSectorZeroHolds(const platform::Bytes& s, uint64_t sectors) {
  if (IsTableSector(s) && IsPlausibleTable(s, sectors)) return SectorZero::Table;
  return ParseBootSector(s).kind != VolumeKind::Unknown ? SectorZero::Volume : SectorZero::Nothing;
}

uint32_t TableSectorBytes(const std::function<platform::Bytes(uint64_t)>& sectorAt,
                          uint64_t deviceBytes) {
  constexpr uint32_t kLarge = 4096;
  constexpr uint32_t kScale = kLarge / kSectorBytes;
  auto gptHeaderAt = [&](uint64_t sector) {
    return sectorAt(sector).matches(gpt_header::kSignature, "EFI PART", 8);
  };
  if (gptHeaderAt(1)) return kSectorBytes;
  if (gptHeaderAt(kScale)) return kLarge;
  const platform::Bytes read = sectorAt(0);
  const std::vector<uint8_t> mbr(read.data(), read.data() + read.size());
  const platform::Bytes table(mbr);
  if (!IsTableSector(table) || !IsPlausibleTable(table, deviceBytes / kLarge)) return kSectorBytes;
  const size_t k = FirstVolumeEntry(table);
  if (k == kMbrEntries) return kSectorBytes;
  const uint64_t start = StartField(table, k);
  if (IsBootSectorOf(sectorAt(start), kSectorBytes)) return kSectorBytes;
  return IsBootSectorOf(sectorAt(start * kScale), kLarge) ? kLarge : kSectorBytes;
}

uint32_t TableSectorBytes(Program& p, uint64_t deviceBytes) {
  return TableSectorBytes([&](uint64_t sector) { return ReadOneSector(p, double(sector)); },
                          deviceBytes);
}

void ReadPartitionTables(Program& p) {
  DiskState& d = p.disk;
  d.PartitionCount = 0;
  d.RawPartitions.clear();
  d.UnletteredPartitions.clear();
  SizeBuffer(d.SystemBuffer(), kSectorBytes);

  // Primary partitions: the first primary partition of each system disk's master boot record,
  // or every partition of its GUID table, or the volume that covers a disk without a table.
  // The extended partition of each drive that has one, in drive order: where its first boot
  // record lies, and the sectors per track of the drive's first entry (in its logical sectors,
  // `scale` of the program's each).
  struct Chain {
    uint16_t driveNumber;
    uint64_t start;
    uint16_t sectorsPerTrack;
    uint32_t scale;
  };
  std::vector<Chain> chains;
  std::vector<Partition> otherPrimaries;  // the primary partitions behind each disk's first
  for (int n = 0; n < d.DriveCount && size_t(n) < d.PhysicalDrives.size(); ++n) {
    const PhysicalDrive& drive = d.PhysicalDrives[size_t(n)];
    if (drive.DriveKind != 0) continue;
    if (OpenPhysicalDrive(p, n) == -1) continue;  // a drive that does not open adds nothing
    const uint32_t sectorBytes =
        drive.BytesPerSector >= kSectorBytes && drive.BytesPerSector % kSectorBytes == 0
            ? drive.BytesPerSector
            : kSectorBytes;
    const uint32_t scale = sectorBytes / kSectorBytes;
    const double deviceSectors = DeviceSectors(p, Side::System);
    const uint64_t logicalSectors = uint64_t(deviceSectors) / scale;
    // The geometry is the drive's where no entry gives one: a GUID entry, or a disk without a
    // table, has no cylinders, heads or sectors.
    const uint16_t heads = uint16_t(std::max<int16_t>(drive.TracksPerCylinder, 0));
    const uint16_t spt = uint16_t(std::max<int16_t>(drive.SectorsPerTrack, 0));
    auto withDriveGeometry = [&](Partition& e) {
      e.Heads = heads;
      e.SectorsPerTrack = spt;
      e.Cylinders = PartitionCylinders(e.SectorCount / scale, heads, spt);
      e.DriveNumber = uint16_t(n + 1);
    };
    platform::Bytes mbr = ReadOneSector(p, 0);
    if (WhatSectorZeroHolds(mbr, logicalSectors) == SectorZero::Volume) {
      // One volume from sector 0 to the disk's end; its boot sector says what it holds.
      Partition e;
      e.TableKind = kTableNone;
      e.FsType = kFsGpt;
      e.SectorCount = uint64_t(deviceSectors);
      withDriveGeometry(e);
      d.RawPartitions.push_back(e);
      CloseDrive(p);
      continue;
    }
    std::vector<GptPartition> gpt;
    if (HasGptEntry(mbr) && ReadGptPartitions(p, logicalSectors, sectorBytes, gpt)) {
      for (const GptPartition& g : gpt) {
        Partition e;
        e.TableKind = kTableGpt;
        e.TableStart = g.FirstSector;
        e.TableSector = g.EntrySector;
        e.SectorCount = g.LastSector - g.FirstSector + 1;
        // The entry's type GUID names a use, not a file system: the boot sector says which.
        e.FsType = kFsGpt;
        withDriveGeometry(e);
        (GetsDriveLetter(g) ? d.RawPartitions : d.UnletteredPartitions).push_back(e);
      }
      CloseDrive(p);
      continue;
    }
    // (A protective or hybrid record whose GUID table fails its checks is read as a table of
    // its own: its 0xEE entry is a partition of type 0xEE, which nothing reads.)
    mbr = ReadOneSector(p, 0);
    auto entryOf = [&](size_t k) {
      Partition e = EntryInSectors(mbr, k, 0, scale);
      e.DriveNumber = uint16_t(n + 1);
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
      const Partition lead = TableEntry(mbr, first < kMbrEntries ? first : 0);
      const uint32_t field = StartField(mbr, extended);
      chains.push_back({uint16_t(n + 1),
                        field != 0 ? field : uint64_t(lead.SectorCount) + lead.SectorsPerTrack,
                        lead.SectorsPerTrack, scale});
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
      platform::Bytes ebr = ReadOneSector(p, double(e * chain.scale));
      // Where no boot record is (a sector without the signature, or a read that failed and
      // left zeros), the chain has ended: the sector describes no drive.
      if (!IsTableSector(ebr)) break;
      const uint64_t count = SectorCountField(ebr, 0);
      Partition entry = EntryInSectors(ebr, 0, e, chain.scale);
      entry.DriveNumber = chain.driveNumber;
      d.RawPartitions.push_back(entry);
      const uint32_t link = StartField(ebr, mbr::kLinkEntry);
      e = link != 0 ? extended + link : e + count + chain.sectorsPerTrack;
      if (!LinksOn(ebr)) break;
    }
    CloseDrive(p);
  }
  d.RawPartitions.insert(d.RawPartitions.end(), otherPrimaries.begin(), otherPrimaries.end());
  if (d.RawPartitions.empty() && d.UnletteredPartitions.empty()) return;

  // Boot sectors.
  for (auto* list : {&d.RawPartitions, &d.UnletteredPartitions}) {
    for (Partition& e : *list) {
      e.StartSector = PartitionStartSector(e);
      e.Fat1Sector = uint64_t(e.StartSector) + 1;
      if (OpenPhysicalDrive(p, e.DriveNumber - 1) == -1) continue;
      platform::Bytes boot = ReadOneSector(p, double(e.StartSector));
      ApplyBootSector(e, boot);
      CloseDrive(p);
      if (IsFat16(e.FsType) && ReadsFat(e) && e.ClusterSectors != 0)
        e.ClusterCount = Fat16ClusterCount(e);
    }
  }

  // No disk with a partition Windows letters (a disk of another system alone): the volumes
  // the program reads get letters in table order, so that the machine's disks are shown.
  if (d.RawPartitions.empty()) {
    auto read = std::stable_partition(d.UnletteredPartitions.begin(),
                                      d.UnletteredPartitions.end(), ReadsVolume);
    d.RawPartitions.assign(d.UnletteredPartitions.begin(), read);
    d.UnletteredPartitions.erase(d.UnletteredPartitions.begin(), read);
  }
  d.PartitionCount = int16_t(d.RawPartitions.size());
  if (d.PartitionCount == 0) return;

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
