// The integrity check: what it reads of a FAT16 and an NTFS partition, where it stops when a
// read fails, its dialog's lines, and the next check's date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "disk/sector_io.h"
#include "fs/fat.h"
#include "fs/test_ntfs_image.h"
#include "ops/integrity.h"
#include "ops/op_images.h"
#include "ops/progress.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using test::Recorded;
using namespace test::ops_img;

// Files written and some deleted again, so that the used clusters lie in runs with gaps.
const std::string kFragmentedFill = test::FatRecipe("fragmented");

class FatCheck : public ::testing::Test {
 protected:
  static constexpr uint32_t kSectors = 2 * 16065 - 63;
  static void SetUpTestSuite() {
    disk_ = new std::string(FatDisk("check", kSectors, "-s 2", kFragmentedFill));
  }
  static void TearDownTestSuite() { delete disk_; }
  void SetUp() override {
    ASSERT_FALSE(disk_->empty()) << "mkfs.fat, fdisk or mtools failed";
    StartOn(probe, *disk_);
  }
  const Partition& part() { return probe.partition(0); }
  // A used cluster whose two neighbours on either side are used too (0: none).
  uint64_t RunMiddle() {
    if (disk::OpenPhysicalDrive(probe, 0) == -1) return 0;
    fs::ReadFatCopy(probe, Side::System, part(), size_t(part().SectorsPerFat) * 256);
    std::vector<uint32_t> fat(size_t(fs::FatCopyEntries(probe, Side::System)));
    for (size_t n = 0; n < fat.size(); ++n) fat[n] = fs::FatEntry(probe, Side::System, n);
    disk::CloseDrive(probe);
    for (uint64_t n = 4; n + 2 < fat.size() && n < part().ClusterCount; ++n)
      if (fat[n - 2] && fat[n - 1] && fat[n] && fat[n + 1] && fat[n + 2]) return n;
    return 0;
  }
  // The device byte range of cluster n.
  uint64_t clusterByte(uint64_t n) {
    return (uint64_t(part().DataSector) + (n - 2) * part().ClusterSectors) * 512;
  }
  static std::string* disk_;
  Program probe;
};
std::string* FatCheck::disk_ = nullptr;

TEST_F(FatCheck, AHealthyPartitionIsReadWholeInFewReads) {
  const int64_t used = FsckUsedClusters(*disk_, 63, kSectors);
  ASSERT_GT(used, 100);
  Recorded r;
  StartOn(r.p, *disk_);
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
  const Partition& p = part();
  const uint64_t fatBytes = uint64_t(p.SectorsPerFat) * 512;
  EXPECT_EQ(r.p.ops.CheckBytes, 1024 + 512 + 2 * fatBytes + uint64_t(p.RootDirSectors) * 512 +
                                    uint64_t(used) * p.ClusterSectors * 512);
  // Neighbouring clusters go in one read: far fewer reads than clusters.
  EXPECT_LT(r.p.ops.CheckReads, uint64_t(used) / 4);
  EXPECT_EQ(r.integrity.steps,
            (std::vector<std::string>{"result", "estimate", "check view", "progress line"}));
  EXPECT_EQ(r.integrity.progressLines, (std::vector<std::string>{" Checking logical Backup drive C:"}));
  EXPECT_EQ(r.integrity.results, (std::vector<std::string>{" No Errors found"}));
  EXPECT_EQ(r.integrity.estimates, (std::vector<std::string>{"00:00:00"}));
  EXPECT_FALSE(r.p.DialogReady);
  EXPECT_EQ(r.p.State.NextIntegrityCheck, platform::DateSerial(1997, 7, 15));  // Daily
  EXPECT_EQ(r.p.io.openHandles(), 0u);
}

// On a slow disk (every read takes two seconds of the program's clock) the check's dialog
// shows its elapsed time as the reads go: rising, never the same second twice, and no more
// than the reads took.
TEST_F(FatCheck, ASlowDiskShowsTheElapsedTimeRisingAsTheCheckGoes) {
  Recorded r;
  StartOn(r.p, *disk_);
  ManualClock* clock = r.clock;
  int reads = 0;
  auto opener = std::make_unique<test::FactoryOpener>(test::Slow(test::File(*disk_), [&reads, clock] {
    ++reads;
    clock->advance(2);
  }));
  r.p.useOpener(std::move(opener));
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
  std::vector<int> shown;
  for (const std::string& t : r.integrity.elapsed) {
    int h = 0, m = 0, sec = 0;
    ASSERT_EQ(std::sscanf(t.c_str(), "%d:%d:%d", &h, &m, &sec), 3) << t;
    shown.push_back(h * 3600 + m * 60 + sec);
  }
  ASSERT_GE(shown.size(), 2u);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]) << i;
  EXPECT_GT(shown.back(), 0);
  EXPECT_LE(shown.back(), 2 * reads);
}

// A sector in the middle of a run of used clusters cannot be read: the run's large read fails,
// its clusters are read one by one up to the one that holds the sector, and nothing after it.
TEST_F(FatCheck, AFailedClusterEndsTheCheckThere) {
  // A cluster in use with its two neighbours on either side.
  const uint64_t n = RunMiddle();
  ASSERT_NE(n, 0u);
  Recorded r;
  StartOn(r.p, *disk_);
  const uint64_t bad = clusterByte(n) / 512 + part().ClusterSectors - 1;
  auto opener = FailingDrive(*disk_, std::set<uint64_t>{bad});
  auto* seen = opener.get();
  r.p.useOpener(std::move(opener));
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 1);
  EXPECT_EQ(r.integrity.results.back(), " Bad clusters were detected on logical Backup drive C:");
  ASSERT_GE(seen->log.places.size(), 3u);
  const auto last = seen->log.places.back();
  EXPECT_EQ(last.first, clusterByte(n));
  EXPECT_EQ(last.second, size_t(part().ClusterSectors) * 512);
  // Before it, the cluster before it alone, and before that the run's large read.
  EXPECT_EQ(seen->log.places[seen->log.places.size() - 2].first, clusterByte(n - 1));
  EXPECT_EQ(seen->log.places[seen->log.places.size() - 2].second, size_t(part().ClusterSectors) * 512);
  EXPECT_TRUE(std::any_of(seen->log.places.begin(), seen->log.places.end(), [&](const auto& rd) {
    return rd.first < clusterByte(n) && rd.first + rd.second > clusterByte(n + 1);
  }));
  EXPECT_EQ(r.p.io.openHandles(), 0u);
}

// A sector of the first FAT that cannot be read ends the check before the second FAT is read.
TEST_F(FatCheck, AFailedFirstFatSectorEndsTheCheckBeforeTheSecond) {
  Recorded r;
  StartOn(r.p, *disk_);
  const uint64_t bad = part().Fat1Sector + 3;
  auto opener = FailingDrive(*disk_, std::set<uint64_t>{bad});
  auto* seen = opener.get();
  r.p.useOpener(std::move(opener));
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 1);
  EXPECT_EQ(r.p.ops.IntegrityResult, " Bad clusters were detected on logical Backup drive C:");
  ASSERT_FALSE(seen->log.places.empty());
  EXPECT_EQ(seen->log.places.back().first, uint64_t(part().Fat1Sector) * 512);
  for (const auto& rd : seen->log.places) EXPECT_LT(rd.first, uint64_t(part().Fat2Sector) * 512);
}

// A cluster count larger than the FAT has entries (a damaged boot sector): the walk stays in
// the copy of the FAT.
TEST_F(FatCheck, TheWalkStaysInsideTheFatCopy) {
  Recorded r;
  StartOn(r.p, *disk_);
  Recorded healthy;
  StartOn(healthy.p, *disk_);
  ops::CheckBackupIntegrity(healthy.p);
  r.p.partition(0).ClusterCount = 4000000000u;
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.CheckBytes, healthy.p.ops.CheckBytes);
}

// A partition cut short: the image ends inside its data area; the check fails there, in
// bounded time.
TEST_F(FatCheck, APartitionCutShortFails) {
  const std::string cut = *disk_ + ".cut";
  test::run("head -c " + std::to_string(clusterByte(60)) + " " + test::ShellQuote(*disk_) + " > " +
            test::ShellQuote(cut));
  test::BuiltImages().push_back(cut);
  Recorded r;
  StartOn(r.p, *disk_);
  r.p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{cut},
                                                     std::map<char, std::string>{}));
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 1);
  EXPECT_LT(r.p.ops.CheckReads, 200u);
}

TEST_F(FatCheck, TheEstimateIsTheLastChecksDuration) {
  Recorded r;
  StartOn(r.p, *disk_);
  // Every reading of the ticks takes 300 ms: the check reads them before each of its reads.
  r.p.useClock(std::make_unique<test::TickingClock>(platform::DateSerial(1997, 7, 14), 0, 300));
  ops::CheckBackupIntegrity(r.p);
  const int32_t took = r.p.State.IntegrityCheckSeconds;
  ASSERT_GT(took, 0);
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.integrity.estimates.front(), "00:00:00");
  EXPECT_EQ(r.integrity.estimates.back(), ops::HoursMinutesSeconds(took));
  // Label6 changed once a second at most: never twice with the same text.
  for (size_t i = 1; i < r.integrity.elapsed.size(); ++i)
    EXPECT_NE(r.integrity.elapsed[i], r.integrity.elapsed[i - 1]);
}

TEST(UpdateCheckElapsed, OnlyWhenTheShownSecondChanges) {
  Recorded r(platform::DateSerial(2024, 1, 1), 10000);
  r.p.ops.PhaseStartTick = 10000;
  r.p.progress.ElapsedSeconds = -1;
  for (double s : {0.0, 0.4, 0.6, 1.0, 1.999, 2.0, 3661.0}) {
    r.clock->setTicks(10000 + uint32_t(s * 1000));
    ops::UpdateCheckElapsed(r.p);
  }
  EXPECT_EQ(r.integrity.elapsed, (std::vector<std::string>{"00:00:00", "00:00:01", "00:00:02", "01:01:01"}));
}

TEST(NextCheckDate, ByTheFrequencyFromToday) {
  using platform::DateSerial;
  struct Case {
    uint16_t frequency;
    double today;
    double next;
  };
  const double kept = DateSerial(2000, 1, 1);
  const Case cases[] = {
      {ops::kCheckWeekly, DateSerial(1997, 7, 14) + 0.75, DateSerial(1997, 7, 21)},
      {ops::kCheckDaily, DateSerial(1997, 7, 14) + 0.999, DateSerial(1997, 7, 15)},
      {ops::kCheckDaily, DateSerial(1999, 12, 31), DateSerial(2000, 1, 1)},
      {ops::kCheckMonthly, DateSerial(1997, 7, 14), DateSerial(1997, 8, 14)},     // 31 days
      {ops::kCheckMonthly, DateSerial(1997, 4, 30), DateSerial(1997, 5, 30)},     // 30 days
      {ops::kCheckMonthly, DateSerial(2023, 2, 10), DateSerial(2023, 3, 10)},     // 28 days
      {ops::kCheckMonthly, DateSerial(2024, 2, 10), DateSerial(2024, 3, 10)},     // 29: a leap year
      {ops::kCheckMonthly, DateSerial(2000, 2, 1), DateSerial(2000, 3, 1)},       // 29 again
      {ops::kCheckMonthly, DateSerial(1900, 2, 1), DateSerial(1900, 3, 1)},       // 28: no leap year
      {ops::kCheckMonthly, DateSerial(1997, 12, 31), DateSerial(1998, 1, 31)},
      {ops::kCheckAlways, DateSerial(1997, 7, 14), kept},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ops::NextCheckDate(c.frequency, c.today, kept), c.next) << c.frequency << " " << c.today;
}

TEST(NextCheckText, TheDateOrNextBackup) {
  Recorded r;
  r.p.State.IntegrityFrequency = ops::kCheckWeekly;
  r.p.State.NextIntegrityCheck = 0;
  EXPECT_EQ(ops::NextCheckText(r.p), " Next Backup");
  r.p.State.NextIntegrityCheck = platform::DateSerial(1997, 7, 21);
  EXPECT_EQ(ops::NextCheckText(r.p), "  Monday - July 21, 1997");
  r.p.State.IntegrityFrequency = ops::kCheckAlways;
  EXPECT_EQ(ops::NextCheckText(r.p), " Next Backup");
}

// Under Weekly on 14 July 1997 the check sets 21 July 1997; under Always it keeps the date.
TEST_F(FatCheck, TheCheckSetsTheNextDateByTheFrequency) {
  Recorded r;
  StartOn(r.p, *disk_);
  r.p.State.IntegrityFrequency = ops::kCheckWeekly;
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.State.NextIntegrityCheck, platform::DateSerial(1997, 7, 21));
  EXPECT_EQ(ops::NextCheckText(r.p), "  Monday - July 21, 1997");
  r.p.State.IntegrityFrequency = ops::kCheckAlways;
  r.clock->advance(86400 * 3);
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.State.NextIntegrityCheck, platform::DateSerial(1997, 7, 21));
}

// NTFS: the volume bitmap from record 6 on the backup side, then every used cluster.
class NtfsCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string manifest = "D\t/docs\t946683000\n";
    for (int i = 0; i < 60; ++i)
      manifest += "F\t/docs/file" + std::to_string(i) + ".bin\t" + std::to_string(3000 + 7000 * i) +
                  "\t946683000\n";
    img_ = new test::ntfsimg::Image(test::ntfsimg::make("check", 40, manifest));
  }
  static void TearDownTestSuite() {
    test::ntfsimg::remove(*img_);
    delete img_;
  }
  void SetUp() override {
    ASSERT_TRUE(img_->ok()) << img_->error;
  }
  static test::ntfsimg::Image* img_;
};
test::ntfsimg::Image* NtfsCheck::img_ = nullptr;

TEST_F(NtfsCheck, EveryUsedClusterIsReadAsNtfs3gCountsThem) {
  const int64_t used = NtfsinfoUsedClusters(img_->part);
  ASSERT_GT(used, 100);
  Recorded r;
  StartOn(r.p, img_->disk);
  ASSERT_EQ(r.p.partition(0).FsType, kFsNtfs);
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  const Partition& part = r.p.partition(0);
  const uint64_t bitmapBytes = uint64_t(r.p.disk.VolumeBitmapSectors) * 512;
  // The table, the bitmap's record (read for its runs), the bitmap, then the data.
  EXPECT_EQ(r.p.ops.CheckBytes, 1024 + uint64_t(part.RecordSectors) * 512 + bitmapBytes +
                                    uint64_t(used) * part.ClusterSectors * 512);
  EXPECT_LT(r.p.ops.CheckReads, uint64_t(used) / 4);
}

// The volumes of make-ntfs-fixtures.sh that no damage was patched into, among them one of
// 2 MiB clusters: each checks clean, every used cluster read once.
TEST(NtfsFixtureCheck, EachUndamagedVolumeReadsEveryUsedCluster) {
  if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  for (const char* name : {"ntfs-links", "ntfs-links-added", "ntfs-links-removed", "ntfs-index",
                           "ntfs-2m"}) {
    SCOPED_TRACE(name);
    const int64_t used = NtfsinfoUsedClusters(test::fixture(std::string(name) + "-part.img"));
    ASSERT_GT(used, 0);
    Recorded r;
    StartOn(r.p, test::fixture(std::string(name) + ".img"));
    ASSERT_EQ(r.p.partition(0).FsType, kFsNtfs);
    ops::CheckBackupIntegrity(r.p);
    EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
    EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
    const Partition& part = r.p.partition(0);
    const uint64_t bitmapBytes = uint64_t(r.p.disk.VolumeBitmapSectors) * 512;
    EXPECT_EQ(r.p.ops.CheckBytes, 1024 + uint64_t(part.RecordSectors) * 512 + bitmapBytes +
                                      uint64_t(used) * part.ClusterSectors * 512);
  }
}

TEST_F(NtfsCheck, APartitionCutShortFailsInBoundedTime) {
  Program probe;
  StartOn(probe, img_->disk);
  const uint64_t size = (uint64_t(probe.partition(0).StartSector) + probe.partition(0).SectorCount) * 512;
  for (uint64_t keep : {size * 3 / 4, size / 2, uint64_t(probe.partition(0).StartSector + 64) * 512}) {
    const std::string cut = img_->dir + "/cut.img";
    test::run("head -c " + std::to_string(keep) + " " + test::ShellQuote(img_->disk) + " > " +
              test::ShellQuote(cut));
    Recorded r;
    StartOn(r.p, img_->disk);  // the volume list of the whole disk
    r.p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{cut},
                                                       std::map<char, std::string>{}));
    ops::CheckBackupIntegrity(r.p);
    EXPECT_EQ(r.p.ops.IntegrityFailures, 1) << keep;
    EXPECT_LT(r.p.ops.CheckReads, 500u) << keep;
    EXPECT_EQ(r.p.io.openHandles(), 0u);
  }
}

// The runs of bad clusters ntfs-3g lists for the bad-cluster file's $Bad stream (those with a
// cluster of their own; the holes between them are good clusters).
std::vector<std::pair<int64_t, int64_t>> NtfsinfoBadRuns(const std::string& partImage) {
  std::vector<std::pair<int64_t, int64_t>> runs;
  std::istringstream in(test::run("ntfsinfo -v -i 8 " + test::ShellQuote(partImage) + " 2>/dev/null"));
  std::string line;
  bool bad = false, list = false;
  while (std::getline(in, line)) {
    if (line.find("Attribute name:") != std::string::npos) bad = line.find("'$Bad'") != std::string::npos;
    if (line.find("Runlist:") != std::string::npos) {
      list = bad;
      continue;
    }
    if (!list) continue;
    unsigned long long vcn = 0, lcn = 0, length = 0;
    if (std::sscanf(line.c_str(), " 0x%llx 0x%llx 0x%llx", &vcn, &lcn, &length) == 3)
      runs.push_back({int64_t(lcn), int64_t(length)});
    else if (line.find("<HOLE>") == std::string::npos)
      list = false;
  }
  return runs;
}

// A volume whose bad-cluster file lists two runs (the first crossing no byte of the bitmap, the
// second starting inside one byte and ending in the next but one); those clusters are marked in
// use and cannot be read.
class NtfsCheckWithBadClusters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string manifest = "D\t/docs\t946683000\n";
    for (int i = 0; i < 20; ++i)
      manifest += "F\t/docs/file" + std::to_string(i) + ".bin\t" + std::to_string(5000 + 9000 * i) +
                  "\t946683000\n";
    manifest += "B\t4000\t3\nB\t4009\t10\n";
    img_ = new test::ntfsimg::Image(test::ntfsimg::make("check-bad", 20, manifest));
  }
  static void TearDownTestSuite() {
    test::ntfsimg::remove(*img_);
    delete img_;
  }
  void SetUp() override { ASSERT_TRUE(img_->ok()) << img_->error; }
  static test::ntfsimg::Image* img_;
};
test::ntfsimg::Image* NtfsCheckWithBadClusters::img_ = nullptr;

TEST_F(NtfsCheckWithBadClusters, TheListedBadClustersAreNotRead) {
  const auto listed = NtfsinfoBadRuns(img_->part);
  ASSERT_EQ(listed, (std::vector<std::pair<int64_t, int64_t>>{{4000, 3}, {4009, 10}}));
  const int64_t used = NtfsinfoUsedClusters(img_->part);  // the bad ones among them
  Recorded r;
  StartOn(r.p, img_->disk);
  const Partition& part = r.p.partition(0);
  ASSERT_EQ(part.ClusterSectors, 8u);
  std::set<uint64_t> bad;
  for (const auto& [first, count] : listed)
    for (int64_t c = first; c < first + count; ++c)
      for (uint64_t s = 0; s < part.ClusterSectors; ++s)
        bad.insert(part.StartSector + uint64_t(c) * part.ClusterSectors + s);
  auto opener = FailingDrive(img_->disk, bad);
  auto* seen = opener.get();
  r.p.useOpener(std::move(opener));
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
  EXPECT_EQ(seen->log.failed, 0u);
  const uint64_t bitmapBytes = uint64_t(r.p.disk.VolumeBitmapSectors) * 512;
  // The MFT's first record, the volume bitmap's record, the bitmap, the used clusters but
  // the listed bad ones.
  EXPECT_EQ(r.p.ops.CheckBytes,
            1024 + 1024 + bitmapBytes + uint64_t(used - 13) * part.ClusterSectors * 512);
  EXPECT_EQ(r.p.io.openHandles(), 0u);
}

// The check's reads of clusters, as [first, end) of partition clusters (one sector each), in
// the order read: those below the volume bitmap (kBitmapAt) and past the MFT's records.
using ClusterSpans = std::vector<std::pair<uint64_t, uint64_t>>;
ClusterSpans DataReads(const test::ReadLog& log) {
  ClusterSpans spans;
  for (const auto& [pos, n] : log.places) {
    const uint64_t sector = pos / 512 - NtfsParts::kStart;
    if (sector >= 100 && sector < NtfsParts::kBitmapAt) spans.push_back({sector, sector + n / 512});
  }
  return spans;
}

// Used clusters in runs with gaps between them: each read covers neighbours only, never a free
// cluster between two runs, so that a bad sector in a gap goes unnoticed and one in the last
// used cluster is found.
TEST(CheckNtfsIntegrity, EachReadCoversNeighbouringUsedClustersOnly) {
  std::vector<uint8_t> bits(512, 0);
  bits[25] = 0x37;  // clusters 200, 201, 202, 204, 205
  bits[26] = 0xFF;  // 208 to 215, with 206 and 207 free before them
  bits[27] = 0x01;  // 216: neighbour of 215
  bits[30] = 0x80;  // 247, the last used cluster
  const ClusterSpans reads = {{200, 203}, {204, 206}, {208, 217}, {247, 248}};
  struct Case {
    const char* what;
    std::set<uint64_t> badClusters;
    int16_t failures;
    ClusterSpans reads;  // the last one fails when the check fails
  };
  const Case cases[] = {
      {"a healthy disk", {}, 0, reads},
      {"a bad sector in free clusters between runs", {203, 206, 207, 246}, 0, reads},
      {"a bad sector in the last used cluster", {247}, 1, reads},
      {"a bad sector in the first cluster of a run", {208}, 1,
       {{200, 203}, {204, 206}, {208, 217}, {208, 209}}},
  };
  for (const Case& c : cases) {
    NtfsParts n(4096, 8192);
    n.putBitmap(bits);
    Recorded r;
    n.use(r.p);
    std::set<uint64_t> bad;
    for (uint64_t cl : c.badClusters) bad.insert(NtfsParts::kStart + cl);
    auto opener = FailingDrive(n.disk.save(), bad);
    auto* seen = opener.get();
    r.p.useOpener(std::move(opener));
    ops::CheckBackupIntegrity(r.p);
    EXPECT_EQ(r.p.ops.IntegrityFailures, c.failures) << c.what;
    EXPECT_EQ(DataReads(seen->log), c.reads) << c.what;
  }
}

// The volume's clusters end 7 bits into the bitmap's last byte and the byte is full: the eighth
// bit stands for no cluster, and the partition ends on the device's last sector. The last read
// ends there, and is accepted.
TEST(CheckNtfsIntegrity, TheLastBitmapByteAndTheDevicesLastSector) {
  constexpr uint32_t kClusters = 5007;  // 625 bytes and 7 bits
  std::vector<uint8_t> bits(626, 0);
  bits[25] = 0xFF;
  bits[625] = 0xFF;
  NtfsParts n(kClusters, NtfsParts::kStart + kClusters);
  n.putBitmap(bits);
  ASSERT_EQ(n.disk.bytes.size(), size_t(NtfsParts::kStart + kClusters) * 512);
  Recorded r;
  n.use(r.p);
  auto opener = FailingDrive(n.disk.save(), {});
  auto* seen = opener.get();
  r.p.useOpener(std::move(opener));
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
  ClusterSpans tail;
  for (const auto& [pos, len] : seen->log.places)
    if (pos / 512 >= NtfsParts::kStart + 5000)
      tail.push_back({pos / 512 - NtfsParts::kStart, (pos + len) / 512 - NtfsParts::kStart});
  EXPECT_EQ(tail, (ClusterSpans{{5000, kClusters}}));
  EXPECT_EQ(DataReads(seen->log), (ClusterSpans{{200, 208}}));
  // With the volume bitmap's record read too.
  EXPECT_EQ(r.p.ops.CheckBytes, 1024 + 1024 + 1024 + (8 + 7) * 512u);
}

// Record 6 damaged, or without runs: the bitmap cannot be read, which is a failure.
TEST(CheckNtfsIntegrity, ABitmapThatCannotBeReadIsAFailure) {
  struct Case {
    const char* what;
    test::ntfsb::Buf record6;
  };
  test::ntfsb::Record noRuns;
  noRuns.add(test::ntfsb::resident(0x80, test::ntfsb::Buf(16, 0)));
  test::ntfsb::Record pastTheEnd;
  pastTheEnd.add(test::ntfsb::nonResident(0x80, test::ntfsb::encodeRuns({{1, 900000}})));
  const Case cases[] = {
      {"no signature", test::ntfsb::Buf(1024, 0x5A)},
      {"a data attribute without runs", noRuns.finish()},
      {"runs past the device's end", pastTheEnd.finish()},
  };
  for (const Case& c : cases) {
    NtfsParts n(4096, 8192);
    n.putBitmap(std::vector<uint8_t>(512, 0xFF));
    n.putRecord(6, c.record6);
    Recorded r;
    n.use(r.p);
    ops::CheckBackupIntegrity(r.p);
    EXPECT_EQ(r.p.ops.IntegrityFailures, 1) << c.what;
  }
  // The same disk with a good record 6 passes.
  NtfsParts n(4096, 8192);
  n.putBitmap(std::vector<uint8_t>(512, 0xFF));
  Recorded r;
  n.use(r.p);
  ops::CheckBackupIntegrity(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  // The table, record 6, the bitmap's sector, the 4096 clusters of one sector each.
  EXPECT_EQ(r.p.ops.CheckBytes, 1024 + 1024 + 512 + 4096u * 512);
}

}  // namespace
}  // namespace vexa
