// The operations over damaged partitions: bounded work, no read outside a buffer (the
// sanitizer run checks that), every handle closed, and the integrity check reports what it
// could not read.
#include <gtest/gtest.h>

#include "fuzz/disk_walk.h"
#include "ops/backup.h"
#include "ops/integrity.h"
#include "ops/op_images.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using namespace test::ops_img;
namespace ntfsb = test::ntfsb;

struct Outcome {
  ops::BackupCounts counts;
  int16_t failures = 0;
  uint64_t deviceReads = 0;
};

// The backup's counting and the integrity check over the partition of `n`, its disk held in
// memory (cut to `deviceBytes` when given).
Outcome RunOperations(NtfsParts& n, size_t deviceBytes = 0) {
  test::Recorded r;
  const size_t size = deviceBytes ? std::min(deviceBytes, n.disk.bytes.size()) : n.disk.bytes.size();
  auto opener = diskwalk::BytesAsDrive0(n.disk.bytes.data(), size);
  auto* counted = opener.get();
  r.p.useOpener(std::move(opener));
  r.p.disk.VolumeList = {n.part, Partition{}};
  r.p.disk.PartitionCount = 1;
  r.p.Backups.assign(2, PartitionBackupState{});
  r.p.State.IntegrityFrequency = 4;
  Outcome o;
  o.counts = ops::CountBackup(r.p, 0);
  ops::CheckBackupIntegrity(r.p, 0);
  o.failures = r.p.ops.IntegrityFailures;
  o.deviceReads = counted->log.count;
  EXPECT_EQ(r.p.io.openHandles(), 0u);
  return o;
}

NtfsParts Healthy() {
  NtfsParts n(4096, 8192);
  n.putBitmap(std::vector<uint8_t>(512, 0x0F));
  n.putBadClusters(RunList({GapRun(4096)}));
  return n;
}

TEST(DamagedBadClusterFile, AttributeListsThatNameThemselvesOrLoop) {
  NtfsParts n = Healthy();
  // Record 8 names itself and 20; 20 names 21, 21 names 20 and 8 again; each holds a piece of
  // the stream.
  ntfsb::Record r8;
  r8.add(ntfsb::attributeList({{0x80, 8}, {0x80, 20}}));
  n.putRecord(8, r8.finish());
  ntfsb::Record r20;
  r20.add(ntfsb::attributeList({{0x80, 21}, {0x80, 20}}));
  r20.add(ntfsb::nonResident(0x80, RunList({GapRun(10), BadRun(2, 10), GapRun(4084)}), ntfsb::u16("$Bad")));
  n.putRecord(20, r20.finish());
  ntfsb::Record r21;
  r21.add(ntfsb::attributeList({{0x80, 20}, {0x80, 8}}));
  r21.add(ntfsb::nonResident(0x80, RunList({GapRun(33), BadRun(1, 33), GapRun(4062)}), ntfsb::u16("$Bad")));
  n.putRecord(21, r21.finish());
  const Outcome o = RunOperations(n);
  // Each record's runs once: clusters 10, 11 and 33 are bad, on both sides.
  EXPECT_EQ(o.counts.BadClusterRuns, 2);
  EXPECT_EQ(o.counts.UsedClusters, 512 * 4 - 3);
  EXPECT_EQ(o.failures, 0);
  // The data takes a read for each byte's four clusters; the records a few more.
  EXPECT_LT(o.deviceReads, 512u + 50);
}

// A damaged MFT map lays records 16 to 19 and 20 to 23 on the same sectors, and record 8's list
// names both 16 and 20 for its stream: the piece there is parsed once, its run counted once.
TEST(DamagedBadClusterFile, TwoListedRecordsOnTheSameSectors) {
  NtfsParts n = Healthy();
  ntfsb::Record r0;
  r0.add(ntfsb::nonResident(0x80, ntfsb::encodeRuns({{32, int64_t(NtfsParts::kMft)}, {8, 1000}, {8, 1000}})));
  n.putRecord(0, r0.finish());
  ntfsb::Record r8;
  r8.add(ntfsb::attributeList({{0x80, 16}, {0x80, 20}}));
  n.putRecord(8, r8.finish());
  ntfsb::Record piece;
  piece.add(ntfsb::nonResident(0x80, RunList({GapRun(10), BadRun(2, 10), GapRun(4084)}), ntfsb::u16("$Bad")));
  n.disk.put(NtfsParts::kStart + 1000, piece.finish());
  const Outcome o = RunOperations(n);
  EXPECT_EQ(o.counts.BadClusterRuns, 1);
  EXPECT_EQ(o.counts.UsedClusters, 512 * 4 - 2);
  EXPECT_EQ(o.failures, 0);
}

TEST(DamagedBadClusterFile, RunsPastTheClusterCountAndRunsOfNone) {
  NtfsParts n = Healthy();
  n.putBadClusters(RunList({GapRun(4000), BadRun(0xFFFFFF, 4000), GapRun(0), BadRun(0, 1)}));
  const Outcome o = RunOperations(n);
  EXPECT_EQ(o.counts.BadClusterRuns, 2);
  // Clusters 4000 on are bad; the bitmap holds clusters 0 to 3 of each byte only.
  EXPECT_EQ(o.counts.UsedClusters, 500 * 4);
  EXPECT_EQ(o.failures, 0);
}

// Records 6 and 8 with the signature and nothing sound behind it.
TEST(DamagedRecords, SixAndEightDamaged) {
  for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x41)}) {
    NtfsParts n = Healthy();
    ntfsb::Buf junk(1024, fill);
    junk[0] = 'F', junk[1] = 'I', junk[2] = 'L', junk[3] = 'E';
    n.putRecord(6, junk);
    n.putRecord(8, junk);
    const Outcome o = RunOperations(n);
    EXPECT_EQ(o.counts.UsedClusters, 0) << int(fill);
    EXPECT_EQ(o.counts.BadClusterRuns, 0) << int(fill);
    EXPECT_EQ(o.failures, 1) << int(fill);  // the bitmap cannot be read
    EXPECT_LT(o.deviceReads, 100u);
  }
}

// The device ends inside the partition: the copy counts what the bitmap it could read holds,
// the check fails at the first cluster past the end.
TEST(DamagedRecords, APartitionCutShort) {
  NtfsParts n = Healthy();
  const Outcome whole = RunOperations(n);
  EXPECT_EQ(whole.failures, 0);
  const Outcome cut = RunOperations(n, size_t(NtfsParts::kStart + 3000) * 512);
  EXPECT_EQ(cut.counts.UsedClusters, 0);  // the bitmap lies past the end
  EXPECT_EQ(cut.failures, 1);
  EXPECT_LT(cut.deviceReads, whole.deviceReads + 50);
}

// A partition record whose counts no disk has: millions of tracks and clusters. The verify
// does its work per cell, and the walks stop at what was read.
TEST(DamagedRecords, CountsNoDiskHas) {
  NtfsParts n = Healthy();
  n.part.Cylinders = 2000000000;
  n.part.Heads = 255;
  n.part.ClusterCount = 0xFFFFFFF0u;
  const Outcome o = RunOperations(n);
  EXPECT_EQ(o.counts.VerifyUnits, INT32_MAX);
  EXPECT_LE(o.counts.VerifyBlockCount, 31 * 77);
  // The copy counts what the bitmap read holds; the check cannot read a bitmap of that many
  // clusters, and fails.
  EXPECT_EQ(o.counts.UsedClusters, 512 * 4);
  EXPECT_EQ(o.failures, 1);
}

}  // namespace
}  // namespace vexa
