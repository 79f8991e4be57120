// The values a reader takes from a partition record, taken once when the work on a partition
// begins and handed to every step that reads it: no step looks them up again in the program's
// state. Sector numbers and counts are 64-bit, wider than the partition record holds them.
#pragma once

#include <cstdint>

#include "model/disk_state.h"

namespace vexa::fs {

struct FatVolume {
  uint16_t FsType = 0;
  uint64_t Start = 0;           // the partition's first device sector
  uint64_t Sectors = 0;         // the partition's sectors
  uint64_t ClusterSectors = 0;
  uint64_t ClusterCount = 0;
  uint16_t FatCount = 0;
  uint64_t SectorsPerFat = 0;
  uint64_t Fat1Sector = 0;      // device sectors, as the partition record gives them
  uint64_t Fat2Sector = 0;
  uint64_t RootDirSector = 0;   // FAT16's root directory
  uint64_t RootDirSectors = 0;
  uint64_t RootCluster = 0;     // FAT32's root directory
  uint64_t DataSector = 0;      // cluster 2
  bool wide() const { return IsFat32(FsType); }
};

struct NtfsVolume {
  uint16_t DriveNumber = 0;
  uint64_t Start = 0;               // the partition's first device sector
  uint64_t Sectors = 0;             // the partition's sectors
  uint64_t ClusterSectors = 0;
  uint64_t RecordSectors = 0;       // one MFT file record
  uint64_t IndexBufferSectors = 0;  // one index buffer
  // The MFT's first sector, relative to the partition; kept as the partition record computes
  // it (a cluster number from the boot sector times the cluster's sectors).
  double MftSector = 0;

  // The narrow forms the record and run parsers take (a record is at most 64 KiB and a
  // cluster 2 MiB: their sectors fit any width).
  int32_t recordSectors32() const { return int32_t(RecordSectors); }
  int32_t clusterSectors32() const { return int32_t(ClusterSectors); }
  // Whether any of its folders can be read: a volume whose boot sector gives a record or
  // index-buffer size no volume can have has neither.
  bool readable() const { return recordSectors32() > 0 && int32_t(IndexBufferSectors) > 0; }
};

inline FatVolume FatVolumeOf(const Partition& part) {
  FatVolume v;
  v.FsType = part.FsType;
  v.Start = part.StartSector;
  v.Sectors = part.SectorCount;
  v.ClusterSectors = part.ClusterSectors;
  v.ClusterCount = part.ClusterCount;
  v.FatCount = part.FatCount;
  v.SectorsPerFat = part.SectorsPerFat;
  v.Fat1Sector = part.Fat1Sector;
  v.Fat2Sector = part.Fat2Sector;
  v.RootDirSector = part.RootDirSector;
  v.RootDirSectors = part.RootDirSectors;
  v.RootCluster = part.RootCluster;
  v.DataSector = part.DataSector;
  return v;
}

inline NtfsVolume NtfsVolumeOf(const Partition& part) {
  NtfsVolume v;
  v.DriveNumber = part.DriveNumber;
  v.Start = part.StartSector;
  v.Sectors = part.SectorCount;
  v.ClusterSectors = part.ClusterSectors;
  v.RecordSectors = part.RecordSectors;
  v.IndexBufferSectors = part.IndexBufferSectors;
  v.MftSector = part.MftSector;
  return v;
}

}  // namespace vexa::fs
