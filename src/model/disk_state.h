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
};

// Partition::FsType: the partition table's type byte, for the file systems the program knows.
constexpr uint16_t kFsFat12 = 1;
constexpr uint16_t kFsFat16Small = 4;  // FAT16 below 32 MB
constexpr uint16_t kFsFat16 = 6;
constexpr uint16_t kFsNtfs = 7;
constexpr uint16_t kFsFat32 = 11;
constexpr uint16_t kFsFat32Lba = 12;  // FAT32 addressed by sector numbers alone
// The protective type of a disk partitioned by a GUID table; also kept by a partition of that
// table whose boot sector is of no file system the program reads.
constexpr uint16_t kFsGpt = 0xEE;
inline bool IsFat16(uint16_t fsType) { return fsType == kFsFat16Small || fsType == kFsFat16; }
inline bool IsFat32(uint16_t fsType) { return fsType == kFsFat32 || fsType == kFsFat32Lba; }
// The FAT volumes whose directories, FAT and clusters the program reads.
inline bool IsReadFat(uint16_t fsType) { return IsFat16(fsType) || IsFat32(fsType); }

// Partition::TableKind: which kind of table described the partition.
constexpr uint8_t kTableMbr = 0;  // the master boot record or an extended boot record
constexpr uint8_t kTableGpt = 1;  // an entry of the GUID partition table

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
  // table entry.
  uint8_t TableKind = kTableMbr;
  uint64_t TableStart = 0;
};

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
