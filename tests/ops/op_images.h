// Disks for the operations' tests: FAT16 disks made by the real tools at test time (of the
// sizes the cases need), NTFS partitions built record by record for the cases a formatter
// cannot be made to show, and devices that refuse chosen sectors.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fs/system_disks.h"
#include "fs/test_fat_image.h"
#include "fs/test_ntfs_builder.h"
#include "model/program.h"
#include "platform/device.h"
#include "support/devices.h"
#include "support/fixtures.h"

namespace vexa::test::ops_img {

using ntfsb::Buf;

// A disk with one FAT16 partition at sector 63 of `sectors` sectors (a whole number of
// cylinders of 255 x 63 less the first track, so that the table's geometry is the legacy one),
// with its table written by fdisk in DOS mode, formatted by mkfs.fat in
// the legacy layout with `mkfsArgs` (cluster size) and filled by `fill`, a shell script run
// with $IMG set to the mtools drive ("disk.img@@63S") and TZ=UTC. Returns the path, or "";
// the image is removed when the test process ends.
inline std::string FatDisk(const std::string& name, uint32_t sectors, const std::string& mkfsArgs,
                           const std::string& fill) {
  return FatDiskFromRecipe("ops-images", name,
                           {"sectors=" + std::to_string(sectors), "serial=0BADF00D", "table=fdisk",
                            "mkfs=-R 1 -a -f 2 " + mkfsArgs},
                           fill);
}

// Puts bytes into a test's own image file at a byte position (never a device).
inline bool Poke(const std::string& path, uint64_t pos, const std::vector<uint8_t>& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) return false;
  f.seekp(std::streamoff(pos));
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

// `fsck.fat -n -v`'s count of clusters in use ("N/M clusters") of the FAT16 partition at
// sector 63 of `disk`, from a copy of the partition; -1 when it cannot be read.
inline int64_t FsckUsedClusters(const std::string& disk, uint64_t start, uint64_t sectors) {
  const std::string part = outputDir() + "/ops-images/fsck." + std::to_string(getpid()) + ".img";
  const std::string out = run("dd if=" + ShellQuote(disk) + " of=" + ShellQuote(part) +
                              " bs=512 skip=" + std::to_string(start) + " count=" +
                              std::to_string(sectors) + " status=none && PATH=$PATH:/usr/sbin:/sbin "
                              "fsck.fat -n -v " + ShellQuote(part) + " 2>&1; rm -f " + ShellQuote(part));
  // The last line: "<image>: 1 files, 40000/60929 clusters".
  const size_t at = out.rfind(" files, ");
  if (at == std::string::npos) return -1;
  return std::stoll(out.substr(at + 8));
}

// ntfs-3g's count of the clusters in use of an NTFS partition image: the volume's clusters less
// the free ones (`ntfsinfo -m`); -1 when it cannot be read.
inline int64_t NtfsinfoUsedClusters(const std::string& partImage) {
  const std::string out = run("ntfsinfo -m -f " + ShellQuote(partImage) + " 2>/dev/null");
  const size_t size = out.find("Volume Size in Clusters:");
  const size_t free = out.find("Free Clusters:");
  if (size == std::string::npos || free == std::string::npos) return -1;
  return std::stoll(out.substr(size + 24)) - std::stoll(out.substr(free + 14));
}

// A program reading `disk` as drive 0 through the drive map, with the volume list as start-up
// builds it and the first partition marked as backed up.
inline void StartOn(Program& p, const std::string& disk) {
  ntfsb::useDrive(p, disk);
  fs::LoadSystemDisks(p);
  if (!p.disk.VolumeList.empty()) p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  p.State.IntegrityFrequency = 4;
  p.State.SelectedPartition = 0;
}

// Drive 0 is the file at `path`, every read touching one of `badSectors` refused; other names
// fail. The opener's log keeps the place of every read (byte position, bytes).
inline std::unique_ptr<FactoryOpener> FailingDrive(const std::string& path,
                                                   std::set<uint64_t> badSectors) {
  auto o = std::make_unique<FactoryOpener>();
  o->log.keepPlaces = true;
  o->drives.push_back(Failing(File(path), BadSectors(std::move(badSectors)), &o->log));
  return o;
}

// Run lists of the bad-cluster file: a gap of good clusters (a run with no cluster field) and
// a run of bad clusters (mapped onto themselves).
inline Buf GapRun(uint32_t clusters) {
  Buf b{0x04};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(clusters >> (8 * i)));
  return b;
}
inline Buf BadRun(uint32_t clusters, uint32_t at) {
  Buf b{0x44};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(clusters >> (8 * i)));
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(at >> (8 * i)));
  return b;
}
inline Buf RunList(const std::vector<Buf>& runs) {
  Buf out;
  for (const Buf& r : runs) out.insert(out.end(), r.begin(), r.end());
  out.push_back(0);
  return out;
}

// An NTFS partition built record by record at sector 63 of a disk: records of 2 sectors from
// partition sector 64 (the MFT, contiguous), clusters of one sector. Record 6's data names the
// volume bitmap, put at cluster kBitmapAt; record 8 is the test's.
struct NtfsParts {
  static constexpr uint32_t kStart = 63;
  static constexpr double kMft = 64;
  static constexpr uint32_t kBitmapAt = 4096;
  ntfsb::Disk disk;
  Partition part;
  explicit NtfsParts(uint32_t clusters, size_t diskSectors) : disk(diskSectors) {
    part.FsType = kFsNtfs;
    part.DriveNumber = 1;
    part.PartitionFlags = kPartitionHasBackup;
    part.StartSector = kStart;
    part.TableSector = 0;
    part.MftSector = kMft;
    part.RecordSectors = 2;
    part.IndexBufferSectors = 8;
    part.ClusterSectors = 1;
    part.ClusterCount = clusters;
    part.SectorCount = clusters;
    part.Cylinders = 1;
    part.Heads = 255;
  }
  void putRecord(int32_t n, const Buf& record) { disk.put(kStart + kMft + 2.0 * n, record); }
  // Record 6 whose data is the bitmap `bits`, placed at kBitmapAt.
  void putBitmap(const std::vector<uint8_t>& bits) {
    const int64_t sectors = int64_t((bits.size() + 511) / 512);
    ntfsb::Record r6;
    r6.add(ntfsb::nonResident(0x80, ntfsb::encodeRuns({{sectors, kBitmapAt}})));
    putRecord(6, r6.finish());
    Buf padded = bits;
    padded.resize(size_t(sectors) * 512, 0);
    disk.put(kStart + kBitmapAt, padded);
  }
  // Record 8 with an empty unnamed stream and the named one of `runs` (a run list).
  void putBadClusters(const Buf& runs) {
    ntfsb::Record r8;
    r8.add(ntfsb::nonResident(0x80, Buf{0}));
    r8.add(ntfsb::nonResident(0x80, runs, ntfsb::u16("$Bad")));
    putRecord(8, r8.finish());
  }
  // The program reads the disk as drive 0, with this partition as C:.
  void use(Program& p) {
    ntfsb::useDrive(p, disk.save());
    p.disk.VolumeList = {part, Partition{}};
    p.disk.PartitionCount = 1;
    p.Backups.assign(2, PartitionBackupState{});
    p.State.IntegrityFrequency = 4;
  }
};

}  // namespace vexa::test::ops_img
