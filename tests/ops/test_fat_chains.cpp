// The files backup's chain comparison, which compares each cluster once for the whole tree:
// an entry's chain differs when the copies part ways anywhere along it, whichever entries
// came first and passed its clusters, and a chain that loops ends without a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "fs/fat.h"
#include "fs/test_ntfs_builder.h"
#include "model/program.h"
#include "ops/files_backup.h"

namespace vexa {
namespace {

using test::ntfsb::Buf;
using test::ntfsb::Disk;
using test::ntfsb::put16;

// A FAT16 FAT of 4 sectors at sector 64 of a disk, its entries as given.
Disk FatDisk(const std::vector<std::pair<uint16_t, uint16_t>>& links) {
  Disk d(200);
  Buf fat(4 * 512, 0);
  put16(fat, 0, 0xFFF8);
  put16(fat, 2, 0xFFFF);
  for (auto [c, next] : links) put16(fat, 2 * size_t(c), next);
  d.put(64, fat);
  return d;
}

TEST(CompareFatChains, EachEntryDiffersWhereItsChainDoesInAnyOrder) {
  // 10-11-12-13 (end), 50 joins it at 11; 20-21-22 (end); 30 on itself; 40-41-40.
  const std::vector<std::pair<uint16_t, uint16_t>> system = {
      {10, 11}, {11, 12}, {12, 13}, {13, 0xFFFF}, {50, 11}, {20, 21},
      {21, 22}, {22, 0xFFFF}, {30, 30}, {40, 41}, {41, 40}};
  std::vector<std::pair<uint16_t, uint16_t>> backup = system;
  for (auto& [c, next] : backup) {
    if (c == 12) next = 0xFFFF;  // the backup's file ended a cluster earlier
    if (c == 22) next = 0xFFF8;  // another end mark
  }
  Disk sys = FatDisk(system), bak = FatDisk(backup);
  const std::vector<int32_t> starts = {10, 11, 12, 13, 50, 20, 21, 22, 30, 40, 41};
  const std::set<std::string> differ = {"10", "11", "12", "50", "20", "21", "22"};

  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "last entry first" : "first entry first");
    Program p;
    p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{sys.save()},
                                                     std::map<char, std::string>{},
                                                     std::vector<std::string>{bak.save()}));
    Partition part;
    part.FsType = kFsFat16;
    part.DriveNumber = 1;
    part.Fat1Sector = 64;
    part.SectorsPerFat = 4;
    part.ClusterSectors = 1;
    part.ClusterCount = 1000;
    part.PartitionFlags = kPartitionHasBackup;
    p.disk.VolumeList = {part};
    p.disk.PartitionCount = 1;
    ASSERT_NE(disk::OpenPhysicalDrive(p, 0), -1);
    ASSERT_NE(disk::OpenBackupSide(p, 0), -1);
    p.fs.fat.FatEntryCount = 4 * 256;
    for (Side side : {Side::System, Side::Backup})
      fs::ReadFatCopy(p, side, part, size_t(p.fs.fat.FatEntryCount) + 1);

    std::vector<int32_t> order = starts;
    if (reversed) std::reverse(order.begin(), order.end());
    DirModel& d = p.fs.dir;
    for (int32_t start : order) {
      EntryPair& pr = d.pairAt(d.PairCount);
      pr.Name = std::to_string(start);
      pr.PairFlags = kPairSystem | kPairBackup;
      pr.SystemEntry = d.EntryCount;
      pr.BackupEntry = d.EntryCount + 1;
      for (int k = 0; k < 2; ++k) {
        DirEntry& e = d.entryAt(d.EntryCount++);
        e.Start = start;
        e.ParentStart = 0;
      }
      ++d.PairCount;
    }
    ops::CompareFatTree(p);
    disk::CloseDrive(p);

    std::set<std::string> changed;
    for (const ChangeEntry& c : p.ops.files.ChangeList) {
      EXPECT_EQ(c.Kind, ChangeKind::Content) << c.Name;
      changed.insert(c.Name);
    }
    EXPECT_EQ(changed, differ);
    // Each cluster has one verdict, for all the entries that passed it.
    EXPECT_EQ(p.fs.fat.ChainVerdict.marked(), starts.size());
  }
}

}  // namespace
}  // namespace vexa
