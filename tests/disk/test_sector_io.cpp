// Sector reads on the two sides: where the bytes land, what LastResult and BytesRead say, and
// what a failed or ill-sized read leaves in the buffer; opening and closing shared handles.
#include <gtest/gtest.h>

#include <cmath>

#include "disk/sector_io.h"
#include "disk_images.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::images;
using namespace test;  // the test devices

constexpr uint64_t kGiB = uint64_t(1) << 30;

// A 16 GiB device in memory whose sector s starts with the byte s % 251 + 1 and the sector
// number, so that each read shows which sector it came from.
MemDevice Numbered(std::initializer_list<uint64_t> sectors) {
  MemDevice dev(16 * kGiB, Geo(2088, 255, 63));
  for (uint64_t s : sectors) {
    auto& v = dev.sector(s);
    for (size_t i = 0; i < 512; ++i) v[i] = uint8_t(s % 251 + 1 + i);
    Put32(v, 4, uint32_t(s));
  }
  return dev;
}

std::unique_ptr<Program> On(const MemDevice& dev) {
  auto p = std::make_unique<Program>();
  auto* t = new FactoryOpener;
  t->drives.push_back(Mem(dev));
  p->useOpener(std::unique_ptr<platform::DeviceOpener>(t));
  return p;
}

TEST(ReadSectors, BytesLandAtTheOffsetOfTheSidesBuffer) {
  const uint64_t far = 8388609;  // 4 GiB + 512: SeekHigh 1, SeekLow 512
  MemDevice dev = Numbered({0, 1, 5, 6, far});
  auto p = On(dev);
  ASSERT_GT(disk::OpenPhysicalDrive(*p, 0, Side::System), 0);
  ASSERT_GT(disk::OpenPhysicalDrive(*p, 0, Side::Backup), 0);
  EXPECT_NE(p->disk.SystemHandle(), p->disk.BackupHandle());
  const std::vector<uint8_t> before(2048, 0xEE);

  struct Case {
    const char* what;
    Side side;
    double sector;
    int32_t count;
    size_t offset;
    int32_t result;
    uint32_t bytesRead;
    std::vector<uint64_t> landed;  // sectors expected at offset, offset + 512, ...
  } cases[] = {
      {"one sector at the start", Side::System, 5, 1, 0, 1, 512, {5}},
      {"two sectors behind one already placed", Side::Backup, 5, 2, 512, 1, 1024, {5, 6}},
      {"beyond 4 GiB", Side::System, double(far), 1, 1024, 1, 512, {far}},
      {"the whole buffer", Side::Backup, 0, 4, 0, 1, 2048, {0, 1, 2, 3}},
      {"past the end of the device", Side::System, double(16 * kGiB / 512), 1, 0, 0, 0, {}},
      {"more than the buffer holds", Side::Backup, 0, 5, 0, 0, 0, {}},
      {"an offset that leaves no room", Side::System, 0, 1, 1664, 0, 0, {}},
      {"an offset past the buffer", Side::Backup, 0, 0, 4096, 0, 0, {}},
      {"a negative count", Side::System, 0, -1, 0, 0, 0, {}},
      {"no sector at all", Side::System, 5, 0, 0, 1, 0, {}},
      // Sectors without a byte position: the seek fails and the read must not land where the
      // last read left the handle.
      {"a sector before the disk", Side::System, -1, 1, 0, 0, 0, {}},
      {"a sector at 2^54: the position passes 2^63", Side::Backup, double(uint64_t(1) << 54), 1,
       0, 0, 0, {}},
      {"not a number", Side::System, std::nan(""), 1, 0, 0, 0, {}},
      {"infinity", Side::System, HUGE_VAL, 1, 0, 0, 0, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    p->disk.SystemBuffer() = before;
    p->disk.BackupBuffer() = before;
    p->disk.LastResult = -7;
    disk::ReadSectors(*p, k.side, k.sector, k.count, k.offset);
    EXPECT_EQ(p->disk.LastResult, k.result);
    EXPECT_EQ(p->disk.BytesRead, k.bytesRead);
    const auto& mine = k.side == Side::System ? p->disk.SystemBuffer() : p->disk.BackupBuffer();
    const auto& other = k.side == Side::System ? p->disk.BackupBuffer() : p->disk.SystemBuffer();
    EXPECT_EQ(other, before) << "the other side's buffer was written";
    std::vector<uint8_t> want = before;
    for (size_t i = 0; i < k.landed.size(); ++i) {
      const std::vector<uint8_t>* held = dev.held(k.landed[i]);
      std::vector<uint8_t> s = held ? *held : std::vector<uint8_t>(512);
      std::copy(s.begin(), s.end(), want.begin() + long(k.offset + 512 * i));
    }
    EXPECT_EQ(mine, want);
  }
  disk::CloseDrive(*p, Side::System);
  disk::CloseDrive(*p, Side::Backup);
  EXPECT_EQ(p->io.openHandles(), 0u);
}

// Partition-relative reads: a sector before the partition is damage, even where the device
// has a sector there; the device's size is what the walks stop at.
TEST(ReadSectors, BeforeThePartitionFailsAndTheDeviceKnowsItsEnd) {
  MemDevice dev = Numbered({62, 63, 64});
  auto p = On(dev);
  EXPECT_EQ(disk::DeviceSectors(*p, Side::System), 0);  // not open
  ASSERT_GT(disk::OpenPhysicalDrive(*p, 0, Side::System), 0);
  EXPECT_EQ(disk::DeviceSectors(*p, Side::System), double(16 * kGiB / 512));
  EXPECT_EQ(disk::DeviceSectors(*p, Side::Backup), 0);
  auto& buf = p->disk.SystemBuffer();
  buf.assign(512, 0xEE);
  disk::ReadPartitionSectors(*p, Side::System, 63, 1, 1);
  EXPECT_EQ(p->disk.LastResult, 1);
  EXPECT_EQ(buf, dev.sector(64));
  buf.assign(512, 0xEE);
  disk::ReadPartitionSectors(*p, Side::System, 63, -1, 1);
  EXPECT_EQ(p->disk.LastResult, 0);
  EXPECT_EQ(p->disk.BytesRead, 0u);
  EXPECT_EQ(buf, std::vector<uint8_t>(512, 0xEE));
  disk::CloseDrive(*p);
}

TEST(ReadSectors, ADriveThatDidNotOpenReadsNothing) {
  auto p = On(Numbered({0}));
  EXPECT_EQ(disk::OpenPhysicalDrive(*p, 1), -1);
  EXPECT_EQ(p->disk.SystemHandle(), -1);
  p->disk.SystemBuffer().assign(512, 0xEE);
  p->disk.LastResult = 1;
  disk::ReadSectors(*p, Side::System, 0, 1);
  EXPECT_EQ(p->disk.LastResult, 0);
  EXPECT_EQ(p->disk.SystemBuffer(), std::vector<uint8_t>(512, 0xEE));
  disk::CloseDrive(*p);  // nothing to close
  EXPECT_EQ(p->disk.SystemHandle(), -1);
  EXPECT_EQ(p->io.openHandles(), 0u);
}

// The backup side may read through the system side's handle; closing either closes it once
// and leaves neither side holding it.
TEST(CloseDrive, ASharedHandleIsClosedForBothSides) {
  for (Side closer : {Side::System, Side::Backup}) {
    auto p = On(Numbered({0}));
    int32_t h = disk::OpenPhysicalDrive(*p, 0);
    ASSERT_GT(h, 0);
    p->disk.BackupHandle() = h;
    disk::CloseDrive(*p, closer);
    EXPECT_EQ(p->disk.SystemHandle(), -1);
    EXPECT_EQ(p->disk.BackupHandle(), -1);
    EXPECT_EQ(p->io.openHandles(), 0u);
  }
  // Separate handles: closing one side leaves the other open.
  auto p = On(Numbered({0}));
  disk::OpenPhysicalDrive(*p, 0, Side::System);
  int32_t b = disk::OpenPhysicalDrive(*p, 0, Side::Backup);
  disk::CloseDrive(*p, Side::System);
  EXPECT_EQ(p->disk.BackupHandle(), b);
  EXPECT_EQ(p->io.openHandles(), 1u);
  disk::CloseDrive(*p, Side::Backup);
  EXPECT_EQ(p->io.openHandles(), 0u);
}

}  // namespace
}  // namespace vexa
