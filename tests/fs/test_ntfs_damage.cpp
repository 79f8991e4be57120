// Damaged NTFS disks: a real disk (fdisk, mkntfs, the populate helper) with a few bytes
// patched, read as start-up and the inspector read it (the disk fuzz target's walk). Each case
// bounds the work the damage may cause by counting device reads, and checks what the readers
// make of it: a size no volume has leaves the folders empty, a sector outside the disk or
// before the partition fails its read, the walks stop at the device's end, and the bitmap is
// never larger than the device holds. A folder's attribute list in clusters that is damaged
// names nothing and costs no more reads than the folder itself.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "disk/layout.h"
#include "disk/sector_io.h"
#include "fs/ntfs.h"
#include "fs/ntfs_layout.h"
#include "fs/ntfs_record.h"
#include "fs/test_ntfs_builder.h"
#include "fs/test_ntfs_image.h"
#include "fuzz/disk_walk.h"
#include "model/program.h"
#include "support/devices.h"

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
  auto opener = diskwalk::BytesAsDrive0(disk.data(), disk.size());
  auto* o = opener.get();
  w.p->useOpener(std::move(opener));
  diskwalk::Walk(*w.p, 3, &w.seen);
  w.reads = o->log.count;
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

void put64le(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The offset of the first attribute of `type` in a record (fix-ups undone), or 0.
size_t AttributeAt(const uint8_t* r, uint32_t type) {
  size_t at = 0;
  fs::ntfs::WalkAttributes(platform::Bytes(r, 1024), [&](const fs::ntfs::Attribute& a) {
    if (a.type == type && at == 0) at = a.offset;
  });
  return at;
}

// The scattered folder, whose index root and part of whose allocation only its attribute list
// in clusters names, with that list damaged in the ways a disk can damage it.
class NtfsListDamage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = new img::Image(img::make("alist-damage", 64, img::scatteredFolderManifest()));
    if (!image_->ok()) return;
    disk_ = new Buf(ReadWhole(image_->disk));
    part_ = img::partition(*image_);
    intact_ = new Walked(WalkBytes(*disk_));
    const std::string big = "C:\\BIG\\ ";
    for (const std::string& n : intact_->seen.names)
      if (n.rfind(big, 0) == 0) ++intactFolderNames_;
    // Where the folder's record and its extension records lie, through the walk's MFT map.
    Program& p = *intact_->p;
    const fs::NtfsVolume v = fs::UseNtfsPartition(p, part_);
    folder_ = FolderRecord();
    if (folder_ == 0) return;
    auto at = [&](int32_t record) {
      return size_t(part_.StartSector + fs::RecordToSector(p, Side::System, v, record)) * 512;
    };
    folderAt_ = at(folder_);
    const img::AttributeHolders h = img::ntfsinfoHolders(*image_, folder_);
    for (uint32_t type : {0x90u, 0xA0u})
      for (int32_t r : h.records.count(type) ? h.records.at(type) : std::set<int32_t>{})
        if (r != folder_) extensionsAt_.push_back(at(r));
    Buf copy = *disk_;
    EditRecord(copy, folderAt_, 2, [&](uint8_t* r) {
      const size_t list = AttributeAt(r, fs::ntfs::kAttrList);
      if (list == 0) return;
      listAttr_ = Buf(r + list, r + list + size_t(r[list + 4] | r[list + 5] << 8));
      fs::ntfs::Attribute a{list, listAttr_.size(), fs::ntfs::kAttrList};
      std::vector<SectorRun> runs;
      size_t bytes = 0;
      if (!fs::ntfs::NonResidentListRuns(platform::Bytes(r, 1024), a, part_.ClusterSectors, runs,
                                         bytes))
        return;
      listRuns_ = runs;
      listBytes_ = bytes;
      const size_t at = list + size_t(r[list + 32] | r[list + 33] << 8);
      for (const SectorRun& x : fs::ntfs::DecodeRuns(r + at, listAttr_.size() - (at - list), 1))
        listClusters_ += x.Sectors;
    });
    // What the walk sees when the folder's list names nothing: its type changed to one no
    // reader seeks.
    unlisted_ = new Walked(WalkBytes(WithList([](uint8_t* a) { a[0] = 0x00; a[1] = 0x01; })));
  }
  static int32_t FolderRecord() {
    Program q;
    img::readTables(q, *image_);
    fs::LoadSelectedPartition(q);
    const DirModel& d = q.fs.dir;
    for (int32_t i = 0; i < d.PairCount; ++i)
      if (d.Pairs[size_t(i)].Name == "BIG") return d.Entries[size_t(d.Pairs[size_t(i)].SystemEntry)].Start;
    return 0;
  }
  static void TearDownTestSuite() {
    img::remove(*image_);
    delete image_;
    delete disk_;
    delete intact_;
    delete unlisted_;
  }
  void SetUp() override {
    if (!image_->ok()) GTEST_SKIP() << image_->error;
    ASSERT_EQ(part_.RecordSectors, 2u);
    ASSERT_NE(folder_, 0);
    ASSERT_NE(unlisted_, nullptr);
    ASSERT_EQ(listRuns_.size(), 1u) << "the list in one run of clusters";
    ASSERT_FALSE(extensionsAt_.empty());
    ASSERT_EQ(intactFolderNames_, size_t(img::kScatteredFiles));
  }
  // The device byte where the list's sectors begin.
  static size_t listByte() { return size_t(part_.StartSector + listRuns_[0].FirstSector) * 512; }
  // The same disk with the folder's list edited at its attribute (header offsets).
  static Buf WithList(const std::function<void(uint8_t* attr)>& edit) {
    Buf d = *disk_;
    EditRecord(d, folderAt_, 2, [&](uint8_t* r) { edit(r + AttributeAt(r, fs::ntfs::kAttrList)); });
    return d;
  }
  // The list's run list replaced by one run of `clusters` at `first`.
  static Buf WithListRun(int64_t clusters, int64_t first) {
    return WithList([&](uint8_t* a) {
      const size_t runs = size_t(a[32] | a[33] << 8);
      const size_t room = size_t(a[4] | a[5] << 8) - runs;
      const Buf list = test::ntfsb::encodeRuns({{clusters, first}});
      ASSERT_LE(list.size(), room);
      std::memset(a + runs, 0, room);
      std::memcpy(a + runs, list.data(), list.size());
    });
  }

  static img::Image* image_;
  static Buf* disk_;
  static Partition part_;
  static Walked* intact_;
  static Walked* unlisted_;
  static size_t intactFolderNames_;
  static int32_t folder_;
  static size_t folderAt_;
  static std::vector<size_t> extensionsAt_;
  static Buf listAttr_;
  static std::vector<SectorRun> listRuns_;
  static size_t listBytes_;
  static int64_t listClusters_;  // in the list's run list, not only those its size needs
};

img::Image* NtfsListDamage::image_ = nullptr;
Buf* NtfsListDamage::disk_ = nullptr;
Partition NtfsListDamage::part_;
Walked* NtfsListDamage::intact_ = nullptr;
Walked* NtfsListDamage::unlisted_ = nullptr;
size_t NtfsListDamage::intactFolderNames_ = 0;
int32_t NtfsListDamage::folder_ = 0;
size_t NtfsListDamage::folderAt_ = 0;
std::vector<size_t> NtfsListDamage::extensionsAt_;
Buf NtfsListDamage::listAttr_;
std::vector<SectorRun> NtfsListDamage::listRuns_;
size_t NtfsListDamage::listBytes_ = 0;
int64_t NtfsListDamage::listClusters_ = 0;

// Damage that leaves the list unreadable: the folder shows what its own record names and no
// more, and the walk reads no more than the intact folder costs.
TEST_F(NtfsListDamage, AListThatCannotBeReadNamesNothing) {
  const Walked& unlisted = *unlisted_;
  // The folder's own record holds only the first part of its index allocation.
  ASSERT_LT(unlisted.seen.names.size(), intact_->seen.names.size());
  const int64_t spc = part_.ClusterSectors;
  const int64_t partitionClusters = int64_t(part_.SectorCount) / spc;
  const int64_t listClusters = listClusters_;
  ASSERT_GT(listClusters, 0);
  ASSERT_LT(uint64_t(listClusters * spc) * 512, fs::ntfs::kMaxListBytes);
  // The list's clusters copied behind the partition's end, on a longer device: there they lie
  // on the device but outside the partition.
  Buf behind = *disk_;
  const size_t behindAt = size_t(part_.StartSector + (partitionClusters + 8) * spc) * 512;
  behind.resize(behindAt + size_t(listClusters * spc) * 512 + 4096, 0);
  std::memcpy(behind.data() + behindAt, disk_->data() + listByte(),
              size_t(listRuns_[0].Sectors) * 512);
  EditRecord(behind, folderAt_, 2, [&](uint8_t* r) {
    uint8_t* a = r + AttributeAt(r, fs::ntfs::kAttrList);
    const size_t runs = size_t(a[32] | a[33] << 8);
    const Buf list = test::ntfsb::encodeRuns({{listClusters, partitionClusters + 8}});
    ASSERT_LE(list.size(), size_t(a[4] | a[5] << 8) - runs);
    std::memcpy(a + runs, list.data(), list.size());
  });
  struct Case {
    const char* what;
    Buf disk;
  };
  const Case cases[] = {
      {"the run far past the device's end", WithListRun(1, 0x7FFFFFF)},
      {"the run before the partition", WithListRun(1, -64)},
      {"the run behind the partition, on the device", behind},
      {"a run of no clusters", WithListRun(0, listRuns_[0].FirstSector / spc)},
      {"a size of 2^40 bytes", WithList([](uint8_t* a) { put64le(a + 48, uint64_t(1) << 40); })},
      // Runs long enough for it: the size alone is the damage.
      {"a size just above 256 KiB", WithList([&](uint8_t* a) {
         const size_t runs = size_t(a[32] | a[33] << 8);
         const int64_t clusters = (256 * 1024 / 512 + 1 + spc - 1) / spc;
         const Buf list =
             test::ntfsb::encodeRuns({{clusters, int64_t(listRuns_[0].FirstSector) / spc}});
         ASSERT_LE(list.size(), size_t(a[4] | a[5] << 8) - runs);
         std::memcpy(a + runs, list.data(), list.size());
         put64le(a + 48, 256 * 1024 + 1);
       })},
      {"a size of 0", WithList([](uint8_t* a) { std::memset(a + 48, 0, 8); })},
      {"a size its runs do not hold", WithList([&](uint8_t* a) {
         put64le(a + 48, uint64_t(listClusters * spc) * 512 + 1);
       })},
      {"the run list inside the header", WithList([](uint8_t* a) { a[32] = 40; a[33] = 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked w = WalkBytes(c.disk);
    EXPECT_EQ(w.seen.names, unlisted.seen.names);
    EXPECT_LE(w.reads, unlisted.reads + 16);
  }
  // Reads of the list's sectors that fail.
  {
    SCOPED_TRACE("the list's sectors cannot be read");
    Walked w;
    // The bytes as a drive whose reads of the list's sectors fail, as a device's bad sectors do.
    auto opener = std::make_unique<test::FactoryOpener>();
    test::FactoryOpener* o = opener.get();
    o->drives.push_back(test::Failing(
        test::Borrowed(disk_->data(), disk_->size()),
        test::BadBytes(listByte(), listByte() + size_t(listRuns_[0].Sectors) * 512), &o->log));
    w.p->useOpener(std::move(opener));
    diskwalk::Walk(*w.p, 3, &w.seen);
    EXPECT_GT(o->log.failed, 0u);
    EXPECT_EQ(w.seen.names, unlisted.seen.names);
    EXPECT_LE(o->log.count, unlisted.reads + 16);
  }
}

// Lists that name their own record, or records whose own lists name them back: each record
// is read once, and the walk ends with what the entries that remain name.
TEST_F(NtfsListDamage, ListsNamingThemselvesOrEachOtherEnd) {
  {
    SCOPED_TRACE("every entry names the folder itself");
    Buf d = *disk_;
    const size_t at = listByte();
    for (size_t e = 0; e + 24 <= listBytes_;) {
      const size_t len = size_t(d[at + e + 4] | d[at + e + 5] << 8);
      ASSERT_GE(len, 24u);
      put32(d, at + e + 16, uint32_t(folder_));
      e += len;
    }
    const Walked w = WalkBytes(d);
    EXPECT_EQ(w.seen.names, unlisted_->seen.names);
    EXPECT_LE(w.reads, unlisted_->reads + 16);
  }
  {
    // The extension records that hold the index root and allocation get the folder's list too:
    // each names the others and itself back.
    SCOPED_TRACE("the extension records carry the folder's list");
    Buf d = *disk_;
    for (size_t at : extensionsAt_) {
      EditRecord(d, at, 2, [&](uint8_t* r) {
        size_t end = 0;
        fs::ntfs::WalkAttributes(platform::Bytes(r, 1024), [&](const fs::ntfs::Attribute& a) {
          end = a.offset + a.length;
        });
        ASSERT_NE(end, 0u);
        ASSERT_LE(end + listAttr_.size() + 8, 1024u - 8);
        std::memcpy(r + end, listAttr_.data(), listAttr_.size());
        std::memset(r + end + listAttr_.size(), 0xFF, 4);
      });
    }
    const Walked w = WalkBytes(d);
    EXPECT_EQ(w.seen.names, intact_->seen.names);
    // Each extension record loads the list once more on each side, in the chain that reads it.
    EXPECT_LE(w.reads, intact_->reads + 2 * extensionsAt_.size() * listRuns_.size() + 16);
  }
}

}  // namespace
}  // namespace vexa
