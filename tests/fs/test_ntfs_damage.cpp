// Damaged NTFS disks: a real disk (fdisk, mkntfs, the populate helper) with a few bytes
// patched, read as start-up and the inspector read it (the disk fuzz target's walk). Each case
// bounds the work the damage may cause by counting device reads, and checks what the readers
// make of it: a size no volume has leaves the folders empty, a sector outside the disk or
// before the partition fails its read, the walks stop at the device's end, and the bitmap is
// never larger than the device holds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "disk/layout.h"
#include "disk/sector_io.h"
#include "fs/ntfs_layout.h"
#include "fs/ntfs_record.h"
#include "fs/test_ntfs_builder.h"
#include "fs/test_ntfs_image.h"
#include "fuzz/disk_walk.h"
#include "model/program.h"

namespace vexa {
namespace {

namespace img = test::ntfsimg;
using test::ntfsb::Buf;
using test::ntfsb::put32;
using test::ntfsb::put64;

Buf ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Buf(std::istreambuf_iterator<char>(in), {});
}

// Edits the file record at byte `at` of `disk` with its fix-ups undone, then redoes them.
void EditRecord(Buf& disk, size_t at, int sectors, const std::function<void(uint8_t*)>& edit) {
  uint8_t* r = disk.data() + at;
  const size_t usa = size_t(r[4] | r[5] << 8);
  for (int k = 0; k < sectors; ++k) {
    r[512 * k + 510] = r[usa + 2 + 2 * size_t(k)];
    r[512 * k + 511] = r[usa + 3 + 2 * size_t(k)];
  }
  edit(r);
  for (int k = 0; k < sectors; ++k) {
    r[usa + 2 + 2 * size_t(k)] = r[512 * k + 510];
    r[usa + 3 + 2 * size_t(k)] = r[512 * k + 511];
    r[512 * k + 510] = r[usa];
    r[512 * k + 511] = r[usa + 1];
  }
}

// The run list of the first attribute of `type` in a record: its offset and its room.
std::pair<size_t, size_t> RunList(const uint8_t* r, uint32_t type) {
  size_t at = size_t(r[20] | r[21] << 8);
  while (at + 16 < 1024) {
    uint32_t t;
    std::memcpy(&t, r + at, 4);
    const size_t len = size_t(r[at + 4] | r[at + 5] << 8);
    if (t == 0xFFFFFFFF || len == 0) break;
    if (t == type && r[at + 8] != 0) {
      const size_t runs = at + size_t(r[at + 32] | r[at + 33] << 8);
      return {runs, at + len - runs};
    }
    at += len;
  }
  return {0, 0};
}

// Replaces that run list with `runs` (clusters, first cluster).
void PutRuns(Buf& disk, size_t recordAt, uint32_t type,
             const std::vector<std::pair<int64_t, int64_t>>& runs) {
  EditRecord(disk, recordAt, 2, [&](uint8_t* r) {
    const auto [at, room] = RunList(r, type);
    ASSERT_NE(at, 0u) << "no run list of type " << type;
    const Buf list = test::ntfsb::encodeRuns(runs);
    ASSERT_LE(list.size(), room);
    std::memset(r + at, 0, room);
    std::memcpy(r + at, list.data(), list.size());
  });
}

struct Walked {
  uint64_t reads = 0;
  std::unique_ptr<Program> p = std::make_unique<Program>();
  diskwalk::Seen seen;
};

Walked WalkBytes(const Buf& disk) {
  Walked w;
  auto opener = std::make_unique<diskwalk::BytesOpener>(disk.data(), disk.size());
  auto* o = opener.get();
  w.p->useOpener(std::move(opener));
  diskwalk::Walk(*w.p, 3, &w.seen);
  w.reads = o->reads;
  return w;
}

class NtfsDamage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string m = "D\t/folder\t946683000\n";
    for (int i = 0; i < 60; ++i)
      m += "F\t/root file " + std::to_string(i) + ".txt\t" + std::to_string(i) + "\t946683000\n";
    for (int i = 0; i < 60; ++i)
      m += "F\t/folder/inner " + std::to_string(i) + ".txt\t1\t946683000\n";
    image_ = new img::Image(img::make("damage", 20, m));
    if (image_->ok()) {
      disk_ = new Buf(ReadWhole(image_->disk));
      part_ = img::partition(*image_);
    }
  }
  static void TearDownTestSuite() {
    img::remove(*image_);
    delete image_;
    delete disk_;
  }
  void SetUp() override {
    if (!image_->ok()) GTEST_SKIP() << image_->error;
    ASSERT_EQ(part_.FsType, kFsNtfs);
  }
  static size_t bootAt() { return size_t(part_.StartSector) * 512; }
  static size_t recordAt(int record) {
    return size_t(part_.StartSector + part_.MftSector + record * part_.RecordSectors) * 512;
  }
  // The device's sectors over the index-buffer size: the most buffers a walk may read.
  static uint64_t mostBuffers() { return disk_->size() / 512 / part_.IndexBufferSectors; }

  static img::Image* image_;
  static Buf* disk_;
  static Partition part_;
};

img::Image* NtfsDamage::image_ = nullptr;
Buf* NtfsDamage::disk_ = nullptr;
Partition NtfsDamage::part_;

TEST_F(NtfsDamage, TheIntactDiskIsReadWhole) {
  const Walked w = WalkBytes(*disk_);
  ASSERT_EQ(w.p->disk.PartitionCount, 1);
  // The root (61 names), the folder (60), nothing deeper.
  ASSERT_EQ(w.seen.loads, 2);
  EXPECT_EQ(w.seen.names.size(), 121u);
  EXPECT_GT(w.p->partition(0).UsedClusters, 0u);
}

// Sizes no volume can have: nothing is read for the folders and nothing is sized for them.
TEST_F(NtfsDamage, RecordOrIndexBufferSizesNoVolumeHasLeaveTheFoldersEmpty) {
  struct Case {
    const char* what;
    size_t at;  // in the boot sector
    uint32_t value;
  } cases[] = {
      {"index buffers FF FF FF 0F", disk::ntfs_boot::kIndexClusters, 0x0FFFFFFF},
      {"index buffers 00 00 04 00", disk::ntfs_boot::kIndexClusters, 0x00040000},
      {"index buffers of 2^17 bytes", disk::ntfs_boot::kIndexClusters, 0xEF},
      {"records of 2^20 bytes", disk::ntfs_boot::kRecordClusters, 0xEC},
      {"records of 100 clusters", disk::ntfs_boot::kRecordClusters, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Buf d = *disk_;
    put32(d, bootAt() + c.at, c.value);
    const Walked w = WalkBytes(d);
    ASSERT_EQ(w.p->disk.PartitionCount, 1);
    const Partition& part = w.p->partition(0);
    EXPECT_TRUE(part.RecordSectors == 0 || part.IndexBufferSectors == 0);
    EXPECT_EQ(w.seen.loads, 1);
    EXPECT_TRUE(w.seen.names.empty());
    for (const auto& side : w.p->disk.side) EXPECT_LE(side.Buffer.size(), 64u * 1024);
  }
}

// An MFT cluster of 2^54 or more has no byte position; a run before the partition is damage.
// Neither read may land on another sector.
TEST_F(NtfsDamage, SectorsOutsideTheDiskOrBeforeThePartitionFailTheirReads) {
  {
    SCOPED_TRACE("MFT at cluster 2^54");
    Buf d = *disk_;
    put64(d, bootAt() + disk::ntfs_boot::kMftCluster, uint64_t(1) << 54);
    const Walked w = WalkBytes(d);
    EXPECT_TRUE(w.seen.names.empty());
    EXPECT_EQ(w.p->disk.VolumeBitmapSectors, 0);
    EXPECT_LT(w.reads, 100u);
  }
  {
    SCOPED_TRACE("the root's index before the partition, longer than the disk");
    Buf d = *disk_;
    PutRuns(d, recordAt(fs::ntfs::record::kRoot), fs::ntfs::kAttrIndexAllocation,
            {{0x0FFFFFFF, -64}});
    const Walked w = WalkBytes(d);
    // The root's index root holds no names of its own on a root this big: none are read
    // from the sectors at the start of the disk, and the walk ends at the run.
    EXPECT_EQ(w.seen.names.size(), 0u);
    EXPECT_LT(w.reads, 100u);
  }
}

// A boot sector that claims 2^32 - 1 sectors, and a root index run far longer than the disk:
// the walk reads no more buffers than the device holds, and stops where the device ends.
TEST_F(NtfsDamage, WalksStopAtTheDevicesEnd) {
  Buf d = *disk_;
  put64(d, bootAt() + disk::ntfs_boot::kTotalSectors, 0xFFFFFFFFu);
  // Plain variables, not a structured binding: clang 14 does not let lambdas capture those.
  const std::pair<size_t, size_t> runList = [&] {
    std::pair<size_t, size_t> r;
    Buf copy = d;
    EditRecord(copy, recordAt(fs::ntfs::record::kRoot), 2,
               [&](uint8_t* rec) { r = RunList(rec, fs::ntfs::kAttrIndexAllocation); });
    return r;
  }();
  const size_t at = runList.first, room = runList.second;
  ASSERT_NE(at, 0u);
  // The root's own first cluster, then on for 2^28 clusters.
  const SectorRun first = [&] {
    Buf copy = d;
    SectorRun f;
    EditRecord(copy, recordAt(fs::ntfs::record::kRoot), 2, [&](uint8_t* rec) {
      const auto runs = fs::ntfs::DecodeRuns(rec + at, room, 1);
      ASSERT_FALSE(runs.empty());
      f = runs[0];
    });
    return f;
  }();
  PutRuns(d, recordAt(fs::ntfs::record::kRoot), fs::ntfs::kAttrIndexAllocation,
          {{0x0FFFFFFF, first.FirstSector}});
  const Walked w = WalkBytes(d);
  EXPECT_EQ(w.p->partition(0).SectorCount, 0xFFFFFFFFu);
  // Every name of the root is still there (its buffers lie at the run's start).
  EXPECT_GE(w.seen.names.size(), 61u);
  EXPECT_LT(w.reads, 4 * mostBuffers() + 1000);
}

// The volume bitmap of a partition that claims 2^32 - 1 sectors, with a bitmap run of 2^28
// clusters: the bitmap holds only runs that lie whole on the device, and VolumeBitmapSectors
// says how long it is.
TEST_F(NtfsDamage, TheBitmapIsNeverLargerThanTheDeviceHolds) {
  Buf d = *disk_;
  put64(d, bootAt() + disk::ntfs_boot::kTotalSectors, 0xFFFFFFFFu);
  PutRuns(d, recordAt(fs::ntfs::record::kVolumeBitmap), fs::ntfs::kAttrData,
          {{0x0FFFFFFF, 100}});
  const Walked w = WalkBytes(d);
  const DiskState& s = w.p->disk;
  EXPECT_EQ(s.VolumeBitmap.size(), size_t(s.VolumeBitmapSectors) * 512);
  EXPECT_LE(s.VolumeBitmap.size(), d.size());
  int64_t sum = 0;
  for (const SectorRun& r : s.BitmapRuns) {
    EXPECT_GT(r.Sectors, 0);
    EXPECT_LE(uint64_t(r.FirstSector + r.Sectors + w.p->partition(0).StartSector) * 512,
              d.size());
    sum += r.Sectors;
  }
  EXPECT_EQ(sum, s.VolumeBitmapSectors);
  EXPECT_EQ(s.BitmapRunCount, int32_t(s.BitmapRuns.size()));
  // The same run kept within the disk is read, cut to the claimed clusters' bitmap.
  Buf e = *disk_;
  PutRuns(e, recordAt(fs::ntfs::record::kVolumeBitmap), fs::ntfs::kAttrData, {{0x0FFFFFFF, 100}});
  const Walked v = WalkBytes(e);
  const int64_t spc = part_.ClusterSectors;
  const int64_t need = ((int64_t(part_.ClusterCount) + 4095) / 4096 + spc - 1) / spc * spc;
  EXPECT_EQ(v.p->disk.VolumeBitmapSectors, need);
  ASSERT_EQ(v.p->disk.BitmapRunCount, 1);
  EXPECT_EQ(v.p->disk.BitmapRuns[0].Sectors, need);
  EXPECT_EQ(v.p->disk.VolumeBitmap.size(), size_t(need) * 512);
}

}  // namespace
}  // namespace vexa
