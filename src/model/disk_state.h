// The disk model: sector access values, the drive list, the raw partitions and the volume
// list, and the NTFS volume bitmap. Field names, order and widths are the data model's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// The two sides of every read: the system disk and the simulated backup disk (the same drive
// read a second time).
enum class Side : int { System = 0, Backup = 1 };
inline int idx(Side s) { return static_cast<int>(s); }

struct PhysicalDrive {
  int16_t DriveKind = 0;  // 0 partition table, 1 fixed without one, 2 removable without one
  int16_t MediaType = 0;
  int32_t Cylinders = 0;
  int16_t TracksPerCylinder = 0;
  int16_t SectorsPerTrack = 0;
  int32_t SizeMB = 0;
  int16_t BackupLink = 0;
  double SystemIdentity = 0;
  double BackupIdentity = 0;
  // The bytes of the drive's logical sector, the unit its partition tables count in: what the
  // device says, else what its tables show (512 or 4096). The program's own sector numbers
  // stay in 512-byte sectors whatever this is.
  uint32_t BytesPerSector = 512;
};

// Partition::FsType: the partition table's type byte, for the file systems the program knows.
constexpr uint16_t kFsFat12 = 1;
constexpr uint16_t kFsFat16Small = 4;  // FAT16 below 32 MB
constexpr uint16_t kFsFat16 = 6;
constexpr uint16_t kFsNtfs = 7;
constexpr uint16_t kFsFat32 = 11;
constexpr uint16_t kFsFat32Lba = 12;  // FAT32 addressed by sector numbers alone
// The protective type of a disk partitioned by a GUID table; also kept by a partition of that
// table, or a volume of a disk without a table, whose boot sector is of no file system the
// program reads.
constexpr uint16_t kFsGpt = 0xEE;
inline bool IsFat16(uint16_t fsType) { return fsType == kFsFat16Small || fsType == kFsFat16; }
inline bool IsFat32(uint16_t fsType) { return fsType == kFsFat32 || fsType == kFsFat32Lba; }
// The FAT volumes whose directories, FAT and clusters the program reads.
inline bool IsReadFat(uint16_t fsType) { return IsFat16(fsType) || IsFat32(fsType); }

// Partition::Holds: what a volume's boot sector says it holds. Unknown where it names nothing
// the program knows (or could not be read): the table's type is then all there is to go by.
enum class VolumeKind : uint8_t { Unknown, Fat12, Fat16, Fat32, Ntfs, Exfat, Encrypted };
// The name of what a volume holds, as the inspector lists it.
inline const char* VolumeKindName(VolumeKind k) {
  switch (k) {
    case VolumeKind::Fat12: return "FAT12";
    case VolumeKind::Fat16: return "FAT16";
    case VolumeKind::Fat32: return "FAT32";
    case VolumeKind::Ntfs: return "NTFS";
    case VolumeKind::Exfat: return "exFAT";
    case VolumeKind::Encrypted: return "encrypted";
    case VolumeKind::Unknown: break;
  }
  return "unknown";
}
// Whether a boot sector names a file system the program knows but does not read: whatever
// the table's type, such a volume's folders and clusters are not read, and no operation takes
// what it cannot read for damage.
inline bool IsUnreadKind(VolumeKind k) {
  return k == VolumeKind::Exfat || k == VolumeKind::Encrypted;
}

// Partition::TableKind: which kind of table described the partition.
constexpr uint8_t kTableMbr = 0;  // the master boot record or an extended boot record
constexpr uint8_t kTableGpt = 1;  // an entry of the GUID partition table
constexpr uint8_t kTableNone = 2;  // none: one volume covers the disk from its sector 0

// Partition::PartitionFlags bits.
constexpr uint16_t kPartitionMarkable = 1;     // a double-click on the selection list may mark it
constexpr uint16_t kPartitionHasBackup = 2;    // the backup side is read too
constexpr uint16_t kPartitionVerified = 0x10;  // verified by the verify

// The drive letter of volume-list index i: C for 0, D for 1, ... Past Z the codes run on
// beyond the letters; a caller that needs a letter stops at kLetteredVolumes. A UTF-16 unit,
// as the windows print it; byte texts take its low byte.
inline char16_t DriveLetter(int index) { return char16_t('C' + index); }
constexpr int kLetteredVolumes = 'Z' - 'C' + 1;

// Sector numbers and counts are 64-bit, as a GUID table and an NTFS boot sector give them; a
// boot record's 32-bit fields widen into them.
struct Partition {
  uint16_t PartitionFlags = 0;  // kPartition* bits
  uint16_t FsType = 0;
  int32_t Cylinders = 0;
  uint16_t Heads = 0;
  uint16_t SectorsPerTrack = 0;
  uint16_t DriveNumber = 0;  // physical drive number + 1; 0: no partition
  double VolumeSerial = 0;
  uint64_t SectorCount = 0;
  uint64_t ClusterCount = 0;
  uint32_t RootDirSectors = 0;
  uint16_t ClusterSectors = 0;
  uint32_t BadClusters = 0;
  uint32_t UsedClusters = 0;
  uint32_t UsedAtLastBackup = 0;
  uint16_t FatCount = 0;
  uint32_t SectorsPerFat = 0;  // 16 bits on FAT16, 32 on FAT32
  uint64_t TableSector = 0;
  uint64_t StartSector = 0;
  uint64_t Fat1Sector = 0;
  uint64_t Fat2Sector = 0;
  uint64_t RootDirSector = 0;
  uint64_t DataSector = 0;
  uint32_t RecordSectors = 0;
  uint32_t IndexBufferSectors = 0;
  double MftSector = 0;
  double MftMirrorSector = 0;
  uint8_t LetterTaken = 0;
  // FAT32: the root directory's first cluster (0 on other types).
  uint32_t RootCluster = 0;
  // The table that described the partition, and the start its entry gives: relative to the
  // table's sector in a boot record (0 when the entry gives none), the device sector in a GUID
  // table entry, 0 for a volume without a table. In 512-byte sectors, as every sector number
  // of the record, whatever unit the table counts in.
  uint8_t TableKind = kTableMbr;
  uint64_t TableStart = 0;
  // What the boot sector says the volume holds.
  VolumeKind Holds = VolumeKind::Unknown;
};

// Whether the program reads a partition's folders and clusters as FAT (FAT16, FAT32), as
// NTFS: its type names the file system, and its boot sector names none the program does not
// read.
inline bool ReadsFat(const Partition& p) { return IsReadFat(p.FsType) && !IsUnreadKind(p.Holds); }
inline bool ReadsNtfs(const Partition& p) { return p.FsType == kFsNtfs && !IsUnreadKind(p.Holds); }
inline bool ReadsVolume(const Partition& p) { return ReadsFat(p) || ReadsNtfs(p); }

// Why the program reads nothing of a lettered volume, as the selection list says it
// ("FAT12 format not supported", "exFAT format not supported", "Encrypted format not
// supported"); empty for a volume it reads, and for one whose boot sector names nothing it
// knows.
inline std::string UnsupportedFormatText(const Partition& p) {
  if (p.FsType == kFsFat12) return "FAT12 format not supported";
  if (p.Holds == VolumeKind::Encrypted) return "Encrypted format not supported";
  if (IsUnreadKind(p.Holds)) return std::string(VolumeKindName(p.Holds)) + " format not supported";
  return {};
}

// A run of sectors, relative to the partition: a run of the volume bitmap, of the MFT's
// bitmap or of a folder's index, as a run list decodes it.
struct SectorRun {
  int64_t FirstSector = 0;
  int64_t Sectors = 0;
};

// One side's handle and read buffer.
struct SideIo {
  int32_t Handle = -1;
  std::vector<uint8_t> Buffer;
};

struct DiskState {
  // Sector access.
  double SeekSector = 0;
  int32_t SeekLow = 0;
  int32_t SeekHigh = 0;
  uint32_t BytesRead = 0;
  int32_t LastResult = 0;
  std::array<SideIo, 2> side;  // [System], [Backup]: SystemHandle/SystemBuffer, ...
  // The backup handle is one of its own (an image mapped for the backup side, or the drive
  // opened for the backup side alone), which closing the drive closes too.
  bool BackupOwnHandle = false;
  // The partition being worked on, as the behaviour keeps it. Written where the behaviour
  // writes it; the readers take their values from a volume value (fs/volume.h) instead.
  int32_t SectorsPerCluster = 0;
  int32_t SectorsPerRecord = 0;

  // Drives.
  std::vector<PhysicalDrive> PhysicalDrives;
  int16_t DriveCount = 0;

  // Partitions.
  std::vector<Partition> RawPartitions;
  int16_t PartitionCount = 0;
  // The partitions of the GUID tables that get no drive letter (the EFI system, reserved and
  // recovery partitions, those of other systems, data partitions hidden or kept from a
  // letter), in table order: listed by the inspector, used by nothing else.
  std::vector<Partition> UnletteredPartitions;
  std::vector<Partition> VolumeList;  // indexes 0..PartitionCount (at least one entry)

  // NTFS volume bitmap.
  std::vector<SectorRun> BitmapRuns;
  int32_t BitmapRunCount = 0;
  int32_t VolumeBitmapSectors = 0;
  std::vector<uint8_t> VolumeBitmap;

  // Legend1's sentence from the capacity summary (empty until it has run), for the windows
  // and the inspector.
  std::string CapacityLegend;

  // Menu results the main window applies when it loads (the model runs before it exists).
  bool SystemMenuEnabled = false;     // drives were found
  bool ConfigureMenuEnabled = false;  // partitions were found
  bool LogicalMenuEnabled = false;

  int32_t& SystemHandle() { return side[0].Handle; }
  int32_t& BackupHandle() { return side[1].Handle; }
  std::vector<uint8_t>& SystemBuffer() { return side[0].Buffer; }
  std::vector<uint8_t>& BackupBuffer() { return side[1].Buffer; }
};

}  // namespace vexa
