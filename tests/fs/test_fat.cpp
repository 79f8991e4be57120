// The FAT16 reader against mtools on the same images, on an idle disk and on one that changed
// between the system and the backup read, and on damaged directories and FATs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "fs/dirmodel.h"
#include "fs/fat.h"
#include "fs/fat_slots.h"
#include "platform/unicode.h"
#include "fs/system_disks.h"
#include "model/program.h"
#include "test_fat_image.h"

namespace vexa {
namespace {

using test::FindPair;
using test::TrimRight;

std::string ExpectedDate(const test::MdirRow& r) {
  int y = r.year - 1900;
  return fs::DateText(r.month, r.day, y < 100 ? y : y - 100);
}

const DirEntry& SystemEntryOf(const Program& p, int32_t i) {
  return p.fs.dir.Entries[size_t(p.fs.dir.Pairs[size_t(i)].SystemEntry)];
}
const DirEntry& BackupEntryOf(const Program& p, int32_t i) {
  return p.fs.dir.Entries[size_t(p.fs.dir.Pairs[size_t(i)].BackupEntry)];
}

// Compares the loaded directory with mtools' listing of the same folder, and checks the
// order; returns the short names of the folders in it.
std::vector<std::string> CompareWithMdir(const Program& p, const std::string& img,
                                         uint32_t startSector, const std::string& folder) {
  std::vector<test::MdirRow> rows = test::MdirFolder(img, startSector, folder);
  EXPECT_FALSE(rows.empty()) << folder;
  std::map<std::string, test::MdirRow> want;
  // A file of size 0 has first cluster 0 and is not listed.
  for (const auto& r : rows)
    if (r.folder || r.size != 0) want[r.shortName] = r;

  const DirModel& d = p.fs.dir;
  std::vector<std::string> folders;
  std::set<std::string> got;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    std::string name = TrimRight(pr.Name);
    got.insert(name);
    EXPECT_EQ(pr.Name.size(), 12u) << name;
    auto it = want.find(name);
    if (it == want.end()) {
      ADD_FAILURE() << folder << ": " << name << " is not in mdir's listing";
      continue;
    }
    const test::MdirRow& r = it->second;
    const DirEntry& e = SystemEntryOf(p, i);
    EXPECT_EQ((e.Attributes & 0x10) != 0, r.folder) << name;
    if (!r.folder) {
      EXPECT_EQ(e.Size, double(r.size)) << name;
    }
    EXPECT_EQ(e.DateText, ExpectedDate(r)) << name;
    EXPECT_EQ(e.TimeText, fs::TimeText(r.hour, r.minute)) << name;
    EXPECT_EQ(TrimRight(pr.SystemLongName), r.longName) << name;
    EXPECT_EQ((pr.PairFlags & 4) != 0, !r.longName.empty()) << name;
    if (!r.longName.empty()) {
      // The backup side reads the same name: it keeps the system side's.
      if (pr.PairFlags & 8) {
        EXPECT_TRUE(pr.BackupLongName.shares(pr.SystemLongName)) << name;
      }
      // Kept without its padding, shown padded to 256 characters.
      EXPECT_EQ(pr.SystemLongName.view(), fs::UnpaddedLongName(pr.SystemLongName.view())) << name;
      // Characters, not bytes.
      EXPECT_EQ(platform::Utf8Chars(fs::ShownLongName(d, pr.SystemLongName)), 256u) << name;
    }
    if (r.folder) folders.push_back(name);
    if (i > 0) {
      bool fa = SystemEntryOf(p, i - 1).Attributes & 0x10, fb = e.Attributes & 0x10;
      EXPECT_TRUE(fa > fb || (fa == fb && d.Pairs[size_t(i - 1)].Name < pr.Name))
          << "order at " << name;
    }
  }
  for (const auto& [name, r] : want) EXPECT_TRUE(got.count(name)) << folder << ": missing " << name;
  return folders;
}

// Loads the root and every folder beneath it, comparing each with mdir.
int CompareTree(Program& p, const std::string& img, uint32_t startSector = test::kFatStart) {
  fs::LoadSelectedPartition(p);
  struct Level {
    std::string mdirPath;
    std::vector<std::string> trail;  // short names from the root
  };
  std::vector<Level> todo{{"/", {}}};
  int folders = 0;
  while (!todo.empty()) {
    Level l = todo.back();
    todo.pop_back();
    fs::LoadSelectedPartition(p);
    for (const std::string& step : l.trail) {
      int32_t i = FindPair(p, step);
      if (i < 0) {
        ADD_FAILURE() << step;
        return folders;
      }
      test::OpenSystemFolder(p, i);
    }
    ++folders;
    for (const std::string& f : CompareWithMdir(p, img, startSector, l.mdirPath)) {
      Level next{l.mdirPath + (l.trail.empty() ? "" : "/") + f, l.trail};
      next.trail.push_back(f);
      todo.push_back(next);
    }
  }
  return folders;
}

const std::string kTreeFill = test::FatRecipe("fat-tree");

class FatTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = test::MakeFatDisk("fat-tree", kTreeFill); }
  void SetUp() override {
    ASSERT_FALSE(path_.empty());
    image = test::LoadImage(path_);
  }
  static std::string path_;
  test::Image image;
};
std::string FatTreeTest::path_;

TEST_F(FatTreeTest, EveryFolderMatchesMdir) {
  Program p;
  test::UseImages(p, image);
  EXPECT_EQ(CompareTree(p, path_), 6);
}

TEST_F(FatTreeTest, NamesAndFieldsOfChosenEntries) {
  Program p;
  test::UseImages(p, image);
  fs::LoadSelectedPartition(p);
  const DirModel& d = p.fs.dir;
  EXPECT_EQ(FindPair(p, "EMPTY.TXT"), -1);

  int32_t readme = FindPair(p, "README.TXT");
  ASSERT_GE(readme, 0);
  EXPECT_EQ(d.Pairs[size_t(readme)].Name, "README.TXT  ");
  EXPECT_EQ(SystemEntryOf(p, readme).DateText, "    1/9/3");
  EXPECT_EQ(SystemEntryOf(p, readme).TimeText, "12:05 am");
  EXPECT_EQ(SystemEntryOf(p, readme).ParentStart, 0);

  int32_t far = FindPair(p, "FAR.DAT");
  ASSERT_GE(far, 0);
  EXPECT_EQ(SystemEntryOf(p, far).DateText, "12/31/107");
  EXPECT_EQ(SystemEntryOf(p, FindPair(p, "MIXED.TXT")).DateText, "  2/29/44");
  EXPECT_EQ(SystemEntryOf(p, FindPair(p, "OLD.DAT")).DateText, "    1/1/80");
  EXPECT_EQ(SystemEntryOf(p, FindPair(p, "OLD.DAT")).Attributes & 0x02, 0x02);

  // Exactly 13 characters fill one long-name slot with no terminating 0: the gathering
  // stops at the short-name slot in front, which is no long-name slot.
  int32_t thirteen = FindPair(p, "ABCDEF~1");
  ASSERT_GE(thirteen, 0);
  EXPECT_EQ(d.Pairs[size_t(thirteen)].SystemLongName, "ABCDEFGHIJKLm");
  EXPECT_EQ(fs::ShownLongName(d, d.Pairs[size_t(thirteen)].SystemLongName),
            "ABCDEFGHIJKLm" + std::string(243, ' '));

  int32_t dos = FindPair(p, "DOS");
  test::OpenSystemFolder(p, dos);
  EXPECT_EQ(d.Pairs[size_t(FindPair(p, "COMMAND.COM"))].Name, "COMMAND.COM ");
  EXPECT_EQ(d.Pairs[size_t(FindPair(p, "A.B"))].Name, "A.B         ");
  EXPECT_EQ(SystemEntryOf(p, 0).ParentStart, d.Path[1].SystemStart);
}

// The shared demo disk through the real partition reader: each FAT16 drive, every folder.
TEST(DemoDiskTest, FatDrivesMatchMdir) {
  if (test::fixtureDir().empty() || access(test::fixture("demo.img").c_str(), R_OK) != 0)
    GTEST_SKIP() << "demo.img not built";
  Program p;
  p.useOpener(std::make_unique<platform::DriveMap>(
      std::vector<std::string>{test::fixture("demo.img")}, std::map<char, std::string>{}));
  fs::LoadSystemDisks(p);
  p.disk.VolumeList[0].PartitionFlags |= 2;
  int fatDrives = 0;
  for (int16_t i = 0; i < p.disk.PartitionCount; ++i) {
    const Partition& part = p.partition(i);
    if (part.FsType != 4 && part.FsType != 6) continue;
    ++fatDrives;
    SCOPED_TRACE(std::string(1, char(67 + i)) + ":");
    p.State.SelectedPartition = i;
    EXPECT_GT(CompareTree(p, test::fixture("demo.img"), part.StartSector), 1);
    // The idle disk: both sides on the drive with the backup flag, one side elsewhere.
    fs::LoadSelectedPartition(p);
    for (int32_t k = 0; k < p.fs.dir.PairCount; ++k)
      EXPECT_EQ(p.fs.dir.Pairs[size_t(k)].PairFlags & 0x13, i == 0 ? 3 : 1);
  }
  EXPECT_EQ(fatDrives, 2);
}

// Layouts other formatters make, through the real partition reader: more reserved sectors
// (mkfs.fat aligns the data area with them unless told -a), one FAT, and a root whose entry
// count is not a multiple of 16. The root holds SUB and 48 files (49 slots); SUB holds long
// names over several clusters and a folder.
const std::string kLayoutFill = test::FatRecipe("fat-layout");

// One value of `fsck.fat -n -v`'s report: the number in front of `label` or, with
// `sectorBehind`, the N of "(sector N)" behind it; -1 when the report has none.
int64_t FsckValue(const std::string& out, const std::string& label, bool sectorBehind = false) {
  std::smatch m;
  const std::string pattern = sectorBehind ? label + "[^\\n]*\\(sector ([0-9]+)\\)"
                                           : "([0-9]+) " + label;
  if (!std::regex_search(out, m, std::regex(pattern))) return -1;
  return std::stoll(m[1]);
}

// The first and last number of an fsstat line that starts with `label`; false without one.
bool FsstatRange(const std::string& out, const std::string& label, int64_t* a,
                 int64_t* b = nullptr) {
  for (const std::string& l : test::lines(out)) {
    if (l.rfind(label, 0) != 0) continue;
    std::smatch m;
    std::string rest = l.substr(label.size());
    if (!std::regex_search(rest, m, std::regex("([0-9]+)(?: - ([0-9]+))?"))) return false;
    *a = std::stoll(m[1]);
    if (b) *b = m[2].matched ? std::stoll(m[2]) : *a;
    return true;
  }
  return false;
}

TEST(OtherLayoutsTest, LayoutMatchesFsckAndFsstatAndEveryFolderMatchesMdir) {
  struct Case {
    const char* name;
    const char* mkfs;
    uint16_t rootEntries;  // patched into the boot sector; 0: as mkfs.fat made it
    bool moreReserved;
    int fats;
  } cases[] = {
      {"legacy", "-R 1 -a -f 2 -s 1", 0, false, 2},
      {"aligned", "-f 2 -s 4", 0, true, 2},
      {"one-fat", "-R 1 -a -f 1 -s 1", 0, false, 1},
      {"one-fat-aligned", "-f 1 -s 4", 0, true, 1},
      // mkfs.fat makes the root of whole sectors (64 entries, 4 sectors); 50 entries, as other
      // formatters write, keep the 4 sectors, the last one part-used (slots 48 and 49).
      {"root-50", "-R 1 -a -f 2 -s 1 -r 64", 50, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string made =
        test::MakeFatDiskWith(std::string("layout-") + c.name, kLayoutFill, c.mkfs);
    ASSERT_FALSE(made.empty());
    // The program, fsstat and fls read `read`; mdir and fsck.fat the image as made, whose
    // layout is the same. fsck.fat refuses a root of part of a sector, and mtools rounds such
    // a root down (which puts its data area a sector early).
    std::string read = made;
    if (c.rootEntries) {
      read = made + ".patched";
      auto bytes = *test::LoadImage(made);
      bytes[size_t(test::kFatStart) * 512 + 17] = uint8_t(c.rootEntries);
      bytes[size_t(test::kFatStart) * 512 + 18] = uint8_t(c.rootEntries >> 8);
      std::ofstream(read, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
      test::BuiltImages().push_back(read);
    }
    Program p;
    p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{read},
                                                     std::map<char, std::string>{}));
    fs::LoadSystemDisks(p);
    ASSERT_EQ(p.disk.PartitionCount, 1);
    const Partition& part = p.partition(0);
    ASSERT_EQ(part.StartSector, test::kFatStart);
    // The fixture is what the row is about.
    EXPECT_EQ(part.Fat1Sector > part.StartSector + 1, c.moreReserved);
    EXPECT_EQ(part.FatCount, c.fats);

    const std::string partImage = made + ".part";
    test::run("dd if=" + test::ShellQuote(made) + " of=" + test::ShellQuote(partImage) +
              " bs=512 skip=" + std::to_string(test::kFatStart) + " status=none");
    test::BuiltImages().push_back(partImage);
    const std::string fsck = test::run("fsck.fat -n -v " + test::ShellQuote(partImage) + " 2>&1");
    const uint32_t start = part.StartSector;
    EXPECT_EQ(part.Fat1Sector - start, FsckValue(fsck, "First FAT starts at", true)) << fsck;
    EXPECT_EQ(part.FatCount, FsckValue(fsck, "FATs, 16 bit entries"));
    EXPECT_EQ(part.RootDirSector - start, FsckValue(fsck, "Root directory starts at", true));
    EXPECT_EQ(part.DataSector - start, FsckValue(fsck, "Data area starts at", true));
    EXPECT_EQ(part.ClusterCount, FsckValue(fsck, "data clusters"));
    // fsck.fat's "used/total clusters": the capacity summary's count of used clusters.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fsck, m, std::regex("([0-9]+)/([0-9]+) clusters")));
    EXPECT_EQ(part.UsedClusters, std::stoul(m[1]));

    const std::string offset = " -o " + std::to_string(test::kFatStart) + " ";
    const std::string fsstat = test::run("fsstat" + offset + test::ShellQuote(read));
    int64_t a = 0, b = 0;
    ASSERT_TRUE(FsstatRange(fsstat, "* FAT 0:", &a, &b)) << fsstat;
    EXPECT_EQ(part.Fat1Sector - start, a);
    EXPECT_EQ(part.SectorsPerFat, b - a + 1);
    if (c.fats == 2) {
      ASSERT_TRUE(FsstatRange(fsstat, "* FAT 1:", &a));
      EXPECT_EQ(part.Fat2Sector - start, a);
    } else {
      EXPECT_FALSE(FsstatRange(fsstat, "* FAT 1:", &a));
      EXPECT_EQ(part.Fat2Sector, part.Fat1Sector);
    }
    ASSERT_TRUE(FsstatRange(fsstat, "** Root Directory:", &a, &b));
    EXPECT_EQ(part.RootDirSector - start, a);
    EXPECT_EQ(part.RootDirSectors, b - a + 1);
    ASSERT_TRUE(FsstatRange(fsstat, "** Cluster Area:", &a));
    EXPECT_EQ(part.DataSector - start, a);
    ASSERT_TRUE(FsstatRange(fsstat, "Total Cluster Range:", &a, &b));
    EXPECT_EQ(part.ClusterCount, b - a + 1);

    p.disk.VolumeList[0].PartitionFlags |= 2;
    p.State.SelectedPartition = 0;
    EXPECT_EQ(CompareTree(p, made), 3);
    // The root as fls lists it from the image the program read (with 50 entries, F48.TXT
    // stands in the root's last sector).
    fs::LoadSelectedPartition(p);
    std::set<std::string> names, listed;
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
      names.insert(TrimRight(p.fs.dir.Pairs[size_t(i)].Name));
    const std::regex row("^[rd]/[rd] ([0-9]+):\t([^$].*)$");
    for (const std::string& l : test::lines(test::run("fls" + offset + test::ShellQuote(read)))) {
      std::smatch f;
      if (std::regex_match(l, f, row)) listed.insert(f[2]);
    }
    EXPECT_EQ(names.size(), 49u);
    EXPECT_EQ(names, listed);
  }
}

TEST(MakeShortNameTest, TwelveCharactersBlanksKept) {
  struct Case {
    const char* slot;  // 11 bytes
    const char* name;
  } cases[] = {
      {"README  TXT", "README.TXT  "}, {"COMMAND COM", "COMMAND.COM "}, {"ABCDEFGHIJK", "ABCDEFGH.IJK"},
      {"DOS        ", "DOS         "}, {"A       B  ", "A.B         "}, {"X       Y Z", "X.Y Z       "},
  };
  for (const Case& c : cases) {
    Program p;
    auto& buf = p.disk.SystemBuffer();
    buf.assign(32, 0);
    std::memcpy(buf.data(), c.slot, 11);
    EntryPair pr;
    pr.PairFlags = 7;
    fs::MakeShortName(p, Side::System, 0, pr);
    EXPECT_EQ(pr.Name, c.name) << c.slot;
    EXPECT_EQ(pr.PairFlags, 0);
  }
}

// The idle disk: the backup side is the same drive read a second time.
TEST_F(FatTreeTest, IdleDiskPairsHaveBothSidesOnlyWithTheBackupFlag) {
  for (uint16_t flags : {uint16_t(2), uint16_t(0)}) {
    Program p;
    test::UseImages(p, image, nullptr, flags);
    fs::LoadSelectedPartition(p);
    ASSERT_GT(p.fs.dir.PairCount, 5);
    auto check = [&](const char* where) {
      const DirModel& d = p.fs.dir;
      for (int32_t i = 0; i < d.PairCount; ++i) {
        const EntryPair& pr = d.Pairs[size_t(i)];
        SCOPED_TRACE(std::string(where) + " " + pr.Name);
        EXPECT_EQ(pr.PairFlags & 0x10, 0);
        if (flags & 2) {
          EXPECT_EQ(pr.PairFlags & 3, 3);
          EXPECT_EQ((pr.PairFlags & 8) != 0, (pr.PairFlags & 4) != 0);
          EXPECT_EQ(pr.BackupLongName, pr.SystemLongName);
          EXPECT_NE(pr.BackupEntry, pr.SystemEntry);
        } else {
          EXPECT_EQ(pr.PairFlags & (2 | 8), 0);
          EXPECT_EQ(pr.PairFlags & 1, 1);
        }
      }
    };
    check("root");
    test::OpenSystemFolder(p, FindPair(p, "PROGRA~1"));
    ASSERT_GT(p.fs.dir.PairCount, 0);
    check("folder");
  }
}

// Two images of one disk: the backup side reads the second, as if the disk changed between
// the two reads. Folder DIR has cluster 2 in both; its first 20 files are the same, so its
// first two clusters are the same places, and the system side's has 20 files more: a third
// cluster.
const std::string kChangedSystem = test::FatRecipe("changed-system");
const std::string kChangedBackup = test::FatRecipe("changed-backup");

class ChangedDiskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_ = test::MakeFatDisk("changed-system", kChangedSystem);
    bak_ = test::MakeFatDisk("changed-backup", kChangedBackup);
  }
  void SetUp() override {
    ASSERT_FALSE(sys_.empty());
    ASSERT_FALSE(bak_.empty());
    test::UseImages(p, test::LoadImage(sys_), test::LoadImage(bak_));
  }
  static std::string sys_, bak_;
  Program p;
};
std::string ChangedDiskTest::sys_, ChangedDiskTest::bak_;

TEST_F(ChangedDiskTest, RootPairsBySlotThenMergesByName) {
  fs::LoadSelectedPartition(p);
  const DirModel& d = p.fs.dir;
  std::map<std::string, int> flags;
  for (int32_t i = 0; i < d.PairCount; ++i) flags[TrimRight(d.Pairs[size_t(i)].Name)] = d.Pairs[size_t(i)].PairFlags;
  std::map<std::string, int> want = {
      {"DIR", 3},        {"BAR.TXT", 3},      {"FOO.TXT", 3},  {"KEEP.TXT", 3},
      {"NEWONE.TXT", 2}, {"OLD.TXT", 1},      {"RENAMED.TXT", 2}, {"SAME.TXT", 0x13},
      // The same short name, date, time and size with another long name on each side.
      {"LONGNA~1.TXT", 0x1F},
  };
  EXPECT_EQ(flags, want);
  EXPECT_EQ(p.fs.fat.BackupOnlyState, 2);
  // Swapped slots: the joined pair takes the backup entry of the other slot.
  int32_t foo = FindPair(p, "FOO.TXT");
  EXPECT_NE(SystemEntryOf(p, foo).Start, BackupEntryOf(p, foo).Start);
  EXPECT_EQ(BackupEntryOf(p, FindPair(p, "SAME.TXT")).Size, 13);
  EXPECT_EQ(SystemEntryOf(p, FindPair(p, "SAME.TXT")).Size, 5);
  int32_t lfn = FindPair(p, "LONGNA~1.TXT");
  EXPECT_EQ(TrimRight(d.Pairs[size_t(lfn)].SystemLongName), "Long Name A.txt");
  EXPECT_EQ(TrimRight(d.Pairs[size_t(lfn)].BackupLongName), "Long Name B.txt");
  EXPECT_FALSE(d.Pairs[size_t(lfn)].SystemLongName.shares(d.Pairs[size_t(lfn)].BackupLongName));
  EXPECT_EQ(SystemEntryOf(p, lfn).DateText, BackupEntryOf(p, lfn).DateText);
  EXPECT_EQ(SystemEntryOf(p, lfn).Size, BackupEntryOf(p, lfn).Size);
  // No pair is left without a side after the gaps close.
  for (int32_t i = 0; i < d.PairCount; ++i) EXPECT_NE(d.Pairs[size_t(i)].PairFlags & 3, 0);
}

TEST_F(ChangedDiskTest, LongerSystemChainParsesAgainstAnEmptyBackupCluster) {
  fs::LoadSelectedPartition(p);
  test::OpenSystemFolder(p, FindPair(p, "DIR"));
  const DirModel& d = p.fs.dir;
  ASSERT_EQ(d.PairCount, 40);
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    char want[32];
    std::snprintf(want, sizeof want, "F%02d.TXT     ", i + 1);
    EXPECT_EQ(pr.Name, want);
    EXPECT_EQ(pr.PairFlags, i < 20 ? 3 : 1) << pr.Name;
    if (i < 20) {
      EXPECT_EQ(BackupEntryOf(p, i).ParentPair, p.fs.walk.WalkIndex);
    }
  }
  EXPECT_EQ(p.fs.dir.SystemFolderStart, 0);
  EXPECT_EQ(p.fs.dir.BackupFolderStart, 0);
}

TEST_F(ChangedDiskTest, NoBackupFlagReadsNoBackupSide) {
  p.disk.VolumeList[0].PartitionFlags = 0;
  fs::LoadSelectedPartition(p);
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) EXPECT_EQ(p.fs.dir.Pairs[size_t(i)].PairFlags & 0x1A, 0);
  EXPECT_EQ(FindPair(p, "NEWONE.TXT"), -1);
  EXPECT_EQ(p.fs.fat.BackupOnlyState, 0);
}

// Raw slot patching on an image in memory: what other systems leave in directories.
struct Patched {
  std::shared_ptr<std::vector<uint8_t>> bytes;
  Partition part;
  size_t slotOf(const char* name11) const {
    size_t root = size_t(part.RootDirSector) * 512;
    for (size_t off = root; off < root + size_t(part.RootDirSectors) * 512; off += 32)
      if (std::memcmp(bytes->data() + off, name11, 11) == 0) return off;
    ADD_FAILURE() << "no slot " << name11;
    return root;
  }
  uint8_t& at(size_t off) { return (*bytes)[off]; }
  void setFat(uint16_t cluster, uint16_t value) {
    for (uint32_t fat : {part.Fat1Sector, part.Fat2Sector}) {
      size_t off = size_t(fat) * 512 + 2u * cluster;
      (*bytes)[off] = uint8_t(value);
      (*bytes)[off + 1] = uint8_t(value >> 8);
    }
  }
  uint16_t fat(uint16_t cluster) const {
    size_t off = size_t(part.Fat1Sector) * 512 + 2u * cluster;
    return uint16_t((*bytes)[off] | ((*bytes)[off + 1] << 8));
  }
  uint16_t startOf(size_t slot) const { return uint16_t((*bytes)[slot + 26] | ((*bytes)[slot + 27] << 8)); }
  // The byte offset of a cluster, and the clusters of the chain from `first`.
  size_t clusterAt(uint32_t cluster) const {
    return (size_t(part.DataSector) + size_t(cluster - 2) * part.ClusterSectors) * 512;
  }
  size_t clusterBytes() const { return size_t(part.ClusterSectors) * 512; }
  std::vector<uint16_t> chainOf(uint16_t first) const {
    std::vector<uint16_t> chain;
    for (uint16_t c = first; c >= 2 && c < 0xFFF0 && chain.size() < 70000; c = fat(c))
      chain.push_back(c);
    return chain;
  }
  // The last cluster that the FAT gives as free.
  uint16_t lastFreeCluster() const {
    for (uint32_t c = part.ClusterCount + 1; c >= 2; --c)
      if (fat(uint16_t(c)) == 0) return uint16_t(c);
    ADD_FAILURE() << "no free cluster";
    return 0;
  }
  // A live file slot in the sector right in front of cluster 2 (the root's last sector):
  // a walk that took cluster 1 for a cluster would list it.
  void putSlotInFrontOfClusterTwo() {
    ASSERT_EQ(part.ClusterSectors, 1);
    ASSERT_EQ(part.DataSector, part.RootDirSector + part.RootDirSectors);
    size_t off = size_t(part.DataSector - 1) * 512;
    std::memcpy(&at(off), "INFRONT TXT", 11);
    at(off + 11) = 0x20;
    at(off + 26) = 5;
    at(off + 28) = 1;
  }
};

// The trimmed 8.3 name ("NAME.EXT") of the slot at byte offset `off`.
std::string ShortNameAt(const std::vector<uint8_t>& bytes, size_t off) {
  const auto at = bytes.begin() + long(off);
  std::string base = TrimRight(std::string(at, at + 8));
  std::string ext = TrimRight(std::string(at + 8, at + 11));
  return ext.empty() ? base : base + "." + ext;
}

const std::string kLongNameFill = test::FatRecipe("fat-long-names");

class RawSlotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = test::MakeFatDisk("fat-raw", kLongNameFill); }
  void SetUp() override {
    ASSERT_FALSE(path_.empty());
    auto img = test::LoadImage(path_);
    img_.bytes = std::make_shared<std::vector<uint8_t>>(*img);
    img_.part = test::FatPartitionOf(*img_.bytes);
  }
  void load() {
    test::UseImages(p, img_.bytes);
    fs::LoadSelectedPartition(p);
  }
  static std::string path_;
  Patched img_;
  Program p;
};
std::string RawSlotTest::path_;

TEST_F(RawSlotTest, LongNamesOnlyFromLiveSlotsOfTheSameName) {
  // A system without long names deletes a file by its short slot only and later writes a
  // new short entry into it: the long-name slots in front are deleted leftovers.
  size_t del = img_.slotOf("DELETE~1TXT");
  for (size_t off = del - 32; img_.at(off + 11) == 0x0F; off -= 32) img_.at(off) = 0xE5;
  // Renaming by short name leaves long-name slots whose checksum is that of the old name.
  size_t ren = img_.slotOf("RENAME~1TXT");
  std::memcpy(&img_.at(ren), "NEWNAME TXT", 11);
  load();
  struct Case {
    const char* name;
    bool hasLong;
    std::string longName;
  } cases[] = {
      {"DELETE~1.TXT", false, ""},
      {"NEWNAME.TXT", false, ""},
      {"KEPTLO~1.TXT", true, "Kept Long Name.txt"},
      // A character whose low byte is 0 (U+0100) is a character like any other.
      {"ABACDEF.TXT", true, "Ab\u0100cdef.txt"},
  };
  for (const Case& c : cases) {
    int32_t i = FindPair(p, c.name);
    ASSERT_GE(i, 0) << c.name;
    const EntryPair& pr = p.fs.dir.Pairs[size_t(i)];
    EXPECT_EQ((pr.PairFlags & 4) != 0, c.hasLong) << c.name;
    EXPECT_EQ((pr.PairFlags & 8) != 0, c.hasLong) << c.name;
    EXPECT_EQ(TrimRight(pr.SystemLongName), c.longName) << c.name;
    EXPECT_EQ(pr.SystemLongName.empty(), !c.hasLong) << c.name;
  }
}

TEST_F(RawSlotTest, LongNameRunAtTheStartOfTheBufferEnds) {
  // The long-name slots of a name, then its short slot, copied to the start of the root: the
  // whole run, or only the slot nearest to the short slot (the rest lay in front of the
  // buffer, as in a folder cluster that continues another).
  size_t kept = img_.slotOf("KEPTLO~1TXT");
  size_t run = 0;
  while (img_.at(kept - 32 * (run + 1) + 11) == 0x0F) ++run;
  ASSERT_EQ(run, 2u);
  const auto original = *img_.bytes;
  size_t root = size_t(img_.part.RootDirSector) * 512;
  for (size_t slotsKept : {size_t(2), size_t(1)}) {
    *img_.bytes = original;
    std::vector<uint8_t> slots(original.begin() + long(kept - 32 * slotsKept),
                               original.begin() + long(kept + 32));
    std::fill(img_.bytes->begin() + long(root), img_.bytes->begin() + long(root + 32 * 64), 0);
    std::copy(slots.begin(), slots.end(), img_.bytes->begin() + long(root));
    Program q;
    test::UseImages(q, img_.bytes);
    fs::LoadSelectedPartition(q);
    ASSERT_EQ(q.fs.dir.PairCount, 1);
    EXPECT_EQ(q.fs.dir.Pairs[0].Name, "KEPTLO~1.TXT");
    EXPECT_EQ(TrimRight(q.fs.dir.Pairs[0].SystemLongName),
              slotsKept == 2 ? "Kept Long Name.txt" : "Kept Long Nam");
  }
}

// The UTF-16 units of a long name decoded whole: a surrogate pair is one character, also
// across two slots; a surrogate without its partner is U+FFFD; U+FFFF (the slots' padding)
// adds nothing; the text is 256 characters, blank-padded.
TEST_F(RawSlotTest, LongNameUnitsAreDecodedWhole) {
  // "Kept Long Name.txt": units 0 to 12 in the slot in front of the short slot, 13 to 17 and
  // the end in the one in front of that.
  const size_t kept = img_.slotOf("KEPTLO~1TXT");
  auto unitAt = [&](size_t unit) {
    static const size_t within[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    return kept - 32 * (1 + unit / 13) + within[unit % 13];
  };
  const auto original = *img_.bytes;
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, uint16_t>> units;
    std::string want;
  } cases[] = {
      {"a pair", {{0, 0xD83D}, {1, 0xDE00}}, "\U0001F600pt Long Name.txt"},
      {"a pair across the slots", {{12, 0xD83D}, {13, 0xDE00}}, "Kept Long Na\U0001F600.txt"},
      {"a high surrogate alone", {{0, 0xD83D}}, "\uFFFDept Long Name.txt"},
      {"a low surrogate alone", {{17, 0xDC00}}, "Kept Long Name.tx\uFFFD"},
      {"two high surrogates", {{3, 0xD800}, {4, 0xD801}}, "Kep\uFFFD\uFFFDLong Name.txt"},
      {"padding inside the name", {{4, 0xFFFF}}, "KeptLong Name.txt"},
      {"Cyrillic and CJK", {{0, 0x041A}, {1, 0x65E5}}, "\u041A\u65E5pt Long Name.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *img_.bytes = original;
    for (auto [unit, value] : c.units) {
      img_.at(unitAt(unit)) = uint8_t(value);
      img_.at(unitAt(unit) + 1) = uint8_t(value >> 8);
    }
    Program q;
    test::UseImages(q, img_.bytes);
    fs::LoadSelectedPartition(q);
    const int32_t i = FindPair(q, "KEPTLO~1.TXT");
    ASSERT_GE(i, 0);
    const EntryPair& pr = q.fs.dir.Pairs[size_t(i)];
    EXPECT_EQ(TrimRight(pr.SystemLongName), c.want);
    // Kept as decoded, shown padded to 256 characters.
    EXPECT_EQ(pr.SystemLongName, c.want);
    EXPECT_EQ(platform::Utf8Chars(fs::ShownLongName(q.fs.dir, pr.SystemLongName)), 256u);
  }
}

// Long-name slots without an end, more than a name can have: the text stops at 256 units.
TEST_F(RawSlotTest, LongNameOfTwentyOneSlotsStopsAt256Units) {
  const size_t kept = img_.slotOf("KEPTLO~1TXT");
  std::vector<uint8_t> slot(img_.bytes->begin() + long(kept - 32),
                            img_.bytes->begin() + long(kept));
  std::vector<uint8_t> shortSlot(img_.bytes->begin() + long(kept),
                                 img_.bytes->begin() + long(kept + 32));
  const size_t root = size_t(img_.part.RootDirSector) * 512;
  std::fill(img_.bytes->begin() + long(root), img_.bytes->begin() + long(root + 32 * 64), 0);
  for (size_t k = 0; k < 21; ++k)
    std::copy(slot.begin(), slot.end(), img_.bytes->begin() + long(root + 32 * k));
  std::copy(shortSlot.begin(), shortSlot.end(), img_.bytes->begin() + long(root + 32 * 21));
  load();
  ASSERT_EQ(p.fs.dir.PairCount, 1);
  const std::string name = fs::ShownLongName(p.fs.dir, p.fs.dir.Pairs[0].SystemLongName);
  std::string want;
  while (want.size() < 256) want += "Kept Long Nam";
  want.resize(256);
  EXPECT_EQ(name, want);
}

TEST_F(RawSlotTest, ThousandsOfEntries) {
  load();
  test::OpenSystemFolder(p, FindPair(p, "MANY"));
  EXPECT_EQ(p.fs.dir.PairCount, 3000);
  EXPECT_EQ(p.fs.dir.EntryCount, 6000);
  EXPECT_EQ(p.fs.dir.Pairs[0].Name, "FILE1.DAT   ");
  EXPECT_EQ(p.fs.dir.Pairs[2999].Name, "FILE999.DAT ");
}

// Damaged chains and layouts end with the entries read so far.
TEST_F(RawSlotTest, DamagedChainsEnd) {
  size_t chainSlot = img_.slotOf("CHAIN      ");
  const uint16_t first = img_.startOf(chainSlot);
  const uint16_t second = img_.fat(first);
  ASSERT_GE(second, 2);
  ASSERT_LT(second, 0xFFF0);
  // 40 files, "." and "..": 42 slots in three clusters of 16.
  struct Case {
    const char* what;
    int entryOfSecond;  // what the FAT says after the second cluster; -1: unchanged
    int entryOfFirst;   // after the first; -1: unchanged
    int32_t pairs;
  } cases[] = {
      {"intact", -1, -1, 40},
      // Cluster 1 would be read from the sector in front of cluster 2, which holds a slot.
      {"cluster 1", 1, -1, 14 + 16},
      {"cluster 1 after the first", -1, 1, 14},
      {"loop back to the first", first, -1, 14 + 16},
      {"loop onto itself", second, -1, 14 + 16},
      {"cluster beyond the FAT", 0xFFF0, -1, 14 + 16},
      {"bad-cluster mark", 0xFFF7, -1, 14 + 16},
      {"free entry after the first", -1, 0, 14},
      {"end mark after the first", -1, 0xFFFF, 14},
  };
  img_.putSlotInFrontOfClusterTwo();
  const auto original = *img_.bytes;
  for (const Case& c : cases) {
    *img_.bytes = original;
    if (c.entryOfSecond >= 0) img_.setFat(second, uint16_t(c.entryOfSecond));
    if (c.entryOfFirst >= 0) img_.setFat(first, uint16_t(c.entryOfFirst));
    Program q;
    test::UseImages(q, img_.bytes);
    fs::LoadSelectedPartition(q);
    test::OpenSystemFolder(q, FindPair(q, "CHAIN"));
    EXPECT_EQ(q.fs.dir.PairCount, c.pairs) << c.what;
    for (int32_t i = 0; i < q.fs.dir.PairCount; ++i)
      EXPECT_EQ(q.fs.dir.Pairs[size_t(i)].PairFlags & 0x13, 3) << c.what;
  }
}

// The clusters a load has passed are stamped with the load's number, one byte wide: across
// the stamps' wrap a folder whose clusters were last passed 255 loads ago (with the stamp the
// load now has) is read whole, and a looping chain still ends where it comes back.
TEST_F(RawSlotTest, FoldersReadWholeAcrossTheStampsWrap) {
  size_t chainSlot = img_.slotOf("CHAIN      ");
  const uint16_t first = img_.startOf(chainSlot);
  const uint16_t second = img_.fat(first);
  img_.putSlotInFrontOfClusterTwo();
  img_.setFat(second, first);
  Program q;
  test::UseImages(q, img_.bytes);
  auto open = [&q](const char* name) {
    fs::LoadSelectedPartition(q);
    const int32_t i = FindPair(q, name);
    ASSERT_GE(i, 0) << name;
    test::OpenSystemFolder(q, i);
  };
  open("CHAIN");
  ASSERT_EQ(q.fs.dir.PairCount, 14 + 16);
  // 254 loads of another folder bring the stamp round to the one CHAIN's clusters carry.
  for (int load = 0; load < 254; ++load) open("MANY");
  open("CHAIN");
  EXPECT_EQ(q.fs.dir.PairCount, 14 + 16);
}

TEST_F(RawSlotTest, DamagedLayoutsGiveEmptyDirectories) {
  img_.putSlotInFrontOfClusterTwo();
  load();
  const int32_t chain = FindPair(p, "CHAIN");
  ASSERT_GE(chain, 0);
  struct Case {
    const char* what;
    int32_t systemStart;
    uint16_t clusterSectors;
  } cases[] = {
      {"first cluster 0", 0, 1},  {"first cluster 1", 1, 1},       {"first cluster 65535", 65535, 1},
      {"cluster size 0", -1, 0},
  };
  for (const Case& c : cases) {
    Program q;
    test::UseImages(q, img_.bytes);
    q.disk.VolumeList[0].ClusterSectors = c.clusterSectors;
    fs::LoadSelectedPartition(q);
    DirModel& d = q.fs.dir;
    int32_t start = c.systemStart >= 0 ? c.systemStart : SystemEntryOf(q, FindPair(q, "CHAIN")).Start;
    d.PathDepth = 1;
    d.levelAt(1).Name = "CHAIN";
    d.SystemFolderStart = start;
    d.BackupFolderStart = start;
    fs::LoadFolder(q);
    EXPECT_EQ(d.PairCount, 0) << c.what;
    EXPECT_EQ(d.PathText, "C:\\CHAIN\\") << c.what;
  }
  // A root of no sectors, and a partition whose FAT fields are all 0.
  for (bool allZero : {false, true}) {
    Program q;
    test::UseImages(q, img_.bytes);
    if (allZero) {
      Partition& part = q.disk.VolumeList[0];
      part.SectorsPerFat = part.Fat1Sector = part.RootDirSector = part.RootDirSectors = 0;
      part.DataSector = part.ClusterSectors = 0;
    } else {
      q.disk.VolumeList[0].RootDirSectors = 0;
    }
    fs::LoadSelectedPartition(q);
    EXPECT_EQ(q.fs.dir.PairCount, 0);
    EXPECT_EQ(q.fs.dir.PathText, "C:\\");
  }
}

// The disk changed between the reads: on the backup side the chain of CHAIN goes from its
// first cluster to the first cluster of MANY and ends there. Each side follows its own FAT.
TEST_F(RawSlotTest, EachSideFollowsItsOwnFat) {
  const uint16_t chain = img_.startOf(img_.slotOf("CHAIN      "));
  const uint16_t many = img_.startOf(img_.slotOf("MANY       "));
  const std::vector<uint16_t> clusters = img_.chainOf(chain);
  ASSERT_EQ(clusters.size(), 3u);
  // The files of a cluster (mcopy writes them in the order the folder lists them).
  auto filesIn = [&](uint16_t cluster) {
    std::vector<std::string> names;
    const size_t from = img_.clusterAt(cluster);
    for (size_t off = from; off < from + img_.clusterBytes(); off += 32) {
      const uint8_t c0 = img_.at(off);
      if (c0 == 0 || c0 == 0xE5 || c0 == '.' || (img_.at(off + 11) & 0x08)) continue;
      names.push_back(ShortNameAt(*img_.bytes, off));
    }
    return names;
  };
  std::map<std::string, int> want;
  // The first cluster ("." and ".." and 14 files) is the same place on both sides; the
  // system side goes on with the other 26 files, the backup side with MANY's first 14.
  for (const std::string& f : filesIn(clusters[0])) want[f] = 3;
  for (uint16_t c : {clusters[1], clusters[2]})
    for (const std::string& f : filesIn(c)) want[f] = 1;
  for (const std::string& f : filesIn(many)) want[f] = 2;
  ASSERT_EQ(want.size(), 40u + 14u);
  Patched backup{std::make_shared<std::vector<uint8_t>>(*img_.bytes), img_.part};
  backup.setFat(chain, many);
  backup.setFat(many, 0xFFFF);
  test::UseImages(p, img_.bytes, backup.bytes);
  fs::LoadSelectedPartition(p);
  test::OpenSystemFolder(p, FindPair(p, "CHAIN"));
  std::map<std::string, int> flags;
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    flags[TrimRight(p.fs.dir.Pairs[size_t(i)].Name)] = p.fs.dir.Pairs[size_t(i)].PairFlags;
  EXPECT_EQ(flags, want);
}

// Folders of one-sector clusters (16 slots) full of long names: DOCS holds 300 names of
// three slots each, so names keep falling across the ends of clusters; LONG holds names of
// 255 characters (21 slots), some of which run over three clusters.
const std::string kBoundaryFill = test::FatRecipe("fat-boundary");

class LongNameBoundaryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = test::MakeFatDisk("fat-boundary", kBoundaryFill); }
  void SetUp() override {
    ASSERT_FALSE(path_.empty());
    img_.bytes = std::make_shared<std::vector<uint8_t>>(*test::LoadImage(path_));
    img_.part = test::FatPartitionOf(*img_.bytes);
  }
  // The short name at the start of each cluster of the folder's chain behind the first
  // whose long-name slots begin in the cluster before (the chain's index of that cluster).
  std::vector<std::pair<size_t, std::string>> splitNames(const char* folder11) {
    std::vector<std::pair<size_t, std::string>> split;
    const std::vector<uint16_t> chain = img_.chainOf(img_.startOf(img_.slotOf(folder11)));
    for (size_t i = 1; i < chain.size(); ++i) {
      const size_t last = img_.clusterAt(chain[i - 1]) + img_.clusterBytes() - 32;
      const size_t first = img_.clusterAt(chain[i]);
      if (img_.at(last + 11) == 0x0F && img_.at(first + 11) != 0x0F && img_.at(first) != 0)
        split.emplace_back(i, ShortNameAt(*img_.bytes, first));
    }
    return split;
  }
  static std::string path_;
  Patched img_;
};
std::string LongNameBoundaryTest::path_;

TEST_F(LongNameBoundaryTest, EveryLongNameMatchesMdirOnBothSides) {
  // The fixture has what the test is about: names split by the end of a cluster, and a
  // cluster of LONG that holds nothing but long-name slots.
  EXPECT_GT(splitNames("DOCS       ").size(), 10u);
  EXPECT_FALSE(splitNames("LONG       ").empty());
  bool allLong = false;
  for (uint16_t c : img_.chainOf(img_.startOf(img_.slotOf("LONG       ")))) {
    bool all = true;
    for (size_t off = img_.clusterAt(c); off < img_.clusterAt(c) + img_.clusterBytes(); off += 32)
      all = all && img_.at(off + 11) == 0x0F;
    allLong = allLong || all;
  }
  EXPECT_TRUE(allLong);

  Program p;
  test::UseImages(p, img_.bytes);
  EXPECT_EQ(CompareTree(p, path_), 3);
  for (const char* folder : {"DOCS", "LONG"}) {
    fs::LoadSelectedPartition(p);
    test::OpenSystemFolder(p, FindPair(p, folder));
    const DirModel& d = p.fs.dir;
    std::vector<std::string> want, got;
    if (std::string(folder) == "DOCS") {
      for (int i = 1; i <= 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Document %03d.txt", i);
        want.push_back(name);
      }
    } else {
      for (char c = 'A'; c <= 'F'; ++c) want.push_back(c + std::string(250, '0') + ".txt");
    }
    for (int32_t i = 0; i < d.PairCount; ++i) {
      const EntryPair& pr = d.Pairs[size_t(i)];
      SCOPED_TRACE(pr.Name);
      EXPECT_EQ(pr.PairFlags, 1 | 2 | 4 | 8);
      EXPECT_EQ(pr.BackupLongName, pr.SystemLongName);
      got.push_back(TrimRight(pr.SystemLongName));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << folder;
  }
}

// Between the two reads the chain of DOCS changed: on the backup side the cluster in front
// of a split name is another one, a copy whose last slot begins that name with an X. Each
// side takes the start of the name from its own previous cluster.
TEST_F(LongNameBoundaryTest, EachSideTakesTheNameFromItsOwnPreviousCluster) {
  const std::vector<uint16_t> chain = img_.chainOf(img_.startOf(img_.slotOf("DOCS       ")));
  // A split name behind the chain's second cluster or later: the cluster in front of the
  // previous one is where the backup chain turns off to the copy.
  auto split = splitNames("DOCS       ");
  while (!split.empty() && split.front().first < 2) split.erase(split.begin());
  ASSERT_FALSE(split.empty());
  const size_t i = split.front().first;
  const std::string shortName = split.front().second;
  const uint16_t previous = chain[i - 1], next = chain[i];
  const uint16_t copy = img_.lastFreeCluster();
  ASSERT_GT(copy, next);
  // The system side never reads the copy, so the first read of it (the backup side's) is
  // answered from the system image: both images hold it.
  Patched backup{std::make_shared<std::vector<uint8_t>>(*img_.bytes), img_.part};
  for (Patched* im : {&img_, &backup}) {
    std::copy_n(im->bytes->begin() + long(im->clusterAt(previous)), im->clusterBytes(),
                im->bytes->begin() + long(im->clusterAt(copy)));
    im->at(im->clusterAt(copy) + im->clusterBytes() - 32 + 1) = 'X';
  }
  backup.setFat(chain[i - 2], copy);
  backup.setFat(copy, next);

  Program p;
  test::UseImages(p, img_.bytes, backup.bytes);
  fs::LoadSelectedPartition(p);
  test::OpenSystemFolder(p, FindPair(p, "DOCS"));
  const DirModel& d = p.fs.dir;
  ASSERT_EQ(d.PairCount, 300);
  for (int32_t k = 0; k < d.PairCount; ++k) {
    const EntryPair& pr = d.Pairs[size_t(k)];
    SCOPED_TRACE(pr.Name);
    const std::string name = TrimRight(pr.SystemLongName);
    EXPECT_EQ(name.rfind("Document ", 0), 0u);
    if (TrimRight(pr.Name) == shortName) {
      EXPECT_EQ(TrimRight(pr.BackupLongName), "X" + name.substr(1));
      EXPECT_EQ(pr.PairFlags, 0x1F);
    } else {
      EXPECT_EQ(pr.BackupLongName, pr.SystemLongName);
      EXPECT_EQ(pr.PairFlags, 0x0F);
    }
  }
}

TEST(ParseFatSlotsTest, SkipsSlotsThatNameNoFileAndGoesOnPastAZeroSlot) {
  auto slot = [](const char* name11, uint8_t attr, uint16_t start) {
    std::vector<uint8_t> s(32, 0);
    std::memcpy(s.data(), name11, 11);
    s[11] = attr;
    s[26] = uint8_t(start);
    s[27] = uint8_t(start >> 8);
    return s;
  };
  std::vector<std::vector<uint8_t>> slots = {
      slot(".          ", 0x10, 5),     slot("..         ", 0x10, 0), slot("VOLUME  LBL", 0x08, 3),
      slot("\xE5" "ELETEDTXT", 0x20, 4), slot("ZERO    TXT", 0x20, 0), slot("\0" "NDED   TXT", 0x20, 6),
      slot("LIVE    TXT", 0x20, 7),     slot("SUB        ", 0x10, 8),
  };
  Program p;
  p.disk.VolumeList.assign(1, Partition{});
  p.disk.VolumeList[0].PartitionFlags = 2;
  std::vector<uint8_t> buf;
  for (auto& s : slots) buf.insert(buf.end(), s.begin(), s.end());
  buf.resize(512, 0);
  p.disk.SystemBuffer() = buf;
  p.disk.BackupBuffer() = buf;
  fs::ParseFatSlots(p, 1);
  ASSERT_EQ(p.fs.dir.PairCount, 2);
  EXPECT_EQ(p.fs.dir.Pairs[0].Name, "LIVE.TXT    ");
  EXPECT_EQ(p.fs.dir.Pairs[1].Name, "SUB         ");
  EXPECT_EQ(p.fs.dir.EntryCount, 4);
}

// A slot pairs with the same slot of the other side only when all eleven bytes of the 8.3
// name agree; otherwise each side's entry is a pair of its own.
TEST(ParseFatSlotsTest, PairsBySlotOnlyWhenTheWholeShortNameAgrees) {
  struct Case {
    const char* system;  // 11 bytes each
    const char* backup;
    std::vector<std::pair<std::string, int>> pairs;
  } cases[] = {
      {"REPORT  DOC", "REPORT  DOC", {{"REPORT.DOC  ", 3}}},
      {"REPORT  DOC", "REPORT  TXT", {{"REPORT.DOC  ", 1}, {"REPORT.TXT  ", 2}}},
      {"REPORT  DOC", "REPORT  DOX", {{"REPORT.DOC  ", 1}, {"REPORT.DOX  ", 2}}},
      {"REPORT1 DOC", "REPORT2 DOC", {{"REPORT1.DOC ", 1}, {"REPORT2.DOC ", 2}}},
  };
  for (const Case& c : cases) {
    Program p;
    p.disk.VolumeList.assign(1, Partition{});
    p.disk.VolumeList[0].PartitionFlags = 2;
    for (Side side : {Side::System, Side::Backup}) {
      auto& buf = p.disk.side[size_t(idx(side))].Buffer;
      buf.assign(512, 0);
      std::memcpy(buf.data(), side == Side::System ? c.system : c.backup, 11);
      buf[11] = 0x20;
      buf[26] = 9;
    }
      fs::ParseFatSlots(p, 1);
    fs::MergeOneSidedPairs(p);
    std::vector<std::pair<std::string, int>> got;
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
      got.emplace_back(p.fs.dir.Pairs[size_t(i)].Name, p.fs.dir.Pairs[size_t(i)].PairFlags);
    EXPECT_EQ(got, c.pairs) << c.system << " / " << c.backup;
  }
}

TEST(AddFatEntryTest, FieldsAndWalkCounters) {
  Program p;
  p.disk.VolumeList.assign(1, Partition{});
  p.disk.VolumeList[0].PartitionFlags = 2;
  std::vector<uint8_t> buf(512, 0);
  const uint8_t file[32] = {'F', 'I', 'L', 'E', ' ', ' ', ' ', ' ', 'B', 'I', 'N', 0x21, 0x01, 0, 0, 0,
                            0, 0, 0x34, 0x12, 0, 0, 0xA7, 0x6B, 0x21, 0x3D, 0x0B, 0x01, 0x00, 0x00, 0x00, 0x80};
  const uint8_t dir[32] = {'D', 'I', 'R', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x10, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x00, 0x02, 0x00, 0, 0, 0, 0};
  std::memcpy(buf.data(), file, 32);
  std::memcpy(buf.data() + 32, dir, 32);
  p.disk.SystemBuffer() = buf;
  p.disk.BackupBuffer() = buf;
  p.fs.dir.CurrentParent = 77;
  p.fs.walk.WalkIndex = 9;
  fs::ParseFatSlots(p, 1, fs::SlotsCarried{}, fs::Tally::FilesWalk);
  const DirModel& d = p.fs.dir;
  ASSERT_EQ(d.PairCount, 2);
  const DirEntry& s = d.Entries[size_t(d.Pairs[0].SystemEntry)];
  const DirEntry& b = d.Entries[size_t(d.Pairs[0].BackupEntry)];
  EXPECT_EQ(s.Attributes, 0x121);
  EXPECT_EQ(s.AccessDate, 0x1234);
  EXPECT_EQ(s.Start, 0x010B);
  EXPECT_EQ(s.Size, 2147483648.0);
  // 0x3D21: 2010 (30), month 9, day 1; 0x6BA7: 13:29.
  EXPECT_EQ(s.DateText, "    9/1/10");
  EXPECT_EQ(s.TimeText, "  1:29 pm");
  EXPECT_EQ(s.ParentStart, 77);
  EXPECT_EQ(s.ParentPair, 0);
  EXPECT_EQ(b.ParentPair, 9);
  EXPECT_EQ(b.ParentStart, 77);
  // Counted on the system side only: one file, one folder.
  EXPECT_EQ(p.fs.walk.FileCount, 1);
  EXPECT_EQ(p.fs.walk.FolderCount, 1);
  EXPECT_EQ(p.fs.walk.FoldersSeen, 1);
  // Year 0 of a date word 0x0021: 1/1/80.
  EXPECT_EQ(d.Entries[size_t(d.Pairs[1].SystemEntry)].DateText, "    1/1/80");
}

TEST(MergeOneSidedPairsTest, JoinsAndClosesGapsFromTheFolderFirstPair) {
  Program p;
  p.disk.VolumeList.assign(1, Partition{});
  p.disk.VolumeList[0].PartitionFlags = 2;
  DirModel& d = p.fs.dir;
  struct P {
    const char* name;
    uint8_t flags;
    int32_t sys, bak;
    const char* bakLong;
  } in[] = {
      {"KEEP", 1, 0, 0, ""},  {"A", 1, 1, 0, ""}, {"B", 2, 0, 2, ""}, {"A", 2 | 8, 0, 3, "a long"},
      {"C", 1, 4, 0, ""},     {"B", 1, 5, 0, ""}, {"D", 2, 0, 6, ""},
  };
  for (const P& x : in) {
    EntryPair& pr = d.pairAt(d.PairCount++);
    pr = EntryPair{x.name, "", x.bakLong, x.sys, x.bak, x.flags};
  }
  d.FolderFirstPair = 1;  // KEEP is before the folder: never joined
  p.fs.fat.BackupOnlyState = 1;
  fs::MergeOneSidedPairs(p);
  EXPECT_EQ(p.fs.fat.BackupOnlyState, 2);
  std::vector<std::tuple<std::string, int, int32_t, int32_t, std::string>> got;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    got.emplace_back(pr.Name, pr.PairFlags, pr.SystemEntry, pr.BackupEntry, pr.BackupLongName);
  }
  decltype(got) want = {
      {"KEEP", 1, 0, 0, ""}, {"A", 3 | 8, 1, 3, "a long"}, {"C", 1, 4, 0, ""}, {"B", 3, 5, 2, ""},
      {"D", 2, 0, 6, ""},
  };
  EXPECT_EQ(got, want);

  // Nothing joined: the pairs stay as they are.
  p.fs.fat.BackupOnlyState = 1;
  d.PairCount = 2;
  d.Pairs[1].PairFlags = 2;
  fs::MergeOneSidedPairs(p);
  EXPECT_EQ(p.fs.fat.BackupOnlyState, 1);
  EXPECT_EQ(d.PairCount, 2);
}

}  // namespace
}  // namespace vexa
