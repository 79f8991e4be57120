// The files backup: the FAT walk and comparison and the MFT walk, on disks made by mkfs.fat
// and mtools or by mkntfs and libntfs-3g, each with an older image of itself as the backup
// side; the report; the scheduled form; and the walks over damaged disks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "fs/dirmodel.h"
#include "fs/test_ntfs_image.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/op_images.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using test::Recorded;
using test::ShellQuote;
using namespace test::ops_img;
namespace ntfsb = test::ntfsb;
namespace ntfsimg = test::ntfsimg;

constexpr uint32_t kTwoCylinders = 2 * 16065 - 63;

// A progress view whose search line (shown while the search runs, after its start tick) moves
// the test's clock on by `searchMs`.
class SearchView : public test::RecordingProgressView {
 public:
  void showSearchLine(const std::string& t) override {
    RecordingProgressView::showSearchLine(t);
    if (clock) clock->advance(searchMs / 1000.0);
  }
  ManualClock* clock = nullptr;
  uint32_t searchMs = 0;
};

struct SearchRun {
  Recorded r;
  SearchView view;
  SearchRun() {
    view.clock = r.clock;
    r.p.progressView = &view;
  }
  // The manual form's report (empty after the scheduled form).
  const std::string& report() const { return r.p.ops.files.Report; }
};

// Drive 0 is `system`; its backup side reads `backup` (empty: the same drive read twice).
void StartOnPair(Program& p, const std::string& system, const std::string& backup) {
  p.useOpener(std::make_unique<platform::DriveMap>(
      std::vector<std::string>{system}, std::map<char, std::string>{},
      backup.empty() ? std::vector<std::string>{} : std::vector<std::string>{backup}));
  fs::LoadSystemDisks(p);
  if (!p.disk.VolumeList.empty()) p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  p.Backups.resize(p.disk.VolumeList.size());
  p.State.SelectedPartition = 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// mtools' listing of the whole tree of a FAT disk: folders and files below the root.
struct MdirCounts {
  int folders = 0, files = 0;
};
MdirCounts CountWithMdir(const std::string& disk) {
  MdirCounts c;
  const std::string out = test::run("MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " + ShellQuote(disk + "@@63S") + " ::/");
  for (const std::string& line : test::lines(out)) {
    if (line.size() < 14 || line[0] == ' ' || line.rfind("Directory for", 0) == 0) continue;
    if (line.rfind(".  ", 0) == 0 || line.rfind(".. ", 0) == 0) continue;
    if (line.find("<DIR>") != std::string::npos) {
      ++c.folders;
      continue;
    }
    // A file of no bytes has no first cluster: the FAT reader does not list it.
    const size_t size = line.find_first_of("0123456789", 12);
    if (size != std::string::npos && std::stoll(line.substr(size)) != 0) ++c.files;
  }
  return c;
}

// The report's sentences for counts and an elapsed time, as the message says them.
TEST(FilesBackupReport, SaysTheCountsTheBytesAndTheTime) {
  struct Case {
    int32_t changes;
    double bytes;
    uint32_t ms;
    const char* middle;
  };
  const Case cases[] = {
      {0, 0, 260, "There were no changes since your last backup. Elasped time equals 0.3 seconds. "},
      {1, 5000, 12000,
       "There was 1 file or directory that changed since your last backup. Total data transfered "
       "equals 5,000 bytes. Select 'Files log' in the System menu to view the files and/or "
       "directories that were backed up. Elasped time equals 12.0 seconds. "},
      {3, 1234567890123, 49,
       "There were 3 files and/or directories changed since your last backup. Total data "
       "transfered equals 1,234,567,890,123 bytes. Select 'Files log' in the System menu to view "
       "the files and/or directories that were backed up. Elasped time equals 0.0 seconds. "},
      // Only access changes or deletions: no bytes, shown as 0 rather than nothing.
      {2, 0, 50,
       "There were 2 files and/or directories changed since your last backup. Total data "
       "transfered equals 0 bytes. Select 'Files log' in the System menu to view the files "
       "and/or directories that were backed up. Elasped time equals 0.1 seconds. "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ops::FilesBackupReport(7, 41, c.changes, c.bytes, c.ms),
              std::string("VexaCopy checked 7 directories and 41 files. ") + c.middle +
                  "Click on the Close button to resume the tour.")
        << c.changes << " " << c.ms;
}

// The files backup's pair of disks (tests/fixtures/make-files-pair.sh): the older image, the
// backup side, and today's disk made from it; both are left empty when the script fails.
void MakeFilesPair(const char* kind, const std::string& name, int growBytes, const char* newText,
                   std::string* older, std::string* today) {
  const std::string dir = test::outputDir() + "/ops-images";
  *older = dir + "/" + name + "." + std::to_string(getpid()) + ".img";
  *today = *older + ".today";
  test::BuiltImages().push_back(*older);
  test::BuiltImages().push_back(*today);
  int status = 0;
  const std::string out =
      test::run("mkdir -p " + ShellQuote(dir) + " && bash " +
                    ShellQuote(test::fixtureScript("make-files-pair.sh")) + " " + kind + " " +
                    ShellQuote(*older) + " " + ShellQuote(*today) + " " + std::to_string(growBytes) +
                    " " + ShellQuote(newText) + " 2>&1",
                &status);
  if (status != 0 || out.find("done") == std::string::npos) {
    std::fprintf(stderr, "make-files-pair.sh %s: %s\n", kind, out.c_str());
    older->clear();
    today->clear();
  }
}

// ---------------------------------------------------------------------------------------
// FAT16

// The older image (the backup side) and today's disk made from it by mtools: a file resized,
// one added in the root, one deleted in OLD, a long name changed in LETTERS, the last-access
// dates of two files of DOCS changed. DOCS also holds a file named like the new one of the
// root, unchanged.
class FatPair : public ::testing::Test {
 protected:
  static constexpr int kGrowBytes = 5000;
  static constexpr const char* kNewText = "brand new";  // echo adds the line end
  static constexpr const char* kLetterText = "dear sir";
  static void SetUpTestSuite() {
    older_ = new std::string();
    today_ = new std::string();
    MakeFilesPair("fat16", "files-older", kGrowBytes, kNewText, older_, today_);
  }
  static void TearDownTestSuite() {
    delete older_;
    delete today_;
  }
  void SetUp() override { ASSERT_FALSE(today_->empty()) << "mkfs.fat, mtools or python3 failed"; }
  static std::string* older_;
  static std::string* today_;
};
std::string* FatPair::older_ = nullptr;
std::string* FatPair::today_ = nullptr;

TEST_F(FatPair, AnIdleDiskReportsNoChangesWithTheCountsMdirLists) {
  const MdirCounts m = CountWithMdir(*today_);
  ASSERT_EQ(m.folders, 3);
  for (uint32_t ms : {260u, 12000u}) {
    SearchRun run;
    run.view.searchMs = ms;
    StartOnPair(run.r.p, *today_, "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    ASSERT_FALSE(run.report().empty());
    EXPECT_EQ(run.report(),
              "VexaCopy checked " + std::to_string(m.folders) + " directories and " +
                  std::to_string(m.files) + " files. There were no changes since your last "
                  "backup. Elasped time equals " + (ms == 260 ? "0.3" : "12.0") +
                  " seconds. Click on the Close button to resume the tour.");
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0);
    EXPECT_EQ(run.view.searchLines, std::vector<std::string>{"Searching for changed files on partition C:"});
    EXPECT_EQ(run.r.p.io.openHandles(), 0u);
  }
}

TEST_F(FatPair, TheOlderImageShowsEachChangeOnceWithTheBytesOfTheChangedFiles) {
  SearchRun run;
  StartOnPair(run.r.p, *today_, *older_);
  const double started = run.r.p.Now();
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const FilesBackupState& f = run.r.p.ops.files;
  const MdirCounts m = CountWithMdir(*today_);
  EXPECT_EQ(run.r.p.fs.walk.FolderCount, m.folders);
  EXPECT_EQ(run.r.p.fs.walk.FileCount, m.files);

  // Content: the resized file, the new one and the renamed one, with their sizes today. The
  // two access dates of DOCS name DOCS once; the deletion names OLD.
  const double bytes = kGrowBytes + (std::string(kNewText).size() + 1) + (std::string(kLetterText).size() + 1);
  std::map<std::string, ChangeKind> kinds;
  for (const ChangeEntry& c : f.ChangeList) kinds[fs::TrimRight(c.Name)] = c.Kind;
  EXPECT_EQ(kinds, (std::map<std::string, ChangeKind>{{"GROW.TXT", ChangeKind::Content},
                                                      {"NEW.TXT", ChangeKind::Content},
                                                      {"REPORT~1.TXT", ChangeKind::Content},
                                                      {"DOCS", ChangeKind::Access},
                                                      {"OLD", ChangeKind::Deletion}}));
  EXPECT_EQ(f.ChangeCount, 5);
  EXPECT_EQ(f.ChangeList.size(), 5u);
  EXPECT_EQ(f.BytesChanged, bytes);
  // Each subject with the folder that holds it, for the files log.
  std::map<std::string, std::string> folders;
  for (const ChangeEntry& c : f.ChangeList) folders[fs::TrimRight(c.Name)] = c.Folder;
  EXPECT_EQ(folders, (std::map<std::string, std::string>{{"GROW.TXT", "C:\\"},
                                                        {"NEW.TXT", "C:\\"},
                                                        {"REPORT~1.TXT", "C:\\LETTERS\\"},
                                                        {"DOCS", "C:\\"},
                                                        {"OLD", "C:\\"}}));
  EXPECT_EQ(f.LastRun, started);
  ASSERT_FALSE(run.report().empty());
  EXPECT_NE(run.report().find("There were 5 files and/or directories changed since your "
                                      "last backup. Total data transfered equals 5,019 bytes. "),
            std::string::npos)
      << run.report();
  EXPECT_EQ(run.r.p.Backups[0].LastBackup, started);
  EXPECT_EQ(run.r.p.io.openHandles(), 0u);

  // The deleted file's pair now stands as a system pair whose system entry is its backup
  // entry, found in OLD (the window is not maximized: the walked tree stays).
  const DirModel& d = run.r.p.fs.dir;
  const int32_t gone = test::FindPair(run.r.p, "GONE.TXT");
  ASSERT_GE(gone, 0);
  const EntryPair& pr = d.Pairs[size_t(gone)];
  EXPECT_EQ(pr.PairFlags & (kPairSystem | kPairBackup), kPairSystem);
  EXPECT_EQ(pr.SystemEntry, pr.BackupEntry);
  const DirEntry& e = d.Entries[size_t(pr.SystemEntry)];
  const EntryPair& old = d.Pairs[size_t(e.ParentPair)];
  EXPECT_EQ(fs::TrimRight(old.Name), "OLD");
  EXPECT_EQ(d.Entries[size_t(old.SystemEntry)].Start, e.ParentStart);
}

// mtools' size of a file of the FAT disk's partition at sector 63; -1 when it lists none.
int64_t MdirSize(const std::string& disk, const std::string& path) {
  const std::string out =
      test::run("MTOOLS_SKIP_CHECK=1 mdir -a -i " + ShellQuote(disk + "@@63S") + " " + ShellQuote("::/" + path));
  for (const std::string& line : test::lines(out)) {
    if (line.rfind("Directory for", 0) == 0 || line.size() < 14 || line[0] == ' ') continue;
    const size_t size = line.find_first_of("0123456789", 12);
    if (size != std::string::npos) return std::stoll(line.substr(size));
  }
  return -1;
}

// Files whose size alone changed in their slots: the chain, the date and time and the long
// name are the same on both sides (the size stays inside the file's one cluster).
TEST(FatSizeOnly, AFileWhoseSizeAloneChangedIsAContentChange) {
  const std::string older = FatDisk("size-only", kTwoCylinders, "-s 4",
                                    "echo alpha > src/ALPHA.TXT; echo long > 'src/A long name.txt'\n"
                                    "echo same > src/SAME.TXT\n"
                                    "touch -d '2001-02-03 04:05' src/*\n"
                                    "mcopy -m -i \"$IMG\" src/* ::/\n");
  ASSERT_FALSE(older.empty());
  const std::string today = older + ".today";
  // The 32-bit size of each slot named, set to 1000 and 1500 bytes.
  ASSERT_TRUE(test::FatCopyFromRecipe(older, today, R"(python3 - "${IMG%@@63S}" <<'PY'
import struct, sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
for name, size in ((b'ALPHA   TXT', 1000), (b'ALONGN~1TXT', 1500)):
    i = b.find(name); assert i > 0 and b.find(name, i + 1) < 0
    b[i + 28:i + 32] = struct.pack('<I', size)
open(p, 'wb').write(b)
PY)"));
  ASSERT_EQ(MdirSize(older, "ALPHA.TXT"), 6);
  ASSERT_EQ(MdirSize(today, "ALPHA.TXT"), 1000);
  ASSERT_EQ(MdirSize(today, "ALONGN~1.TXT"), 1500);
  SearchRun run;
  StartOnPair(run.r.p, today, older);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const FilesBackupState& f = run.r.p.ops.files;
  std::map<std::string, std::pair<ChangeKind, double>> changes;
  for (const ChangeEntry& c : f.ChangeList) changes[fs::TrimRight(c.Name)] = {c.Kind, c.Size};
  EXPECT_EQ(changes, (std::map<std::string, std::pair<ChangeKind, double>>{
                         {"ALPHA.TXT", {ChangeKind::Content, 1000}},
                         {"ALONGN~1.TXT", {ChangeKind::Content, 1500}}}));
  EXPECT_EQ(f.BytesChanged, 2500);
}

// Each folder's one-sided pairs are merged within the folder: the new file of the root is not
// joined with the file of the same name in DOCS, and every folder after it is still walked.
TEST_F(FatPair, OneSidedPairsAreMergedWithinTheirFolder) {
  SearchRun run;
  StartOnPair(run.r.p, *today_, *older_);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const DirModel& d = run.r.p.fs.dir;
  int newFiles = 0;
  std::set<int32_t> parents;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    if (fs::TrimRight(pr.Name) != "NEW.TXT") continue;
    ++newFiles;
    parents.insert(d.Entries[size_t(pr.SystemEntry)].ParentStart);
  }
  EXPECT_EQ(newFiles, 2);
  EXPECT_EQ(parents.size(), 2u);
  // DOCS/NEW.TXT kept both its sides, and its folder's walk found the two access dates.
  int docsNew = 0;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    if (fs::TrimRight(pr.Name) == "NEW.TXT" && d.Entries[size_t(pr.SystemEntry)].ParentStart != 0)
      docsNew += (pr.PairFlags & (kPairSystem | kPairBackup)) == (kPairSystem | kPairBackup);
  }
  EXPECT_EQ(docsNew, 1);
}

// The scheduled form makes no report and leaves the pointer and the Close command to the
// schedule; it records the backup date, and the view read again afterwards shows the root's
// pairs, not the walked tree.
TEST_F(FatPair, TheScheduledFormEndsWithoutAReportAndTheViewIsReadAgain) {
  Program rootOnly;
  StartOnPair(rootOnly, *today_, *older_);
  fs::LoadSelectedPartition(rootOnly);
  SearchRun run;
  StartOnPair(run.r.p, *today_, *older_);
  run.r.p.ScheduleWatch = kWatchRunning;
  const double started = run.r.p.Now();
  ops::FilesBackup(run.r.p, ops::Form::Scheduled);
  EXPECT_TRUE(run.report().empty());
  EXPECT_EQ(run.r.p.Backups[0].LastBackup, started);
  EXPECT_EQ(run.r.p.ops.files.ChangeCount, 5);
  EXPECT_EQ(run.view.steps, (std::vector<std::string>{"close off", "hourglass", "search line"}));
  EXPECT_NE(run.r.p.fs.dir.PairCount, rootOnly.fs.dir.PairCount);
  ops::ReloadDirectoryView(run.r.p);
  EXPECT_EQ(run.r.p.fs.dir.PairCount, rootOnly.fs.dir.PairCount);
  EXPECT_EQ(run.r.p.io.openHandles(), 0u);
}

// The view read again after the manual form is at the level it showed: a folder.
TEST_F(FatPair, AfterTheManualFormTheFolderShownIsReadAgain) {
  SearchRun run;
  StartOnPair(run.r.p, *today_, *older_);
  fs::LoadSelectedPartition(run.r.p);
  test::OpenSystemFolder(run.r.p, test::FindPair(run.r.p, "DOCS"));
  Program docs;
  StartOnPair(docs, *today_, *older_);
  fs::LoadSelectedPartition(docs);
  test::OpenSystemFolder(docs, test::FindPair(docs, "DOCS"));
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  EXPECT_FALSE(run.report().empty());
  ops::ReloadDirectoryView(run.r.p);
  EXPECT_EQ(run.r.p.fs.dir.PairCount, docs.fs.dir.PairCount);
  EXPECT_EQ(run.r.p.fs.dir.PathText, docs.fs.dir.PathText);
}

// ---------------------------------------------------------------------------------------
// FAT16 damage: walks that must end.

// The first cluster of the 8.3 entry named `name11` in an image, and the slot's byte position.
struct Slot {
  uint64_t at = 0;
  uint16_t cluster = 0;
};
Slot FindSlot(const std::string& image, const std::string& name11) {
  const std::string b = ReadFile(image);
  const size_t at = b.find(name11);
  Slot s;
  if (at == std::string::npos || b.find(name11, at + 1) != std::string::npos) return s;
  s.at = at;
  s.cluster = uint16_t(uint8_t(b[at + 26]) | uint8_t(b[at + 27]) << 8);
  return s;
}

TEST(FatDamage, AFolderThatNamesAFolderAboveItIsNotWalkedAgain) {
  struct Case {
    const char* what;
    const char* target;  // the folder the loop entry is made to name
  };
  for (const Case c : {Case{"its parent", "MID        "}, Case{"its grandparent", "TOP        "}}) {
    const std::string disk = FatDisk("files-loop", kTwoCylinders, "", test::FatRecipe("files-loop"));
    ASSERT_FALSE(disk.empty());
    const Slot loop = FindSlot(disk, "LOOP       ");
    const Slot target = FindSlot(disk, c.target);
    ASSERT_NE(loop.at, 0u);
    ASSERT_NE(target.cluster, 0);
    ASSERT_TRUE(Poke(disk, loop.at + 26, {uint8_t(target.cluster), uint8_t(target.cluster >> 8)}));
    SearchRun run;
    StartOnPair(run.r.p, disk, "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    // TOP, MID and LOOP are listed; what LOOP names was walked already.
    EXPECT_EQ(run.r.p.fs.walk.FolderCount, 3) << c.what;
    EXPECT_EQ(run.r.p.fs.walk.FileCount, 2) << c.what;
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0) << c.what;
  }
}

TEST(FatDamage, TheChainComparisonEndsOnALoopAndOutsideTheFat) {
  struct Case {
    const char* what;
    bool loop;  // the last cluster names the first; else a cluster beyond the FAT
  };
  for (const Case c : {Case{"a chain that loops", true}, Case{"a cluster beyond the FAT", false}}) {
    const std::string disk = FatDisk("files-chain", kTwoCylinders, "-s 1", test::FatRecipe("files-chain"));
    ASSERT_FALSE(disk.empty());
    Program probe;
    StartOnPair(probe, disk, "");
    const Partition part = probe.partition(0);
    const Slot big = FindSlot(disk, "BIG     BIN");
    ASSERT_EQ(big.cluster, 2);
    // 4,000 bytes in clusters of 512: clusters 2 to 9, the last one at entry 9.
    const uint16_t value = c.loop ? 2 : 0xFFF0;
    ASSERT_LT(part.SectorsPerFat * 256u, 0xFFF0u);
    for (uint32_t copy = 0; copy < 2; ++copy)
      ASSERT_TRUE(Poke(disk, (uint64_t(part.Fat1Sector) + copy * part.SectorsPerFat) * 512 + 2 * 9,
                       {uint8_t(value), uint8_t(value >> 8)}));
    SearchRun run;
    StartOnPair(run.r.p, disk, "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    EXPECT_EQ(run.r.p.fs.walk.FileCount, 1) << c.what;
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0) << c.what;
  }
}

// ---------------------------------------------------------------------------------------
// FAT32

constexpr uint32_t kFiveCylinders = 5 * 16065 - 63;

// A disk with one FAT32 partition (type 0x0C) at sector 63 of `sectors` sectors, as FatDisk
// makes FAT16 ones: the table written by fdisk in DOS mode, the volume formatted by mkfs.fat
// with clusters of one sector (sixteen slots, so that folders and the root span several) and
// filled by `fill` with $IMG the mtools drive. Returns the path, or "".
std::string Fat32Disk(const std::string& name, uint32_t sectors, const std::string& fill) {
  return test::FatDiskFromRecipe("ops-images", name,
                                 {"fat=32", "sectors=" + std::to_string(sectors), "serial=0BADF032",
                                  "type=c", "table=fdisk", "mkfs=-s 1"},
                                 fill);
}

// The FAT32 recipes write a file as large as most of the volume first and delete it once the
// tree is in: every folder and file after it starts above cluster 65,535, so that its slots'
// high halves count.

// An entry of the first FAT of `image` (its bytes), as stored.
uint32_t Fat32Entry(const std::string& image, const Partition& part, uint32_t cluster) {
  const size_t at = size_t(part.Fat1Sector) * 512 + 4 * size_t(cluster);
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | uint8_t(image[at + size_t(k)]);
  return v;
}

// The chain from `start` up to its end mark, read from the image's bytes (at most 100).
std::vector<uint32_t> Fat32Chain(const std::string& image, const Partition& part, uint32_t start) {
  std::vector<uint32_t> chain{start};
  while (chain.size() < 100 && (Fat32Entry(image, part, chain.back()) & 0x0FFFFFFF) < 0x0FFFFFF8)
    chain.push_back(Fat32Entry(image, part, chain.back()) & 0x0FFFFFFF);
  return chain;
}

// The first cluster of the slot at byte `at`, both halves.
uint32_t SlotStart(const std::string& image, uint64_t at) {
  auto u16 = [&](uint64_t k) { return uint32_t(uint8_t(image[k]) | uint8_t(image[k + 1]) << 8); };
  return u16(at + 26) | u16(at + 20) << 16;
}

// The 8.3 name (11 bytes, as in the slot) mtools gave the file of long name `longName`.
std::string ShortNameByMdir(const std::string& disk, const std::string& folder,
                            const std::string& longName) {
  const std::string out =
      test::run("MTOOLS_SKIP_CHECK=1 mdir -a -i " + ShellQuote(disk + "@@63S") + " " + ShellQuote("::/" + folder));
  for (const std::string& line : test::lines(out))
    if (line.size() > 12 + longName.size() && line.compare(line.size() - longName.size(), longName.size(), longName) == 0)
      return line.substr(0, 8) + line.substr(9, 3);
  return "";
}

// The FAT16 pair's changes on FAT32: today's disk made from the older image by mtools (a file
// resized and one added in the root, one deleted in OLD) and by hand (a long name changed
// whose slots stand in the cluster before its 8.3 entry, the last-access dates of two files of
// DOCS). The root and OLD span several clusters; every folder and file lies above cluster
// 65,535.
class Fat32Pair : public ::testing::Test {
 protected:
  static constexpr int kGrowBytes = 5000;
  static constexpr const char* kNewText = "brand new";
  static constexpr const char* kLetterText = "letter 5";
  // The fifth name of LETTERS: "." and ".." and four names of three slots before it put its
  // two long-name slots at the end of the folder's first cluster, its 8.3 entry at the start
  // of the second.
  static constexpr const char* kCrossing = "5 note about the bank.txt";
  static void SetUpTestSuite() {
    older_ = new std::string();
    today_ = new std::string();
    MakeFilesPair("fat32", "files32-older", kGrowBytes, kNewText, older_, today_);
  }
  static void TearDownTestSuite() {
    delete older_;
    delete today_;
  }
  void SetUp() override { ASSERT_FALSE(today_->empty()) << "mkfs.fat, mtools or python3 failed"; }
  static std::string* older_;
  static std::string* today_;
};
std::string* Fat32Pair::older_ = nullptr;
std::string* Fat32Pair::today_ = nullptr;

// What the pair is made to show: the crossing long name's 8.3 entry first in its cluster, its
// start and the folders' above 16 bits, several clusters to the root.
TEST_F(Fat32Pair, TheDisksAreWhatTheCasesNeed) {
  Program probe;
  StartOnPair(probe, *older_, "");
  const Partition part = probe.partition(0);
  ASSERT_TRUE(IsFat32(part.FsType));
  ASSERT_EQ(part.ClusterSectors, 1u);
  const std::string crossing = ShortNameByMdir(*older_, "LETTERS", kCrossing);
  ASSERT_EQ(crossing.size(), 11u);
  const Slot s = FindSlot(*older_, crossing);
  ASSERT_NE(s.at, 0u);
  EXPECT_EQ(s.at % 512, 0u) << "the 8.3 entry does not begin a cluster";
  // Its long name is in the slot of the cluster before, not in front of it on the disk.
  const std::string b = ReadFile(*older_);
  EXPECT_NE(b.compare(s.at - 31, 10, std::string("5\0 \0n\0o\0t\0", 10)), 0);
  for (const char* name : {"LETTERS    ", "OLD        ", "GROW    TXT"}) {
    const Slot f = FindSlot(*older_, name);
    ASSERT_NE(f.at, 0u) << name;
    EXPECT_GT(SlotStart(b, f.at), 0xFFFFu) << name;
  }
  // The root's chain in the FAT's own bytes: several clusters.
  EXPECT_GE(Fat32Chain(b, part, part.RootCluster).size(), 4u);
}

TEST_F(Fat32Pair, AnIdleDiskReportsNoChangesWithTheCountsMdirLists) {
  for (const std::string* disk : {older_, today_}) {
    const MdirCounts m = CountWithMdir(*disk);
    ASSERT_EQ(m.folders, 3);
    SearchRun run;
    run.view.searchMs = 260;
    StartOnPair(run.r.p, *disk, "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    ASSERT_FALSE(run.report().empty());
    EXPECT_EQ(run.report(),
              "VexaCopy checked " + std::to_string(m.folders) + " directories and " +
                  std::to_string(m.files) + " files. There were no changes since your last "
                  "backup. Elasped time equals 0.3 seconds. Click on the Close button to resume the tour.");
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0);
    EXPECT_EQ(run.r.p.io.openHandles(), 0u);
  }
}

TEST_F(Fat32Pair, TheOlderImageShowsEachChangeOnceWithTheBytesOfTheChangedFiles) {
  SearchRun run;
  StartOnPair(run.r.p, *today_, *older_);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const FilesBackupState& f = run.r.p.ops.files;
  const MdirCounts m = CountWithMdir(*today_);
  EXPECT_EQ(run.r.p.fs.walk.FolderCount, m.folders);
  EXPECT_EQ(run.r.p.fs.walk.FileCount, m.files);

  // Content: the resized file, the new one and the renamed one, with their sizes today; the
  // two access dates of DOCS name DOCS once; the deletion names OLD.
  std::string crossing = ShortNameByMdir(*today_, "LETTERS", "5 Note about the bank.txt");
  ASSERT_EQ(crossing.size(), 11u);
  crossing = fs::TrimRight(crossing.substr(0, 8)) + "." + crossing.substr(8);
  std::map<std::string, ChangeKind> kinds;
  for (const ChangeEntry& c : f.ChangeList) kinds[fs::TrimRight(c.Name)] = c.Kind;
  EXPECT_EQ(kinds, (std::map<std::string, ChangeKind>{{"GROW.TXT", ChangeKind::Content},
                                                      {"NEW.TXT", ChangeKind::Content},
                                                      {crossing, ChangeKind::Content},
                                                      {"DOCS", ChangeKind::Access},
                                                      {"OLD", ChangeKind::Deletion}}));
  const double bytes = kGrowBytes + (std::string(kNewText).size() + 1) + (std::string(kLetterText).size() + 1);
  EXPECT_EQ(f.ChangeCount, 5);
  EXPECT_EQ(f.ChangeList.size(), 5u);
  EXPECT_EQ(f.BytesChanged, bytes);
  // The deleted file was found in OLD, whose start has its high half.
  const DirModel& d = run.r.p.fs.dir;
  const int32_t gone = test::FindPair(run.r.p, "GONE.TXT");
  ASSERT_GE(gone, 0);
  const DirEntry& e = d.Entries[size_t(d.Pairs[size_t(gone)].SystemEntry)];
  const EntryPair& old = d.Pairs[size_t(e.ParentPair)];
  EXPECT_EQ(fs::TrimRight(old.Name), "OLD");
  EXPECT_EQ(d.Entries[size_t(old.SystemEntry)].Start, e.ParentStart);
  EXPECT_GT(e.ParentStart, 0xFFFF);
  EXPECT_EQ(run.r.p.io.openHandles(), 0u);

  // The inspector says the same of the same pair.
  const char* inspect = std::getenv("VEXATOUR_INSPECT");
  ASSERT_NE(inspect, nullptr);
  int status = -1;
  const std::string out = test::run("VEXATOUR_DRIVES=" + ShellQuote(*today_) + " VEXATOUR_BACKUP_DRIVES=" +
                                        ShellQuote(*older_) + " " + ShellQuote(inspect) + " files-backup 2>&1",
                                    &status);
  EXPECT_EQ(status, 0) << out;
  std::ostringstream counts;
  counts << "FolderCount=" << m.folders << " FileCount=" << m.files << " ChangeCount=5 BytesChanged="
         << bytes;
  const auto l = test::lines(out);
  ASSERT_EQ(l.size(), 7u) << out;
  EXPECT_NE(l[0].find("There were 5 files and/or directories changed since your last backup. Total "
                      "data transfered equals 5,019 bytes. "),
            std::string::npos)
      << l[0];
  EXPECT_EQ(l[1], counts.str());
  EXPECT_NE(out.find("Change Name=\"OLD         \" Kind=deletion Size=0"), std::string::npos) << out;
  EXPECT_NE(out.find("Change Name=\"GROW.TXT    \" Kind=content Size=5000"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------------------
// FAT32 damage

// The 28-bit chain comparison over a file of 4,000 bytes (clusters c0 to c7 from the slot's
// start, both halves): each case puts entries into the system side's FATs, the backup side's
// (an older copy of the same disk), or both.
TEST(Fat32FilesDamage, TheChainComparisonEndsAndIgnoresTheTopBits) {
  const std::string disk = Fat32Disk("files32-chain", kFiveCylinders, test::FatRecipe("files32-chain"));
  ASSERT_FALSE(disk.empty());
  Program probe;
  StartOnPair(probe, disk, "");
  const Partition part = probe.partition(0);
  ASSERT_TRUE(IsFat32(part.FsType));
  const std::string bytes = ReadFile(disk);
  const Slot big = FindSlot(disk, "BIG     BIN");
  ASSERT_NE(big.at, 0u);
  const uint32_t c0 = SlotStart(bytes, big.at);
  ASSERT_GT(c0, 0xFFFFu);
  auto entry = [&](uint32_t c) { return Fat32Entry(bytes, part, c); };
  // 4,000 bytes in clusters of 512.
  const std::vector<uint32_t> chain = Fat32Chain(bytes, part, c0);
  ASSERT_EQ(chain.size(), 8u);
  const uint32_t fatEntries = part.SectorsPerFat * 128;
  using Pokes = std::vector<std::pair<uint32_t, uint32_t>>;  // cluster, entry
  Pokes topBits;
  for (uint32_t c : chain) topBits.push_back({c, entry(c) | 0xF0000000});
  const uint32_t freeCluster = chain.back() + 100;
  ASSERT_EQ(entry(freeCluster), 0u);
  struct Case {
    const char* what;
    Pokes system, backup;
    int changes;
  };
  const Case cases[] = {
      {"at rest", {}, {}, 0},
      {"a chain that loops, on both sides", {{chain[7], chain[0]}}, {{chain[7], chain[0]}}, 0},
      {"a cluster beyond the FAT, on both sides", {{chain[7], fatEntries + 5}}, {{chain[7], fatEntries + 5}}, 0},
      {"a cluster past the clusters but within the FAT's sectors", {{chain[7], 0x0FFFFFF0}}, {{chain[7], 0x0FFFFFF0}}, 0},
      {"the top bits set on the system side", topBits, {}, 0},
      {"the top bits set on the backup side", {}, topBits, 0},
      {"a chain that loops on the system side only", {{chain[7], chain[0]}}, {}, 1},
      {"the chain moved on the system side from its fourth cluster",
       {{chain[3], freeCluster}, {freeCluster, 0x0FFFFFFF}}, {}, 1},
      // The bad mark ends the chain: the entries behind it are not compared.
      {"a bad mark on both sides, the sides differing behind it",
       {{chain[3], 0x0FFFFFF7}, {chain[4], freeCluster}}, {{chain[3], 0x0FFFFFF7}}, 0},
      {"an end mark with its top bits set, the sides differing behind it",
       {{chain[3], 0xFFFFFFF8}, {chain[4], freeCluster}}, {{chain[3], 0x0FFFFFF8}}, 0},
  };
  const std::string sys = disk + ".sys", bak = disk + ".bak";
  test::BuiltImages().push_back(sys);
  test::BuiltImages().push_back(bak);
  for (const Case& c : cases) {
    ASSERT_EQ(test::run("cp --sparse=always " + ShellQuote(disk) + " " + ShellQuote(sys) + " && cp --sparse=always " +
                        ShellQuote(disk) + " " + ShellQuote(bak) + " && echo ok"),
              "ok\n");
    for (const auto& [image, pokes] : {std::pair{sys, c.system}, std::pair{bak, c.backup}})
      for (const auto& [cluster, value] : pokes)
        for (uint32_t copy = 0; copy < part.FatCount; ++copy)
          ASSERT_TRUE(Poke(image, (uint64_t(part.Fat1Sector) + copy * part.SectorsPerFat) * 512 + 4 * uint64_t(cluster),
                           {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}));
    SearchRun run;
    StartOnPair(run.r.p, sys, bak);
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    EXPECT_EQ(run.r.p.fs.walk.FileCount, 1) << c.what;
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, c.changes) << c.what;
    EXPECT_EQ(run.r.p.ops.files.BytesChanged, c.changes ? 4000 : 0) << c.what;
  }
}

// A folder entry made to name a folder above it, the root's cluster included, is not walked
// a second time; one made to name no cluster of the FAT is not walked at all.
TEST(Fat32FilesDamage, AFolderThatNamesAFolderAboveItOrNoClusterIsNotWalked) {
  const std::string disk = Fat32Disk("files32-loop", kFiveCylinders, test::FatRecipe("files32-loop"));
  ASSERT_FALSE(disk.empty());
  Program probe;
  StartOnPair(probe, disk, "");
  const Partition part = probe.partition(0);
  const std::string bytes = ReadFile(disk);
  auto start = [&](const char* name) {
    const Slot s = FindSlot(disk, name);
    return s.at == 0 ? 0u : SlotStart(bytes, s.at);
  };
  const Slot loop = FindSlot(disk, "LOOP       ");
  ASSERT_NE(loop.at, 0u);
  struct Case {
    const char* what;
    uint32_t target;
  };
  const Case cases[] = {{"its parent", start("MID        ")},
                        {"its grandparent", start("TOP        ")},
                        {"the root", part.RootCluster},
                        {"a cluster beyond the FAT", part.SectorsPerFat * 128 + 7},
                        {"the top bits set on its parent", start("MID        ") | 0xF0000000}};
  const std::string copy = disk + ".loop";
  test::BuiltImages().push_back(copy);
  for (const Case& c : cases) {
    ASSERT_GT(c.target & 0x0FFFFFFF, 1u) << c.what;
    ASSERT_EQ(test::run("cp --sparse=always " + ShellQuote(disk) + " " + ShellQuote(copy) + " && echo ok"), "ok\n");
    ASSERT_TRUE(Poke(copy, loop.at + 26, {uint8_t(c.target), uint8_t(c.target >> 8)}));
    ASSERT_TRUE(Poke(copy, loop.at + 20, {uint8_t(c.target >> 16), uint8_t(c.target >> 24)}));
    SearchRun run;
    StartOnPair(run.r.p, copy, "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    // TOP, MID and LOOP are listed; what LOOP names was walked already, or is no cluster.
    EXPECT_EQ(run.r.p.fs.walk.FolderCount, 3) << c.what;
    EXPECT_EQ(run.r.p.fs.walk.FileCount, 2) << c.what;
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0) << c.what;
  }
}

// A first partition the walks do not know (FAT12) checks nothing; FAT32 (here type 0x0B) is
// walked as FAT16 is.
TEST(FilesBackupTypes, Fat12ChecksNothingAndFat32IsWalked) {
  struct Case {
    const char* what;
    const char* fat;
    const char* mkfs;
    const char* type;
    uint32_t sectors;
    const char* counts;
  };
  const Case cases[] = {{"FAT12", "12", "", "1", kTwoCylinders, "0 directories and 0 files"},
                        {"FAT32", "32", "-s 1", "b", kFiveCylinders, "0 directories and 1 files"}};
  for (const Case& c : cases) {
    const std::string img = test::FatDiskFromRecipe(
        "ops-images", std::string("files-type-") + c.type,
        {std::string("fat=") + c.fat, "sectors=" + std::to_string(c.sectors),
         std::string("type=") + c.type, "table=fdisk", std::string("mkfs=") + c.mkfs},
        test::FatRecipe("one-file"));
    ASSERT_FALSE(img.empty()) << c.what;
    SearchRun run;
    StartOnPair(run.r.p, img, "");
    ASSERT_GE(run.r.p.disk.PartitionCount, 1) << c.what;
    ASSERT_FALSE(IsFat16(run.r.p.partition(0).FsType)) << c.what;
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    ASSERT_FALSE(run.report().empty()) << c.what;
    EXPECT_EQ(run.report().rfind(std::string("VexaCopy checked ") + c.counts +
                                             ". There were no changes since your last backup. ",
                                         0),
              0u)
        << c.what << ": " << run.report();
    EXPECT_EQ(run.r.p.io.openHandles(), 0u);
  }
}

// ---------------------------------------------------------------------------------------
// NTFS made by mkntfs and libntfs-3g

// ntfs-3g's count of the records in use that have a name (in any name space), split into
// folders and files: what the walk counts.


std::pair<int, int> CountWithNtfsinfo(const ntfsimg::Image& img) {
  int folders = 0, files = 0;
  for (int r = 0; r < 200; ++r) {
    if (r == 8) continue;  // the walk never reads the bad-cluster file
    const std::string out =
        test::run("ntfsinfo -i " + std::to_string(r) + " " + ShellQuote(img.part) + " 2>/dev/null");
    const size_t flags = out.find("MFT Record Flags:");
    if (flags == std::string::npos) continue;
    const std::string line = out.substr(flags, out.find('\n', flags) - flags);
    if (line.find("IN_USE") == std::string::npos) continue;
    if (out.find("Namespace:") == std::string::npos) continue;
    if (line.find("DIRECTORY") != std::string::npos)
      ++folders;
    else
      ++files;
  }
  return {folders, files};
}

// An older NTFS image and today's made from it by a recipe of changes, built once for a
// suite's cases (`Self` gives each suite images of its own).
template <class Self>
class NtfsImagePair : public ::testing::Test {
 protected:
  // "<name>-older" from `older`, then "<name>-today" from it by `changes`.
  static void build(const std::string& name, const std::string& older, const std::string& changes) {
    older_ = new ntfsimg::Image(ntfsimg::make(name + "-older", 20, older));
    today_ = new ntfsimg::Image();
    if (!older_->ok()) return;
    *today_ = ntfsimg::changedCopy(*older_, name + "-today", changes);
  }
  static void TearDownTestSuite() {
    ntfsimg::remove(*older_);
    ntfsimg::remove(*today_);
    delete older_;
    delete today_;
  }
  void SetUp() override {
    ASSERT_TRUE(older_->ok()) << older_->error;
    ASSERT_TRUE(today_->ok()) << today_->error;
  }
  static inline ntfsimg::Image* older_ = nullptr;
  static inline ntfsimg::Image* today_ = nullptr;
};

class NtfsPair : public NtfsImagePair<NtfsPair> {
 protected:
  static constexpr int kRewrittenSize = 9000;
  static constexpr int kNewSize = 4444;
  static constexpr int kBigSize = 200000;
  static void SetUpTestSuite() {
    // A file rewritten larger, one removed and one added in its place, the access times of
    // another and of the file named in the POSIX space alone changed, a large one rewritten
    // with the same size.
    build("files",
          "D\t/docs\t946683000\n"
          "F\t/docs/keep.txt\t3000\t946683000\n"
          "F\t/docs/grow.txt\t2000\t946683000\n"
          "F\t/docs/gone.txt\t1500\t946683000\n"
          "F\t/docs/A rather long name.txt\t700\t946683000\n"
          "F\t/read.txt\t100\t946683000\n"
          "F\t/posix only.txt\t100\t946683000\t-\n"
          "F\t/big.bin\t200000\t946683000\n",
          "W\t/docs/grow.txt\t" + std::to_string(kRewrittenSize) + "\t978307200\n"
          "R\t/docs/gone.txt\n"
          "F\t/docs/new.txt\t" + std::to_string(kNewSize) + "\t978307200\n"
          "A\t/read.txt\t978307200\n"
          "A\t/posix only.txt\t978307200\n"
          "W\t/big.bin\t" + std::to_string(kBigSize) + "\t978307200\n");
  }
};

TEST_F(NtfsPair, TheDiskAtRestHasNoChanges) {
  for (const ntfsimg::Image* img : {older_, today_}) {
    SearchRun run;
    run.view.searchMs = 260;
    StartOnPair(run.r.p, img->disk, "");
    ASSERT_EQ(run.r.p.partition(0).FsType, kFsNtfs);
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    // $Secure's two named streams, the MFT's data and bitmap: every attribute with runs is
    // compared with its own on the other side.
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0);
    for (const ChangeEntry& c : run.r.p.ops.files.ChangeList) ADD_FAILURE() << c.Name;
    ASSERT_FALSE(run.report().empty());
    EXPECT_NE(run.report().find("There were no changes since your last backup. Elasped "
                                        "time equals 0.3 seconds. "),
              std::string::npos);
  }
}

TEST_F(NtfsPair, TheOlderImageShowsTheChangedRecordsAndTheirBytes) {
  SearchRun run;
  StartOnPair(run.r.p, today_->disk, older_->disk);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const FilesBackupState& f = run.r.p.ops.files;
  std::map<std::string, uint16_t> flags;
  std::map<std::string, double> sizes;
  for (const ChangeEntry& c : f.ChangeList) {
    flags[c.Name] = c.ChangeFlags;
    sizes[c.Name] = c.Size;
  }
  // The rewritten files, the new one (in the record the removed one had) and their folder,
  // whose index changed, differ in their last write; the files read changed their access time
  // only, and add no bytes (the one without a DOS name is known by its POSIX name); the
  // folder has no data stream.
  EXPECT_EQ(flags, (std::map<std::string, uint16_t>{{"docs", 3},
                                                    {"grow.txt", 3},
                                                    {"new.txt", 3},
                                                    {"read.txt", 1},
                                                    {"posix only.txt", 1},
                                                    {"big.bin", 3}}));
  EXPECT_EQ(sizes, (std::map<std::string, double>{{"docs", 0},
                                                  {"grow.txt", kRewrittenSize},
                                                  {"new.txt", kNewSize},
                                                  {"read.txt", 0},
                                                  {"posix only.txt", 0},
                                                  {"big.bin", kBigSize}}));
  EXPECT_EQ(f.ChangeCount, 6);
  EXPECT_EQ(f.BytesChanged, double(kRewrittenSize + kNewSize + kBigSize));
  // Each with the folder that holds it, found up the records' folder references.
  std::map<std::string, std::string> folders;
  for (const ChangeEntry& c : f.ChangeList) folders[c.Name] = c.Folder;
  EXPECT_EQ(folders, (std::map<std::string, std::string>{{"docs", "C:\\"},
                                                        {"grow.txt", "C:\\docs\\"},
                                                        {"new.txt", "C:\\docs\\"},
                                                        {"read.txt", "C:\\"},
                                                        {"posix only.txt", "C:\\"},
                                                        {"big.bin", "C:\\"}}));
  ASSERT_FALSE(run.report().empty());
  EXPECT_NE(run.report().find("Total data transfered equals 213,444 bytes. "),
            std::string::npos);
  EXPECT_EQ(run.r.p.io.openHandles(), 0u);
}

// The walk counts what ntfs-3g lists: records in use with a name; the file with a POSIX name
// only is among them, by that name.
TEST_F(NtfsPair, TheCountsAreTheRecordsWithAName) {
  SearchRun run;
  StartOnPair(run.r.p, today_->disk, "");
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const auto [folders, files] = CountWithNtfsinfo(*today_);
  EXPECT_EQ(run.r.p.fs.walk.FolderCount, folders);
  EXPECT_EQ(run.r.p.fs.walk.FileCount, files);
  int posix = 0;
  for (int32_t k = 0; k < run.r.p.fs.walk.NtfsEntryCount; ++k) {
    const NtfsEntry& e = run.r.p.ops.files.NtfsEntries[size_t(k)];
    if (e.LongName != "posix only.txt") continue;
    ++posix;
    EXPECT_EQ(e.ShortName, "posix only.txt");
    EXPECT_EQ(e.ParentRecord, 5);
    EXPECT_EQ(e.Attributes & kAttrFolder, 0);
  }
  EXPECT_EQ(posix, 1);
}

// The Sleuth Kit on a partition image: the record of a path (ifind), and whether a record is in
// use (istat); -1 and false when it cannot say.
int64_t RecordOfPath(const std::string& part, const std::string& path) {
  const std::string out = test::run("ifind -n " + ShellQuote(path) + " " + ShellQuote(part) + " 2>/dev/null");
  return out.empty() || !std::isdigit(uint8_t(out[0])) ? -1 : std::stoll(out);
}
bool RecordInUse(const std::string& part, int64_t record) {
  const std::string out =
      test::run("istat " + ShellQuote(part) + " " + std::to_string(record) + " 2>/dev/null");
  return out.find("\nAllocated File") != std::string::npos;
}

// The older image and today's made from it, where today's new file lies in a record the older
// MFT never used (its place holds no file record there), and two files of a folder that
// nothing else changes were deleted; both list bad clusters.
class NtfsNewAndGone : public NtfsImagePair<NtfsNewAndGone> {
 protected:
  static constexpr int kNewSize = 4444;
  static void SetUpTestSuite() {
    // The new file first: the record of the deleted one is still in use when it is made.
    build("files-gone",
          "D\t/docs\t946683000\n"
          "F\t/docs/keep.txt\t3000\t946683000\n"
          "D\t/old\t946683000\n"
          "F\t/old/gone.txt\t2500\t946683000\n"
          "F\t/old/gone too.txt\t1200\t946683000\n"
          "F\t/old/stays.txt\t700\t946683000\n"
          "F\t/read.txt\t100\t946683000\n"
          "B\t4000\t3\n"
          "B\t4009\t10\n",
          "F\t/docs/new.txt\t" + std::to_string(kNewSize) + "\t978307200\n"
          "R\t/old/gone.txt\n"
          "R\t/old/gone too.txt\n");
  }
};

TEST_F(NtfsNewAndGone, TheNewRecordAndTheDeletionAreCounted) {
  // What The Sleuth Kit reads of the two images: the new file's record is past the older MFT,
  // the deleted file's record is in use in the older image only.
  const int64_t fresh = RecordOfPath(today_->part, "/docs/new.txt");
  const int64_t gone = RecordOfPath(older_->part, "/old/gone.txt");
  ASSERT_GT(fresh, 0);
  ASSERT_GT(gone, 0);
  EXPECT_FALSE(RecordInUse(older_->part, fresh));
  EXPECT_TRUE(RecordInUse(older_->part, gone));
  EXPECT_FALSE(RecordInUse(today_->part, gone));

  SearchRun run;
  StartOnPair(run.r.p, today_->disk, older_->disk);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const FilesBackupState& f = run.r.p.ops.files;
  std::map<std::string, std::vector<std::pair<ChangeKind, double>>> changes;
  for (const ChangeEntry& c : f.ChangeList) changes[c.Name].push_back({c.Kind, c.Size});
  // The new file with all of its bytes; the two folders whose indexes changed; the deletions,
  // whose subject is their folder, counted once for the two that follow each other (and apart
  // from the folder's own record, as a FAT deletion is counted apart from its folder's entry).
  EXPECT_EQ(changes, (std::map<std::string, std::vector<std::pair<ChangeKind, double>>>{
                         {"docs", {{ChangeKind::Record, 0}}},
                         {"new.txt", {{ChangeKind::Record, kNewSize}}},
                         {"old", {{ChangeKind::Record, 0}, {ChangeKind::Deletion, 0}}}}));
  // Each with the folder that holds it: the deletion's subject, the folder old, lies in the
  // root, as docs does; the new file lies in docs.
  for (const ChangeEntry& c : f.ChangeList)
    EXPECT_EQ(c.Folder, c.Name == "new.txt" ? "C:\\docs\\" : "C:\\") << c.Name;
  // The second deletion's record follows the first.
  ASSERT_EQ(RecordOfPath(older_->part, "/old/gone too.txt"), gone + 1);
  EXPECT_FALSE(RecordInUse(today_->part, gone + 1));
  for (const ChangeEntry& c : f.ChangeList) {
    if (c.Kind == ChangeKind::Deletion) {
      EXPECT_EQ(c.Start, gone);
    } else if (c.Name == "new.txt") {
      EXPECT_EQ(c.Start, fresh);
    }
  }
  EXPECT_EQ(f.ChangeCount, 4);
  EXPECT_EQ(f.BytesChanged, double(kNewSize));
  // The deleted file is no file examined: the counts are today's, as ntfs-3g lists them.
  const auto [folders, files] = CountWithNtfsinfo(*today_);
  EXPECT_EQ(run.r.p.fs.walk.FolderCount, folders);
  EXPECT_EQ(run.r.p.fs.walk.FileCount, files);
  ASSERT_FALSE(run.report().empty());
  EXPECT_NE(run.report().find("There were 4 files and/or directories changed since your "
                                      "last backup. Total data transfered equals 4,444 bytes. "),
            std::string::npos)
      << run.report();
}

// The clusters the bad-cluster file lists cannot be read: the backup of the volume counts and
// checks the others, and ends without the warning about newly found bad clusters.
TEST_F(NtfsNewAndGone, ABackupWithTheListedBadClustersUnreadableEndsWithoutAWarning) {
  Recorded r;
  StartOn(r.p, today_->disk);
  const Partition& part = r.p.partition(0);
  std::set<uint64_t> bad;
  for (const auto& [first, count] : {std::pair<uint64_t, uint64_t>{4000, 3}, {4009, 10}})
    for (uint64_t s = first * part.ClusterSectors; s < (first + count) * part.ClusterSectors; ++s)
      bad.insert(part.StartSector + s);
  r.p.useOpener(FailingDrive(today_->disk, bad));
  test::BackupSteps(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
  // The copy's clusters: those ntfs-3g counts in use less the bad ones.
  EXPECT_EQ(r.p.progress.UnitCount, NtfsinfoUsedClusters(today_->part) - 13);
}

// A file named in the POSIX space alone (as Linux's drivers write them) that was deleted
// since the backup is seen as a deletion too, under its one name's folder.
TEST(NtfsPosixGone, ADeletedFileWithoutADosNameIsADeletion) {
  ntfsimg::Image older = ntfsimg::make("posix-gone-older", 20,
                                       "D\t/px\t946683000\t-\n"
                                       "F\t/px/keep me.txt\t300\t946683000\t-\n"
                                       "F\t/px/gone posix.txt\t900\t946683000\t-\n");
  ASSERT_TRUE(older.ok()) << older.error;
  ntfsimg::Image today = ntfsimg::changedCopy(older, "posix-gone-today", "R\t/px/gone posix.txt\n");
  ASSERT_TRUE(today.ok()) << today.error;
  const int64_t gone = RecordOfPath(older.part, "/px/gone posix.txt");
  ASSERT_GT(gone, 0);
  EXPECT_FALSE(RecordInUse(today.part, gone));

  SearchRun run;
  StartOnPair(run.r.p, today.disk, older.disk);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  int deletions = 0;
  for (const ChangeEntry& c : run.r.p.ops.files.ChangeList) {
    if (c.Kind != ChangeKind::Deletion) continue;
    ++deletions;
    EXPECT_EQ(c.Start, gone);
    EXPECT_EQ(c.Name, "px");
  }
  EXPECT_EQ(deletions, 1);
  ntfsimg::remove(older);
  ntfsimg::remove(today);
}

// Each disk read twice has no changes: no record is new, none deleted.
TEST_F(NtfsNewAndGone, EachImageAtRestHasNoChanges) {
  for (const ntfsimg::Image* img : {older_, today_}) {
    SearchRun run;
    StartOnPair(run.r.p, img->disk, "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0) << img->disk;
  }
}

// Files with several names (make-ntfs-fixtures.sh): hard links in one folder and in two, with
// and without a DOS name, a record of 100 names spread over extension records. A record is
// compared by its set of names: at rest nothing changed, and a name added or removed changes
// the file's record (and the folder whose times the removal touched), nothing else.
TEST(NtfsLinkedFiles, ANameAddedOrRemovedIsTheOnlyChange) {
  if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  const std::string links = test::fixture("ntfs-links.img");
  struct Case {
    const char* what;
    std::string system, backup;
    std::map<std::string, uint16_t> changes;  // name -> flags
  };
  const Case cases[] = {
      {"at rest", links, "", {}},
      {"a name of the file number added in one/", test::fixture("ntfs-links-added.img"), links,
       {{"FILENU~1.TXT", 1}}},
      {"its link in the root removed", test::fixture("ntfs-links-removed.img"), links,
       {{"FILENU~1.TXT", 1}, {"$Root", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchRun run;
    StartOnPair(run.r.p, c.system, c.backup);
    ASSERT_EQ(run.r.p.partition(0).FsType, kFsNtfs);
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    const FilesBackupState& f = run.r.p.ops.files;
    std::map<std::string, uint16_t> changes;
    for (const ChangeEntry& ch : f.ChangeList) changes[ch.Name] = ch.ChangeFlags;
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(f.ChangeCount, int32_t(c.changes.size()));
    EXPECT_EQ(f.BytesChanged, 0);
  }
  // Each changed volume against itself holds no change either.
  for (const char* name : {"ntfs-links-added.img", "ntfs-links-removed.img"}) {
    SearchRun run;
    StartOnPair(run.r.p, test::fixture(name), "");
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0) << name;
  }
}

// ---------------------------------------------------------------------------------------
// NTFS built record by record

// A file record: standard information (times), a file name in `space`, and further attributes.
ntfsb::Buf FileRecord(const std::string& name, uint8_t space, uint64_t modified,
                      const std::vector<ntfsb::Buf>& more = {}, uint32_t parent = 5) {
  ntfsb::Record r;
  ntfsb::Buf si(48, 0);
  ntfsb::put64(si, 8, modified);
  ntfsb::put64(si, 16, modified);
  ntfsb::put64(si, 24, modified);
  r.add(ntfsb::resident(0x10, si));
  ntfsb::Buf fn(66 + 2 * name.size(), 0);
  ntfsb::put64(fn, 0, parent);
  fn[64] = uint8_t(name.size());
  fn[65] = space;
  for (size_t k = 0; k < name.size(); ++k) ntfsb::put16(fn, 66 + 2 * k, uint8_t(name[k]));
  r.add(ntfsb::resident(0x30, fn));
  for (const ntfsb::Buf& a : more) r.add(a);
  return r.finish();
}

// A non-resident data attribute of `bytes` real size.
ntfsb::Buf DataRuns(const std::vector<std::pair<int64_t, int64_t>>& runs, uint64_t bytes,
                    const std::vector<uint16_t>& name = {}) {
  ntfsb::Buf a = ntfsb::nonResident(0x80, ntfsb::encodeRuns(runs), name);
  ntfsb::put64(a, 48, bytes);
  return a;
}

// An MFT of `records` records (2 sectors each, from partition sector 64), whose own bitmap of
// `bitmapBytes` bytes (at cluster 15000) marks `used`.
struct BuiltMft {
  static constexpr uint32_t kBitmapAt = 15000;
  NtfsParts parts;
  BuiltMft(int32_t records, size_t bitmapBytes, const std::set<int32_t>& used)
      : parts(20000, 20000) {
    ntfsb::Record r0;
    r0.add(ntfsb::nonResident(0x80, ntfsb::encodeRuns({{2 * records, int64_t(NtfsParts::kMft)}})));
    const int64_t bitmapSectors = int64_t((bitmapBytes + 511) / 512);
    r0.add(ntfsb::nonResident(0xB0, ntfsb::encodeRuns({{bitmapSectors, kBitmapAt}})));
    records0 = r0.finish();
    parts.putRecord(0, records0);
    ntfsb::Buf bits(size_t(bitmapSectors) * 512, 0);
    for (int32_t r : used)
      if (size_t(r / 8) < bits.size()) bits[size_t(r / 8)] |= uint8_t(1 << (r % 8));
    parts.disk.put(NtfsParts::kStart + kBitmapAt, bits);
  }
  ntfsb::Buf records0;
  // The partition-relative record number of a device byte position, -1 outside the MFT.
  static int64_t RecordAt(uint64_t pos) {
    const int64_t sector = int64_t(pos / 512) - NtfsParts::kStart - int64_t(NtfsParts::kMft);
    return sector < 0 ? -1 : sector / 2;
  }
};

// A files backup of `m`'s disk against an older image of it whose record `record` is `was`.
void SearchAgainstOlder(SearchRun& run, BuiltMft& m, int32_t record, const ntfsb::Buf& was) {
  ntfsb::Disk older = m.parts.disk;
  older.path.clear();
  older.put(NtfsParts::kStart + NtfsParts::kMft + 2 * record, was);
  m.parts.use(run.r.p);
  run.r.p.useOpener(std::make_unique<platform::DriveMap>(
      std::vector<std::string>{m.parts.disk.save()}, std::map<char, std::string>{},
      std::vector<std::string>{older.save()}));
  ops::FilesBackup(run.r.p, ops::Form::Manual);
}

TEST(NtfsBuilt, EveryRecordOfTheMftIsExaminedAndNoneBeyondItsBitmap) {
  // 20 records: the last bitmap byte is half used, and record 18 is in it.
  BuiltMft m(20, 512, {0, 5, 8, 9, 18});
  m.parts.putRecord(5, FileRecord(".", 3, 100, {}, 5));
  m.parts.putRecord(8, FileRecord("$BadClus", 3, 100));
  m.parts.putRecord(9, FileRecord("NINE.TXT", 2, 100));
  m.parts.putRecord(12, FileRecord("CLEAR.TXT", 2, 100));  // its bit is clear
  m.parts.putRecord(18, FileRecord("LAST.TXT", 2, 100));
  SearchRun run;
  m.parts.use(run.r.p);
  auto opener = FailingDrive(m.parts.disk.save(), std::set<uint64_t>{});
  test::FactoryOpener* reads = opener.get();
  run.r.p.useOpener(std::move(opener));
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  std::set<std::string> names;
  for (int32_t k = 0; k < run.r.p.fs.walk.NtfsEntryCount; ++k)
    names.insert(run.r.p.ops.files.NtfsEntries[size_t(k)].ShortName);
  EXPECT_EQ(names, (std::set<std::string>{"$Root", "NINE.TXT", "LAST.TXT"}));
  std::set<int64_t> read;
  for (const auto& [pos, n] : reads->log.places)
    if (n == 1024 && BuiltMft::RecordAt(pos) >= 0) read.insert(BuiltMft::RecordAt(pos));
  EXPECT_EQ(read.count(8), 0u);
  EXPECT_EQ(read.count(12), 0u);
  EXPECT_EQ(read.count(18), 1u);
}

TEST(NtfsBuilt, NoRecordPastTheBitmapReadIsRead) {
  // 5,000 records, a bitmap of 512 bytes (4,096 records) all set.
  std::set<int32_t> used;
  for (int32_t r = 0; r < 4096; ++r) used.insert(r);
  BuiltMft m(5000, 512, used);
  m.parts.putRecord(4095, FileRecord("EDGE.TXT", 2, 100));
  m.parts.putRecord(4096, FileRecord("PAST.TXT", 2, 100));
  SearchRun run;
  m.parts.use(run.r.p);
  auto opener = FailingDrive(m.parts.disk.save(), std::set<uint64_t>{});
  test::FactoryOpener* reads = opener.get();
  run.r.p.useOpener(std::move(opener));
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  int64_t last = -1;
  for (const auto& [pos, n] : reads->log.places)
    if (n == 1024) last = std::max(last, BuiltMft::RecordAt(pos));
  EXPECT_EQ(last, 4095);
  EXPECT_EQ(run.r.p.fs.walk.FileCount, 1);
}

// Records of several attributes with runs ($Secure's named streams, a file's named stream) at
// rest: each is compared with its own.
TEST(NtfsBuilt, EachAttributeWithRunsIsComparedWithItsOwn) {
  BuiltMft m(24, 512, {0, 9, 17, 18});
  m.parts.putRecord(9, FileRecord("$Secure", 3, 100,
                                  {DataRuns({{4, 7000}}, 2048, ntfsb::u16("$SDS")),
                                   ntfsb::nonResident(0xA0, ntfsb::encodeRuns({{2, 7100}}), ntfsb::u16("$SDH")),
                                   ntfsb::nonResident(0xA0, ntfsb::encodeRuns({{3, 7200}}), ntfsb::u16("$SII"))}));
  m.parts.putRecord(17, FileRecord("STREAMS.TXT", 2, 100,
                                   {DataRuns({{5, 8000}}, 2500), DataRuns({{1, 8100}}, 300, ntfsb::u16("extra"))}));
  // Record 18 stands for a file the older image has with other runs.
  m.parts.putRecord(18, FileRecord("MOVED.TXT", 2, 100, {DataRuns({{5, 9000}}, 2222)}));
  SearchRun run;
  m.parts.use(run.r.p);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0);

  // The older image: the same disk but for the runs of record 18.
  SearchRun pair;
  SearchAgainstOlder(pair, m, 18, FileRecord("MOVED.TXT", 2, 100, {DataRuns({{5, 9500}}, 2222)}));
  ASSERT_EQ(pair.r.p.ops.files.ChangeList.size(), 1u);
  EXPECT_EQ(pair.r.p.ops.files.ChangeList[0].Name, "MOVED.TXT");
  EXPECT_EQ(pair.r.p.ops.files.ChangeList[0].ChangeFlags, 2);
  EXPECT_EQ(pair.r.p.ops.files.BytesChanged, 2222);
}

// One file, record 18, whose older record differs in its runs alone (the times equal), or that
// the older MFT holds as a free record: a change of the file's content, with its bytes.
TEST(NtfsBuilt, ARecordWhoseRunsAloneDifferOrThatWasFree) {
  using Runs = std::vector<std::pair<int64_t, int64_t>>;
  struct Case {
    const char* what;
    Runs system, older;
    bool olderFree;
    uint16_t flags;
  };
  const Case cases[] = {
      {"runs that grew", {{5, 9000}, {3, 9100}}, {{5, 9000}}, false, 2},
      {"runs that shrank", {{5, 9000}}, {{5, 9000}, {3, 9100}}, false, 2},
      {"a run that moved", {{5, 9000}}, {{5, 9500}}, false, 2},
      {"a run that grew longer", {{6, 9000}}, {{5, 9000}}, false, 2},
      {"the same runs in a free record: the file is new", {{5, 9000}}, {{5, 9000}}, true, 3},
      {"the same runs", {{5, 9000}, {3, 9100}}, {{5, 9000}, {3, 9100}}, false, 0},
  };
  for (const Case& c : cases) {
    BuiltMft m(24, 512, {0, 18});
    m.parts.putRecord(18, FileRecord("FILE.TXT", 2, 100, {DataRuns(c.system, 2222)}));
    ntfsb::Disk older = m.parts.disk;
    older.path.clear();
    ntfsb::Buf was = FileRecord("FILE.TXT", 2, 100, {DataRuns(c.older, 2222)});
    if (c.olderFree) {
      // The in-use flag cleared (the fix-ups do not cover it), and the record's bit in the
      // older MFT bitmap.
      was[22] = 0;
      ntfsb::Buf bits(512, 0);
      bits[0] = 0x01;
      older.put(NtfsParts::kStart + BuiltMft::kBitmapAt, bits);
    }
    older.put(NtfsParts::kStart + NtfsParts::kMft + 2 * 18, was);
    SearchRun run;
    m.parts.use(run.r.p);
    run.r.p.useOpener(std::make_unique<platform::DriveMap>(
        std::vector<std::string>{m.parts.disk.save()}, std::map<char, std::string>{},
        std::vector<std::string>{older.save()}));
    ops::FilesBackup(run.r.p, ops::Form::Manual);
    const FilesBackupState& f = run.r.p.ops.files;
    if (c.flags == 0) {
      EXPECT_EQ(f.ChangeCount, 0) << c.what;
      continue;
    }
    ASSERT_EQ(f.ChangeList.size(), 1u) << c.what;
    EXPECT_EQ(f.ChangeList[0].Name, "FILE.TXT") << c.what;
    EXPECT_EQ(f.ChangeList[0].ChangeFlags, c.flags) << c.what;
    EXPECT_EQ(f.BytesChanged, 2222) << c.what;
  }
}

// A new entry starts from zeros; record 1 as the first entry has none before it. Record 0's
// bit is clear: the map comes from it, but the walk keeps no entry for it.
TEST(NtfsBuilt, ANewEntryTakesNothingFromTheRecordBeforeIt) {
  BuiltMft m(24, 512, {1, 16, 17});
  m.parts.putRecord(1, FileRecord("$MFTMirr", 3, 100, {DataRuns({{2, 300}}, 1024)}));
  // A record with runs and no name at all (not kept), then one with a DOS name and neither.
  ntfsb::Record nameless;
  nameless.add(DataRuns({{3, 9000}}, 1500));
  m.parts.putRecord(16, nameless.finish());
  m.parts.putRecord(17, FileRecord("PLAIN.TXT", 2, 100));
  SearchRun run;
  m.parts.use(run.r.p);
  ops::FilesBackup(run.r.p, ops::Form::Manual);
  const auto& e = run.r.p.ops.files.NtfsEntries;
  ASSERT_EQ(run.r.p.fs.walk.NtfsEntryCount, 2);
  EXPECT_EQ(e[0].ShortName, "$MFTMirr");
  EXPECT_EQ(e[0].ChangeFlags, 0);
  EXPECT_EQ(e[1].ShortName, "PLAIN.TXT");
  EXPECT_TRUE(e[1].LongName.empty());
  EXPECT_EQ(e[1].RunCount, 0);
  EXPECT_EQ(e[1].GroupCount, 0);
  EXPECT_EQ(e[1].DataSize, 0);
  EXPECT_EQ(run.r.p.ops.files.ChangeCount, 0);
}

// A Win32 file-name attribute of the UTF-16 units `units`, in folder `parent`.
ntfsb::Buf Win32Name(const std::u16string& units, uint32_t parent = 5) {
  ntfsb::Buf fn(66 + 2 * units.size(), 0);
  ntfsb::put64(fn, 0, parent);
  fn[64] = uint8_t(units.size());
  fn[65] = 1;
  for (size_t k = 0; k < units.size(); ++k) ntfsb::put16(fn, 66 + 2 * k, units[k]);
  return ntfsb::resident(0x30, fn);
}

// A record's names compare as a set of (name, parent): the same names in another order are no
// change; a name more or less, one renamed, one in another folder, or other flags on the name
// the entry stands under, are one.
TEST(NtfsBuilt, ARecordsNamesCompareAsASet) {
  using Names = std::vector<ntfsb::Buf>;
  auto name = [](const char* text, uint8_t space, uint32_t parent = 5, uint8_t flags = 0x20) {
    const std::string t = text;
    ntfsb::Buf fn(66 + 2 * t.size(), 0);
    ntfsb::put64(fn, 0, parent);
    fn[56] = flags;
    fn[64] = uint8_t(t.size());
    fn[65] = space;
    for (size_t k = 0; k < t.size(); ++k) ntfsb::put16(fn, 66 + 2 * k, uint8_t(t[k]));
    return ntfsb::resident(0x30, fn);
  };
  auto record = [](const Names& names) {
    ntfsb::Record r;
    ntfsb::Buf si(48, 0);
    for (size_t at : {8, 16, 24}) ntfsb::put64(si, at, 100);
    r.add(ntfsb::resident(0x10, si));
    for (const ntfsb::Buf& n : names) r.add(n);
    return r.finish();
  };
  const Names linked = {name("FILENU~1.TXT", 2), name("file number.txt", 1),
                        name("aa link", 0), name("zz link", 0, 30)};
  const Names posix = {name("one name", 0), name("other name", 0)};
  struct Case {
    const char* what;
    Names system, backup;
    int32_t changes;
  } cases[] = {
      {"the same names", linked, linked, 0},
      {"the same names in another order",
       linked, {linked[3], linked[1], linked[2], linked[0]}, 0},
      {"without a DOS name, the same names in another order", posix, {posix[1], posix[0]}, 0},
      {"a link more on the system side", linked, {linked[0], linked[1], linked[2]}, 1},
      {"a link fewer on the system side", {linked[0], linked[1], linked[2]}, linked, 1},
      {"a link renamed", linked, {linked[0], linked[1], name("ab link", 0), linked[3]}, 1},
      {"a link in another folder",
       linked, {linked[0], linked[1], linked[2], name("zz link", 0, 31)}, 1},
      {"a name twice against two names", {posix[0], posix[0]}, posix, 1},
      {"the DOS name's flags",
       linked, {name("FILENU~1.TXT", 2, 5, 0x21), linked[1], linked[2], linked[3]}, 1},
      {"without a DOS name, the flags of the name it stands under",
       posix, {posix[0], name("other name", 0, 5, 0x21)}, 1},
      {"without a DOS name, another link's flags",
       posix, {name("one name", 0, 5, 0x21), posix[1]}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltMft m(24, 512, {0, 17});
    m.parts.putRecord(17, record(c.system));
    SearchRun pair;
    SearchAgainstOlder(pair, m, 17, record(c.backup));
    EXPECT_EQ(pair.r.p.ops.files.ChangeCount, c.changes);
  }
}

// The long names of the two sides compare as the texts they decode to: names that differ
// only above the low byte of a unit (U+043F and U+053F) differ; the same name on both sides
// gives no change.
TEST(NtfsBuilt, LongNamesCompareAsDecodedTexts) {
  const std::u16string privet = u"\u043F\u0440\u0438\u0432\u0435\u0442.txt";
  struct Case {
    const char* what;
    std::u16string systemName, backupName;
    std::string decoded;  // the system side's long name as the walk keeps it
    int32_t changes;
  } cases[] = {
      {"the same name", privet, privet, "\u043F\u0440\u0438\u0432\u0435\u0442.txt", 0},
      {"a unit that differs above its low byte", privet,
       u"\u053F\u0440\u0438\u0432\u0435\u0442.txt", "\u043F\u0440\u0438\u0432\u0435\u0442.txt", 1},
      {"a character beyond the plane", u"\U0001F600.txt", u"\U0001F600.txt", "\U0001F600.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltMft m(24, 512, {0, 17});
    m.parts.putRecord(17, FileRecord("______~1.TXT", 2, 100, {Win32Name(c.systemName)}));
    SearchRun pair;
    SearchAgainstOlder(pair, m, 17, FileRecord("______~1.TXT", 2, 100, {Win32Name(c.backupName)}));
    ASSERT_EQ(pair.r.p.fs.walk.NtfsEntryCount, 1);
    EXPECT_EQ(pair.r.p.ops.files.NtfsEntries[0].LongName, c.decoded);
    EXPECT_EQ(pair.r.p.ops.files.ChangeCount, c.changes);
    if (c.changes) {
      ASSERT_EQ(pair.r.p.ops.files.ChangeList.size(), 1u);
      EXPECT_EQ(pair.r.p.ops.files.ChangeList[0].Name, "______~1.TXT");
    }
  }
}

}  // namespace
}  // namespace vexa
