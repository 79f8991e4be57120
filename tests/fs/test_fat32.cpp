// FAT32 as the reader takes it: 28-bit entries, and the FAT32 volume of the aligned fixture
// disk (mkfs.fat, mtools) with its boot sector and FAT changed by hand: a root cluster that
// names no cluster, a chain that loops, entries with their top bits set, a FAT far larger
// than the device. Each load ends, bounded by the device.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/fat.h"
#include "fs/system_disks.h"
#include "model/program.h"
#include "ops/backup.h"
#include "ops/integrity.h"
#include "platform/device.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

TEST(Fat32Entries, TwentyEightBitsEndMarksAndBadClusters) {
  struct Case {
    uint32_t entry, next;
    bool inUse;
  } cases[] = {
      {0x00000000, 0, false},          {0x00000005, 5, true},
      {0xF0000005, 5, true},           // the top four bits are not the cluster's
      {0x10000000, 0, false},          // free, whatever the top bits hold
      {0x0FFFFFF6, 0x0FFFFFF6, true},  {0x0FFFFFF7, 0, false},  // bad: no cluster, not used
      {0xFFFFFFF7, 0, false},          {0x0FFFFFF8, 0, true},   // the end marks end a chain
      {0x0FFFFFFF, 0, true},           {0xFFFFFFFF, 0, true},
      {0x0000FFF7, 0xFFF7, true},      // FAT16's bad mark is a cluster number here
  };
  for (const Case& k : cases) {
    EXPECT_EQ(fs::Fat32Next(k.entry), k.next) << std::hex << k.entry;
    EXPECT_EQ(fs::Fat32InUse(k.entry), k.inUse) << std::hex << k.entry;
  }
  // Entries 0 and 1 stand for no cluster; entries beyond the clusters do not count.
  const std::vector<uint32_t> fat = {0x0FFFFFF8, 0xFFFFFFFF, 0x0FFFFFFF, 0, 0x0FFFFFF7,
                                     0xF0000000, 0xF0000007, 8,          9};
  EXPECT_EQ(fs::CountUsedFat32Clusters(fat, 6), 3u);  // clusters 2, 6 and 7 of 2..7
  EXPECT_EQ(fs::CountUsedFat32Clusters(fat, 100), 4u);
  EXPECT_EQ(fs::CountUsedFat32Clusters(fat, 0), 0u);
  EXPECT_EQ(fs::CountUsedFat32Clusters({}, 100), 0u);
}

// Copies of aligned.img patched by tests/fixtures/patch-fat32.py (its steps are listed there).

class Fat32Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
    source = test::fixture("aligned.img");
    dir = test::outputDir() + "/fat32-damage-" + std::to_string(getpid());
    test::run("mkdir -p '" + dir + "'");
  }
  void TearDown() override {
    if (!dir.empty()) test::run("rm -rf '" + dir + "'");
  }
  std::string Patched(const std::string& steps) {
    const std::string copy = dir + "/c.img";
    int status = 0;
    const std::string out =
        test::run("rm -f '" + copy + "'; cp --sparse=always '" + source + "' '" + copy + "' && " +
                      (steps.empty() ? std::string("true")
                                     : "python3 '" + test::fixtureScript("patch-fat32.py") + "' '" + copy + "' '" + steps + "'") +
                      " 2>&1",
                  &status);
    EXPECT_EQ(status, 0) << out;
    return copy;
  }
  // C:'s root on both sides (the backup side reading `backup` where one is named), as names;
  // the program's model for more.
  std::vector<std::string> Root(const std::string& image, std::unique_ptr<Program>* keep = nullptr,
                                const std::string& backup = "") {
    auto p = std::make_unique<Program>();
    p->useOpener(std::make_unique<platform::DriveMap>(
        std::vector<std::string>{image}, std::map<char, std::string>{},
        backup.empty() ? std::vector<std::string>{} : std::vector<std::string>{backup}));
    fs::LoadSystemDisks(*p);
    EXPECT_EQ(p->io.openHandles(), 0u);
    std::vector<std::string> names;
    if (p->disk.PartitionCount < 1) return names;
    p->disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
    p->State.SelectedPartition = 0;
    fs::LoadSelectedPartition(*p);
    EXPECT_EQ(p->io.openHandles(), 0u);
    for (int32_t i = 0; i < p->fs.dir.PairCount; ++i) {
      const EntryPair& pr = p->fs.dir.Pairs[size_t(i)];
      EXPECT_EQ(pr.PairFlags & 3, 3) << pr.Name;  // the same disk on both sides
      names.push_back(pr.Name);
    }
    if (keep) *keep = std::move(p);
    return names;
  }
  std::string source, dir;
};

TEST_F(Fat32Damage, RootClustersThatNameNoClusterGiveAnEmptyRoot) {
  const auto intact = Root(Patched(""));
  ASSERT_GT(intact.size(), 30u);
  for (const char* root : {"0", "1", "0x0FFFFFF0", "0x0FFFFFFF", "90000"}) {
    SCOPED_TRACE(root);
    std::unique_ptr<Program> p;
    EXPECT_TRUE(Root(Patched(std::string("boot 44 <I ") + root), &p).empty());
    EXPECT_EQ(p->partition(0).RootDirSector, 0u);
  }
}

// The top four bits of an entry are not the cluster's: a root whose chain carries them is
// the same root. A chain that comes back to its first cluster ends there; one whose entry
// is the bad mark ends at it.
TEST_F(Fat32Damage, ChainsEndAtLoopsAndBadMarksAndIgnoreTheTopBits) {
  const auto intact = Root(Patched(""));
  EXPECT_EQ(Root(Patched("rootbits 0xF0000000")), intact);
  std::unique_ptr<Program> p;
  Root(Patched(""), &p);
  const uint32_t root = p->partition(0).RootCluster;
  // The root's chain: its last cluster looped back to the first.
  std::vector<uint32_t> chain;
  ASSERT_NE(disk::OpenPhysicalDrive(*p, 0), -1);
  const uint64_t entries = fs::FatCopyEntries(*p, Side::System);
  for (uint32_t c = root; c >= 2 && c < entries && chain.size() < entries;
       c = fs::Fat32Next(fs::FatEntry(*p, Side::System, c)))
    chain.push_back(c);
  disk::CloseDrive(*p);
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(Root(Patched("fat " + std::to_string(chain.back()) + " " + std::to_string(root))),
            intact);
  const auto cut = Root(Patched("fat " + std::to_string(chain[0]) + " 0x0FFFFFF7"));
  EXPECT_FALSE(cut.empty());
  EXPECT_LT(cut.size(), intact.size());
}

// Sectors per FAT of 2^21 (2^28 entries) in a partition grown to a sparse 4 GiB disk, whose
// backup side is the same disk cut to 8 MiB: the backup side's copy is no larger than its
// device holds; the root, the capacity and the operations' counts all end. (A table cannot
// claim more than its own disk: a partition that passes the disk's end is no table's.)
TEST_F(Fat32Damage, AHugeFatOnASmallImageIsBoundedByTheDevice) {
  const std::string image = Patched(
      "boot 36 <I 0x200000\ntable 458 <I 0x7FF800\nsize 0x100000000");
  const std::string small = dir + "/small.img";
  int status = 0;
  test::run("cp --sparse=always '" + image + "' '" + small + "' && truncate -s 8M '" +
                small + "'",
            &status);
  ASSERT_EQ(status, 0);
  std::unique_ptr<Program> p;
  Root(image, &p, small);
  const Partition& c = p->partition(0);
  ASSERT_TRUE(IsFat32(c.FsType));
  EXPECT_EQ(c.SectorsPerFat, 0x200000u);
  const uint64_t smallSectors = 0x800000 / 512;
  // The system side's copy is the FAT's; the backup side's reaches its device's end and no
  // further.
  EXPECT_EQ(p->fs.fat.Fat[0].Entries, fs::Fat32CopyEntries(c));
  EXPECT_EQ(p->fs.fat.Fat[1].Entries, (smallSectors - c.Fat1Sector) * 128);
  // Of them only the blocks the root's chain passed are held.
  EXPECT_LE(p->fs.fat.Fat[0].Blocks.size(), FatCopy::kFatCacheBlocks);
  EXPECT_LE(p->fs.fat.Fat[1].Blocks.size(), FatCopy::kFatCacheBlocks);
  // The operations' reads stay within the device too, and hold no more of the FAT.
  p->disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  ops::CountBackup(*p, 0);
  ops::CheckBackupIntegrity(*p, 0);
  EXPECT_FALSE(p->ops.IntegrityResult.empty());
  for (const FatCopy& copy : p->fs.fat.Fat)
    EXPECT_LE(copy.Blocks.size(), FatCopy::kFatCacheBlocks);
  // The inspector says what is wrong with such a backup image rather than comparing with it:
  // its table claims more sectors than the file holds.
  const char* inspect = std::getenv("VEXATOUR_INSPECT");
  ASSERT_NE(inspect, nullptr);
  for (const char* cmd : {"volumes", "backup C:", "integrity C:"}) {
    const std::string out = test::run("VEXATOUR_DRIVES='" + image + "' VEXATOUR_BACKUP_DRIVES='" +
                                          small + "' '" + inspect + "' " + cmd + " 2>&1",
                                      &status);
    EXPECT_EQ(status, 1) << cmd << "\n" << out;
    EXPECT_EQ(out.rfind("vexatour-inspect: " + small +
                            " (backup of drive 0): is shorter than its partition table says",
                        0),
              0u)
        << cmd << "\n" << out;
  }
}

}  // namespace
}  // namespace vexa
