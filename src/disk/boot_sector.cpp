/*
 * Reads a volume's first sector into a BootSector and settles which partition type it is treated
 * as. ParseBootSector copies the raw fields first, then requires the signature, then tries the
 * names at byte 3 before the FAT parameter block, and the first match sets the kind.
 * TypeForContents later weighs that kind against the partition table's type.
 */
#include "disk/boot_sector.h"

#include "disk/layout.h"

namespace vexa::disk {

namespace {

bool IsSigned(const platform::Bytes& s) {
  return s.u8(mbr::kSignature) == mbr::kSignatureFirst &&
         s.u8(mbr::kSignature + 1) == mbr::kSignatureSecond;
}

bool NamedAt3(const platform::Bytes& s, const char* name) {
  return s.matches(boot_sector::kOemName, name, boot_sector::kOemNameBytes);
}

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 6 & 5 is 4. Zero
// would pass that test, so it is excluded first.
bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The sector sizes a volume can have.
bool IsSectorSize(uint64_t bytes) { return IsPowerOfTwo(bytes) && bytes >= 512 && bytes <= 4096; }

FatBoot FatFields(const platform::Bytes& s) {
  FatBoot f;
  f.reservedSectors = s.u16(fat16_boot::kReservedSectors);
  f.fatCount = s.u8(fat16_boot::kFatCount);
  f.rootEntries = s.u16(fat16_boot::kRootEntries);
  f.wide = IsFat32Boot(s);
  f.sectorsPerFat = f.wide ? s.u32(fat32_boot::kSectorsPerFat) : s.u16(fat16_boot::kSectorsPerFat);
  const uint16_t total16 = s.u16(fat16_boot::kTotalSectors16);
  f.totalSectors = total16 != 0 ? total16 : s.u32(fat16_boot::kTotalSectors32);
  // Read whatever the width, but it means a root cluster only where wide is set.
  f.rootCluster = s.u32(fat32_boot::kRootCluster);
  return f;
}

NtfsBoot NtfsFields(const platform::Bytes& s) {
  NtfsBoot n;
  n.totalSectors = s.u64(ntfs_boot::kTotalSectors);
  n.mftCluster = s.u64(ntfs_boot::kMftCluster);
  n.mftMirrorCluster = s.u64(ntfs_boot::kMftMirrorCluster);
  n.recordSize = s.u8(ntfs_boot::kRecordClusters);
  n.indexSize = s.u8(ntfs_boot::kIndexClusters);
  return n;
}

ExfatBoot ExfatFields(const platform::Bytes& s) {
  ExfatBoot x;
  x.volumeSectors = s.u64(exfat_boot::kVolumeSectors);
  x.fatOffset = s.u32(exfat_boot::kFatOffset);
  x.fatSectors = s.u32(exfat_boot::kFatSectors);
  x.clusterHeap = s.u32(exfat_boot::kClusterHeap);
  x.clusterCount = s.u32(exfat_boot::kClusterCount);
  x.rootCluster = s.u32(exfat_boot::kRootCluster);
  x.fatCount = s.u8(exfat_boot::kFatCount);
  return x;
}

// Whether a parameter block can be a FAT volume's.
bool IsFatBlock(const platform::Bytes& s, const FatBoot& f) {
  // Tests the raw size field, not BootSector's sectorBytes, whose fallback of 512 would hide a bad
  // value. The power-of-two test also rules out 0 sectors per cluster, which Fat16Clusters divides
  // by.
  return IsSectorSize(s.u16(boot_sector::kSectorBytes)) &&
         IsPowerOfTwo(s.u8(boot_sector::kClusterSectors)) && f.reservedSectors != 0 &&
         f.fatCount != 0 && f.sectorsPerFat != 0 && f.totalSectors != 0;
}

// The clusters of a FAT12 or FAT16 volume's data area, as its parameter block lays it out.
uint64_t Fat16Clusters(const FatBoot& f, uint32_t sectorBytes, uint32_t clusterSectors) {
  // Rounds up, so a partly filled last sector counts: at 32 bytes a slot, 224 slots take 14
  // sectors of 512 bytes.
  const uint64_t rootSectors =
      (uint64_t(f.rootEntries) * fat16_boot::kRootSlotBytes + sectorBytes - 1) / sectorBytes;
  const uint64_t front = f.reservedSectors + uint64_t(f.fatCount) * f.sectorsPerFat + rootSectors;
  // A front area as large as the volume gives 0 instead of wrapping round. With 2,880 sectors, 1
  // reserved, two FATs of 9 and 14 for the root, the front is 33 and 2,847 one-sector clusters
  // remain, few enough for FAT12.
  return f.totalSectors > front ? (f.totalSectors - front) / clusterSectors : 0;
}

// An encrypted volume's header keeps no FAT: the fields a FAT reader would lay one out by are
// all 0.
bool HasNoFatFields(const platform::Bytes& s) {
  return s.u16(fat16_boot::kReservedSectors) == 0 && s.u8(fat16_boot::kFatCount) == 0 &&
         s.u16(fat16_boot::kRootEntries) == 0 && s.u16(fat16_boot::kTotalSectors16) == 0 &&
         s.u16(fat16_boot::kSectorsPerFat) == 0 && s.u32(fat16_boot::kTotalSectors32) == 0;
}

bool IsFatType(uint16_t t) { return t == kFsFat12 || IsReadFat(t); }

bool HoldsFat(VolumeKind k) {
  return k == VolumeKind::Fat12 || k == VolumeKind::Fat16 || k == VolumeKind::Fat32;
}

// The type byte of what a boot sector holds: kFsGpt for what the program does not read.
uint16_t TypeOfKind(VolumeKind k) {
  switch (k) {
    case VolumeKind::Ntfs: return kFsNtfs;
    case VolumeKind::Fat32: return kFsFat32Lba;
    case VolumeKind::Fat16: return kFsFat16;
    case VolumeKind::Fat12: return kFsFat12;
    // exFAT, encrypted and unknown volumes all end here.
    default: return kFsGpt;
  }
}

}  // namespace

bool IsFat32Boot(const platform::Bytes& boot) {
  return boot.u16(fat16_boot::kSectorsPerFat) == 0 && boot.u32(fat32_boot::kSectorsPerFat) != 0;
}

BootSector ParseBootSector(const platform::Bytes& s) {
  BootSector b;
  b.fat = FatFields(s);
  b.ntfs = NtfsFields(s);
  b.clusterSectors = s.u8(boot_sector::kClusterSectors);
  const uint16_t fieldBytes = s.u16(boot_sector::kSectorBytes);
  if (IsSectorSize(fieldBytes)) b.sectorBytes = fieldBytes;
  // An unsigned sector goes back with kind Unknown and serial 0, but with its FAT and NTFS fields
  // filled in.
  if (!IsSigned(s)) return b;

  if (NamedAt3(s, "NTFS    ")) {
    b.kind = VolumeKind::Ntfs;
    b.serial = s.u32(ntfs_boot::kSerial);
  } else if (NamedAt3(s, "EXFAT   ")) {
    b.kind = VolumeKind::Exfat;
    b.exfat = ExfatFields(s);
    const unsigned sectorShift = s.u8(exfat_boot::kSectorShift);
    const unsigned clusterShift = s.u8(exfat_boot::kClusterShift);
    // Replaces the size taken from the parameter block's field: a shift of 9 gives 512 bytes, 12
    // gives 4096.
    b.sectorBytes = sectorShift >= 9 && sectorShift <= 12 ? 1u << sectorShift : 512;
    // Clusters of up to 32 MiB: the shifts add up to 25 at most.
    b.clusterSectors = sectorShift + clusterShift <= 25 ? 1u << clusterShift : 0;
    b.serial = s.u32(exfat_boot::kSerial);
  } else if (NamedAt3(s, "-FVE-FS-") && HasNoFatFields(s)) {
    // The serial stays 0. A sector with this name but some nonzero FAT field is tested as a FAT
    // volume instead.
    b.kind = VolumeKind::Encrypted;
  } else if (IsFatBlock(s, b.fat)) {
    if (b.fat.wide) {
      b.kind = VolumeKind::Fat32;
      b.serial = s.u32(fat32_boot::kSerial);
    } else {
      // The cluster count alone separates FAT12 from FAT16; sectorBytes equals the sector's own
      // field here, since IsFatBlock has accepted it.
      b.kind = Fat16Clusters(b.fat, b.sectorBytes, b.clusterSectors) < fat16_boot::kFat12Clusters
                   ? VolumeKind::Fat12
                   : VolumeKind::Fat16;
      b.serial = s.u32(fat16_boot::kSerial);
    }
  }
  return b;
}

uint16_t TypeForContents(uint8_t tableKind, uint16_t tableType, VolumeKind holds) {
  if (tableKind != kTableMbr) return TypeOfKind(holds);
  // Only a clash between FAT and NTFS overrides the table: a FAT16 entry holding NTFS becomes 7,
  // while one holding FAT32 keeps its type, as does a type 7 entry holding exFAT.
  if ((IsFatType(tableType) && holds == VolumeKind::Ntfs) ||
      (tableType == kFsNtfs && HoldsFat(holds)))
    return TypeOfKind(holds);
  return tableType;
}

}  // namespace vexa::disk
