// The drive map, read-only devices, the Win32-shaped handle calls and seek positions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/disk_state.h"
#include "model/program.h"
#include "disk/sector_io.h"
#include "platform/device.h"
#include "support/fixtures.h"

namespace vp = vexa::platform;

namespace {

using vexa::test::ScopedEnv;

// A temporary image file the test writes itself; removed at the end of the test.
class TempImage {
 public:
  // mkstemp replaces the X's inside path_ itself, so path_ then holds the real file name.
  // ftruncate sets the length without writing any data, which lets a test ask for several GiB on a
  // file system that keeps holes. ok_ stays false when either step fails, so a test checks ok()
  // before it uses the image.
  explicit TempImage(uint64_t size) {
    const char* dir = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both lead to /tmp.
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/vexa-device-XXXXXX";
    int fd = mkstemp(path_.data());
    if (fd < 0) return;
    ok_ = ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
  }
  ~TempImage() { ::unlink(path_.c_str()); }
  // Puts bytes at a position (the test's own file, never a device).
  bool put(uint64_t pos, const std::vector<uint8_t>& bytes) {
    // Without O_CREAT this fails on a file that is gone instead of making a new, shorter one.
    int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A short write counts as a failure too, so a test does not go on with half of its bytes in
    // place.
    bool done = ::pwrite(fd, bytes.data(), bytes.size(), off_t(pos)) == ssize_t(bytes.size());
    ::close(fd);
    return done;
  }
  const std::string& path() const { return path_; }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

// Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15 and so on. Two different seeds
// differ at every index, so a comparison tells which of two patterns a read returned.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

// The constant is 64 bits wide, so products such as 7 * kGiB do not overflow an int.
constexpr uint64_t kGiB = 1ull << 30;

}  // namespace

// ---- Names -------------------------------------------------------------------------------

TEST(DriveNames, ParseAndBuild) {
  // A drive of -1 means "not a physical drive" and a letter of 0 means "not a volume". Each name
  // goes through both parsers, so a name of one kind must also be refused by the other. Rows with
  // a missing number, trailing characters or no "\\.\" prefix fail in both, and the letter d comes
  // back as D.
  struct Case {
    const char* name;
    int drive;
    char letter;
  } cases[] = {
      {"\\\\.\\PhysicalDrive0", 0, 0}, {"\\\\.\\PhysicalDrive12", 12, 0},
      {"\\\\.\\PhysicalDrive", -1, 0}, {"\\\\.\\PhysicalDrive1x", -1, 0},
      {"PhysicalDrive1", -1, 0},       {"\\\\.\\C:", -1, 'C'},
      {"\\\\.\\d:", -1, 'D'},          {"\\\\.\\CC:", -1, 0},
      {"C:", -1, 0},                   {"\\\\.\\1:", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vp::physicalDriveNumber(c.name), c.drive) << c.name;
    EXPECT_EQ(vp::volumeLetter(c.name), c.letter) << c.name;
  }
  EXPECT_EQ(vp::physicalDriveName(3), "\\\\.\\PhysicalDrive3");
  EXPECT_EQ(vp::volumeName('E'), "\\\\.\\E:");
}

// ---- The drive map -----------------------------------------------------------------------

TEST(DriveMap, SettingsGiveDrivesGapsAndLetters) {
  // The place in the colon-separated list is the drive number. The empty member between the two
  // colons keeps number 2 for itself, so c.img is drive 3 and not drive 2.
  ScopedEnv d("VEXATOUR_DRIVES", "/img/a.img:/dev/sdb::/img/c.img");
  // Of the five members two are kept: "bad" has no equals sign, "1" is no letter and "E=" has no
  // path. The letter's case does not matter, in the setting or in the name looked up.
  ScopedEnv v("VEXATOUR_VOLUMES", "c=/img/c1.img,D=/dev/sdb5,bad,1=/x,E=");
  vp::DriveMap map = vp::DriveMap::fromEnvironment();
  EXPECT_THAT(map.drives(), ::testing::ElementsAre("/img/a.img", "/dev/sdb", "", "/img/c.img"));
  EXPECT_EQ(map.volumes().size(), 2u);
  EXPECT_EQ(map.pathFor("\\\\.\\PhysicalDrive0"), "/img/a.img");
  EXPECT_EQ(map.pathFor("\\\\.\\PhysicalDrive1"), "/dev/sdb");
  EXPECT_EQ(map.pathFor("\\\\.\\PhysicalDrive2"), "");  // the gap
  EXPECT_EQ(map.pathFor("\\\\.\\PhysicalDrive3"), "/img/c.img");
  EXPECT_EQ(map.pathFor("\\\\.\\PhysicalDrive4"), "");
  EXPECT_EQ(map.pathFor("\\\\.\\C:"), "/img/c1.img");
  EXPECT_EQ(map.pathFor("\\\\.\\d:"), "/dev/sdb5");
  EXPECT_EQ(map.pathFor("\\\\.\\E:"), "");
  EXPECT_EQ(map.pathFor("\\\\.\\F:"), "");
}

TEST(DriveMap, WithoutTheSettingTheMachineDisksAreUsed) {
  // Null takes the variable away, which is not the same as an empty value: an empty setting gives
  // no drives at all, as AnEmptyDriveSettingIsNamedAsTheReason shows.
  ScopedEnv d("VEXATOUR_DRIVES", nullptr);
  EXPECT_EQ(vp::DriveMap::fromEnvironment().drives(), vp::DriveMap::defaultDrives());
}

// This runs against the disks of the machine at hand, so it checks rules and not names. With no
// disks the loop has nothing to check and the test passes.
TEST(DriveMap, DefaultDrivesAreWholeDisksInAStableOrder) {
  const std::vector<std::string> a = vp::DriveMap::defaultDrives();
  EXPECT_EQ(a, vp::DriveMap::defaultDrives());
  for (size_t i = 0; i < a.size(); ++i) {
    // rfind with position 0 can match at the very start alone, so it serves as a "starts with"
    // test here and below.
    ASSERT_EQ(a[i].rfind("/dev/", 0), 0u) << a[i];
    const std::string name = a[i].substr(5);
    struct stat st {};
    // A whole disk has its own entry in /sys/block; a partition has a "partition" file.
    EXPECT_EQ(stat(("/sys/block/" + name).c_str(), &st), 0) << name;
    EXPECT_NE(stat(("/sys/class/block/" + name + "/partition").c_str(), &st), 0) << name;
    // Loop devices, RAM disks, device-mapper volumes and optical drives also have entries in
    // /sys/block, so the check above does not keep them out.
    for (const char* skipped : {"loop", "ram", "zram", "dm-", "sr"})
      EXPECT_NE(name.rfind(skipped, 0), 0u) << name;
    if (i > 0) {
      const std::string prev = a[i - 1].substr(5);
      // Shorter names come first and equal lengths go by the alphabet, which puts sdz before sdaa;
      // a plain string comparison would turn these two round. The order is strict, so a disk
      // listed twice fails as well.
      EXPECT_TRUE(prev.size() < name.size() || (prev.size() == name.size() && prev < name))
          << prev << " before " << name;
    }
  }
}

TEST(DriveMap, GapsAndMissingFilesDoNotOpen) {
  TempImage img(4096);
  ASSERT_TRUE(img.ok());
  // Drive 0 is a real file, drive 1 a gap, drive 2 a path that does not exist, and drive 3 lies
  // beyond the list. Volume C shares drive 0's file.
  vp::DriveMap map({img.path(), "", "/nonexistent/vexa/disk.img"}, {{'C', img.path()}});
  std::string why;
  EXPECT_NE(map.open("\\\\.\\PhysicalDrive0", &why), nullptr);
  // Cleared before the next open, so that the text checked afterwards comes from that open.
  why.clear();
  EXPECT_EQ(map.open("\\\\.\\PhysicalDrive1", &why), nullptr);
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_EQ(map.open("\\\\.\\PhysicalDrive2", &why), nullptr);
  EXPECT_THAT(why, ::testing::HasSubstr("/nonexistent/vexa/disk.img"));
  EXPECT_EQ(map.open("\\\\.\\PhysicalDrive3", &why), nullptr);
  EXPECT_NE(map.open("\\\\.\\c:", &why), nullptr);
  EXPECT_EQ(map.open("\\\\.\\D:", &why), nullptr);
}

// A failed open gives the path and the reason to its caller and says nothing itself: the
// programs say it once, before they read (disk/device_check.h).
TEST(DriveMap, AFailedOpenGivesItsReasonAndSaysNothing) {
  vp::DriveMap map({"/nonexistent/vexa/disk0.img"}, {});
  ::testing::internal::CaptureStderr();
  std::string why;
  EXPECT_EQ(map.open("\\\\.\\PhysicalDrive0", &why), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The map puts the path in front of the system's error text; FileDevice::open on its own gives
  // the error text without the path.
  EXPECT_EQ(why, "/nonexistent/vexa/disk0.img: No such file or directory");
  EXPECT_THAT(vp::DriveMap().noDriveReason(), ::testing::HasSubstr("VEXATOUR_DRIVES"));
}

TEST(DriveMap, AnEmptyDriveSettingIsNamedAsTheReason) {
  // The variable is set just while the map is built. The reason is asked for after the scope has
  // ended, so the map has to remember that its empty list came from the setting.
  vp::DriveMap map = [] {
    ScopedEnv d("VEXATOUR_DRIVES", "");
    return vp::DriveMap::fromEnvironment();
  }();
  EXPECT_TRUE(map.drives().empty());
  EXPECT_THAT(map.noDriveReason(), ::testing::HasSubstr("VEXATOUR_DRIVES names no file"));
  // The text for a machine without disks would send the user looking in the wrong place.
  EXPECT_THAT(map.noDriveReason(), ::testing::Not(::testing::HasSubstr("block device")));
}

// The backup side of drive n: "\\.\BackupDrive<n>" leads where the backup setting has a
// member for drive n, and nowhere otherwise (the backup side then reads the drive itself).
TEST(DriveMap, TheBackupSettingNamesEachDrivesBackupSide) {
  EXPECT_EQ(vp::backupDriveName(2), "\\\\.\\BackupDrive2");
  EXPECT_EQ(vp::backupDriveNumber("\\\\.\\BackupDrive2"), 2);
  EXPECT_EQ(vp::backupDriveNumber("\\\\.\\BackupDrive"), -1);
  EXPECT_EQ(vp::backupDriveNumber("\\\\.\\PhysicalDrive2"), -1);
  EXPECT_EQ(vp::physicalDriveNumber("\\\\.\\BackupDrive2"), -1);
  TempImage img(4096);
  ASSERT_TRUE(img.ok());
  {
    ScopedEnv d("VEXATOUR_DRIVES", "/img/a.img:/img/b.img:/img/c.img");
    // The leading colon makes member 0 empty, the image is member 1, and drive 2 has no member. An
    // empty member and a missing one both count as not mapped.
    ScopedEnv b("VEXATOUR_BACKUP_DRIVES", (":" + img.path()).c_str());
    vp::DriveMap map = vp::DriveMap::fromEnvironment();
    EXPECT_THAT(map.backups(), ::testing::ElementsAre("", img.path()));
    EXPECT_FALSE(map.mapped(vp::backupDriveName(0)));  // the empty member: drive 0 itself
    EXPECT_TRUE(map.mapped(vp::backupDriveName(1)));
    EXPECT_FALSE(map.mapped(vp::backupDriveName(2)));  // no member
    EXPECT_EQ(map.pathFor(vp::backupDriveName(1)), img.path());
    EXPECT_EQ(map.pathFor(vp::physicalDriveName(1)), "/img/b.img");
    // The map itself does not fall back to the drive for an unmapped backup name. That choice
    // belongs to disk::OpenBackupSide, which the tests below cover.
    EXPECT_EQ(map.open(vp::backupDriveName(0), nullptr), nullptr);
    EXPECT_NE(map.open(vp::backupDriveName(1), nullptr), nullptr);
  }
  // The inner scope has put its variables back by now; this takes the backup setting away for the
  // map built next.
  ScopedEnv b("VEXATOUR_BACKUP_DRIVES", nullptr);
  vp::DriveMap unset = vp::DriveMap::fromEnvironment();
  EXPECT_TRUE(unset.backups().empty());
  EXPECT_FALSE(unset.mapped(vp::backupDriveName(0)));
}

// A backup image that is named but cannot be opened reads nothing: that side is never
// quietly replaced by the drive itself.
TEST(DriveMap, ABackupImageThatCannotBeOpened) {
  TempImage img(4096);
  ASSERT_TRUE(img.ok());
  vp::DriveMap map({img.path()}, {}, {"/nonexistent/vexa/yesterday.img"});
  std::string why;
  EXPECT_EQ(map.open(vp::backupDriveName(0), &why), nullptr);
  EXPECT_THAT(why, ::testing::HasSubstr("/nonexistent/vexa/yesterday.img"));
  vexa::Program p;
  // The program gets a copy of the map, so the one built above is still the test's own.
  p.useOpener(std::make_unique<vp::DriveMap>(map));
  // The system side of the same drive opens first. A usable handle is therefore at hand when the
  // backup side fails, and the -1 below shows that it is not borrowed.
  ASSERT_NE(vexa::disk::OpenPhysicalDrive(p, 0), -1);
  EXPECT_EQ(vexa::disk::OpenBackupSide(p, 0), -1);
  EXPECT_EQ(p.disk.BackupHandle(), -1);
  vexa::disk::CloseDrive(p);
  EXPECT_EQ(p.io.openHandles(), 0u);
}

// With an image of its own the backup side has a handle of its own, which closing the drive
// closes too; without one it shares the system side's; with no system side open it opens
// the drive for itself.
TEST(OpenBackupSide, OwnSharedOrAlone) {
  TempImage sys(4096), bak(4096);
  ASSERT_TRUE(sys.ok() && bak.ok());
  // The seeds mark the images: bytes of seed 1 came from the system image, those of seed 9 from
  // the backup image.
  ASSERT_TRUE(sys.put(0, pattern(512, 1)) && bak.put(0, pattern(512, 9)));
  for (bool ownImage : {true, false}) {
    vexa::Program p;
    p.useOpener(std::make_unique<vp::DriveMap>(
        std::vector<std::string>{sys.path()}, std::map<char, std::string>{},
        ownImage ? std::vector<std::string>{bak.path()} : std::vector<std::string>{}));
    const int32_t h = vexa::disk::OpenPhysicalDrive(p, 0);
    ASSERT_NE(h, -1);
    const int32_t b = vexa::disk::OpenBackupSide(p, 0);
    // The handles are equal exactly when there is no image of its own, and the count of open
    // handles then stays at 1 instead of 2.
    EXPECT_EQ(b == h, !ownImage);
    EXPECT_EQ(p.io.openHandles(), ownImage ? 2u : 1u);
    // The buffer is sized to one sector and zeroed, so a match below has to come from the read.
    p.disk.BackupBuffer().assign(512, 0);
    vexa::disk::ReadSectors(p, vexa::Side::Backup, 0, 1);
    EXPECT_EQ(p.disk.BackupBuffer(), pattern(512, ownImage ? 9 : 1));
    // Closing the system side must reset the backup handle in both rounds. A shared one would
    // otherwise still name a closed handle, and one of its own would stay open.
    vexa::disk::CloseDrive(p, vexa::Side::System);
    EXPECT_EQ(p.disk.BackupHandle(), -1);
    EXPECT_EQ(p.io.openHandles(), 0u);

    // The backup side alone, as the integrity check reads it.
    ASSERT_NE(vexa::disk::OpenBackupSide(p, 0), -1);
    EXPECT_EQ(p.disk.SystemHandle(), -1);
    vexa::disk::ReadSectors(p, vexa::Side::Backup, 0, 1);
    EXPECT_EQ(p.disk.BackupBuffer(), pattern(512, ownImage ? 9 : 1));
    vexa::disk::CloseDrive(p, vexa::Side::Backup);
    EXPECT_EQ(p.io.openHandles(), 0u);
  }
}

// ---- Devices -----------------------------------------------------------------------------

TEST(FileDevice, OpensReadOnlyAndCannotWrite) {
  TempImage img(1024);
  ASSERT_TRUE(img.ok());
  ASSERT_TRUE(img.put(0, pattern(1024, 3)));
  std::string why;
  auto dev = vp::FileDevice::open(img.path(), &why);
  ASSERT_NE(dev, nullptr) << why;
  // The flags are read from the descriptor itself, so this checks what the kernel granted.
  const int flags = fcntl(dev->fd(), F_GETFL);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(fcntl(dev->fd(), F_GETFD) & FD_CLOEXEC, 0);
  const uint8_t junk[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  // errno is zeroed so that an EBADF left by an earlier call cannot satisfy the check. The kernel
  // gives EBADF for a write on a descriptor not open for writing.
  errno = 0;
  EXPECT_EQ(::pwrite(dev->fd(), junk, sizeof junk, 0), -1);
  EXPECT_EQ(errno, EBADF);
  std::vector<uint8_t> back(1024);
  ASSERT_TRUE(dev->readAt(0, back.data(), back.size()));
  EXPECT_EQ(back, pattern(1024, 3));
}

TEST(FileDevice, MissingPathGivesTheReason) {
  std::string why;
  EXPECT_EQ(vp::FileDevice::open("/nonexistent/vexa/x.img", &why), nullptr);
  EXPECT_EQ(why, std::strerror(ENOENT));
  // Opening a folder for reading succeeds on Linux, so the refusal takes a check of the file's
  // type beyond the open itself.
  EXPECT_EQ(vp::FileDevice::open("/tmp", &why), nullptr);  // a folder is not a disk
  EXPECT_FALSE(why.empty());
}

TEST(FileDevice, ReadsPastTheEndFailAndLeaveTheBuffer) {
  TempImage img(1024);
  ASSERT_TRUE(img.ok());
  ASSERT_TRUE(img.put(0, pattern(1024, 11)));
  auto dev = vp::FileDevice::open(img.path(), nullptr);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->size(), 1024u);
  // A read is accepted when it ends at or before byte 1024: 924 + 100 is exactly 1024 and passes,
  // 925 + 100 is 1025 and fails, and an empty read at the end passes. In the last row the sum
  // wraps round to 89, so a plain test of pos + n against the size would let it through.
  struct Case {
    uint64_t pos;
    size_t n;
    bool ok;
  } cases[] = {
      {0, 1024, true},   {924, 100, true},    {1024, 0, true},
      {925, 100, false}, {1024, 1, false},    {4096, 16, false},
      {0, 1025, false},  {~uint64_t(0) - 10, 100, false},  // would wrap around
  };
  for (const Case& c : cases) {
    // The buffer is larger than the longest in-range or near-range request, 1025 bytes, and its
    // filler shows whether a refused read touched it.
    std::vector<uint8_t> buf(1100, 0xAB);
    EXPECT_EQ(dev->readAt(c.pos, buf.data(), c.n), c.ok) << c.pos << "+" << c.n;
    if (c.ok) {
      const std::vector<uint8_t> all = pattern(1024, 11);
      EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + long(c.n), all.begin() + long(c.pos)));
    } else {
      EXPECT_EQ(buf, std::vector<uint8_t>(1100, 0xAB)) << c.pos << "+" << c.n;
    }
  }
}

// A read the device refuses part way (here: the file became shorter after it was opened)
// leaves zeros, never some bytes read and some stale.
TEST(FileDevice, ARefusedReadLeavesZeros) {
  TempImage img(4096);
  ASSERT_TRUE(img.ok());
  ASSERT_TRUE(img.put(0, pattern(4096, 3)));
  auto dev = vp::FileDevice::open(img.path(), nullptr);
  ASSERT_NE(dev, nullptr);
  // The device took its size, 4096, when it was opened, so both reads pass the range check and
  // fail in the read itself. At 512 the file still gives 512 of the 1024 bytes; at 2048 it gives
  // none. In both cases the whole buffer must end as zeros, unlike a read refused by range, which
  // leaves it alone.
  ASSERT_EQ(::truncate(img.path().c_str(), 1024), 0);
  for (uint64_t pos : {uint64_t(512), uint64_t(2048)}) {
    std::vector<uint8_t> buf(1024, 0xAB);
    EXPECT_FALSE(dev->readAt(pos, buf.data(), 1024)) << pos;
    EXPECT_EQ(buf, std::vector<uint8_t>(1024, 0)) << pos;
  }
  // Bytes 512 to 1023 are still there, so the same device goes on reading after its failures.
  std::vector<uint8_t> buf(512, 0xAB);
  EXPECT_TRUE(dev->readAt(512, buf.data(), 512));
  const auto all = pattern(4096, 3);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), all.begin() + 512));
  // The handle layer answers the device's size.
  vp::DriveMap map({img.path()}, {});
  vp::Win32Io io(&map);
  const int32_t h = io.CreateFileA("\\\\.\\PhysicalDrive0");
  uint64_t bytes = 0;
  // An unknown handle gives 0, the failure value; success is nonzero, as with a Win32 BOOL.
  EXPECT_EQ(io.GetLengthInfo(h + 100, &bytes), 0);
  ASSERT_NE(io.GetLengthInfo(h, &bytes), 0);
  EXPECT_EQ(bytes, 1024u);
  io.CloseHandle(h);
}

TEST(FileDevice, FilesHaveTheStandInGeometry) {
  // One cylinder is 255 * 63 * 512 = 8,225,280 bytes. The extra 1000 bytes do not fill a fourth,
  // so the count is rounded down to 3.
  const uint64_t cylinder = 255ull * 63 * 512;
  TempImage img(cylinder * 3 + 1000);
  ASSERT_TRUE(img.ok());
  auto dev = vp::FileDevice::open(img.path(), nullptr);
  ASSERT_NE(dev, nullptr);
  const vp::Geometry g = dev->geometry();
  EXPECT_EQ(g.cylinders, 3);
  EXPECT_EQ(g.tracksPerCylinder, 255u);
  EXPECT_EQ(g.sectorsPerTrack, 63u);
  EXPECT_EQ(g.bytesPerSector, 0u);  // a file has no sector of its own: its tables say
  EXPECT_EQ(g.mediaType, vp::kMediaFixed);
}

// A block device gives its own logical sector, as the kernel knows it.
TEST(FileDevice, BlockDevicesGiveTheirLogicalSector) {
  TempImage img(uint64_t(4) << 20);
  ASSERT_TRUE(img.ok());
  for (unsigned bytes : {512u, 4096u}) {
    // Setting up a loop device depends on the machine and the user's rights, so the test is
    // skipped with the reason when there is none.
    vexa::test::LoopDevice loop(img.path(), bytes);
    if (loop.path().empty()) GTEST_SKIP() << loop.why();
    auto dev = vp::FileDevice::open(loop.path(), nullptr);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->geometry().bytesPerSector, bytes);
    // The size is in bytes and does not change with the sector size.
    EXPECT_EQ(dev->size(), uint64_t(4) << 20);
  }
}

// ---- Seek positions ----------------------------------------------------------------------

TEST(SectorToOffset, SplitsTheBytePosition) {
  // The sector times 512 is a 64-bit position, split into its upper and lower 32 bits, both
  // signed. Sector 8388609 gives 4,294,967,808, which is 4 GiB + 512, so high is 1 and low is 512.
  // Sector 2^54 would give 2^63, too large for a signed position. A double steps by 2 just below
  // 2^54, which makes 2^54 - 2 the last sector that can be tested.
  struct Case {
    double sector;
    int32_t high, low;
  } cases[] = {
      {0, 0, 0},
      {1, 0, 512},
      {4194303, 0, 2147483136},
      {4194304, 0, INT32_MIN},  // 2 GiB: the low half reads as negative
      {8388607, 0, -512},
      {8388608, 1, 0},
      {8388609, 1, 512},
      {12582912, 1, INT32_MIN},
      // The last sector below 2^63 bytes, and those without a position (-1, -1).
      {double((uint64_t(1) << 54) - 2), INT32_MAX, -1024},
      {double(uint64_t(1) << 54), -1, -1},
      {double(uint64_t(1) << 57), -1, -1},
      {-1, -1, -1},
      {-0.5, -1, -1},
      {std::nan(""), -1, -1},
      {HUGE_VAL, -1, -1},
  };
  for (const Case& c : cases) {
    vexa::DiskState d;
    d.SeekSector = c.sector;
    vexa::disk::SectorToOffset(d);
    EXPECT_EQ(d.SeekHigh, c.high) << c.sector;
    EXPECT_EQ(d.SeekLow, c.low) << c.sector;
  }
}

TEST(Win32Io, ReadsBeyondFourGiBOnASparseImage) {
  TempImage img(7 * kGiB);
  if (!img.ok()) GTEST_SKIP() << "no room for a sparse 7 GiB file in the temp folder";
  // Three seeds, so that a read from the wrong position shows up as the wrong bytes.
  const std::vector<uint8_t> a = pattern(512, 1), b = pattern(512, 99), c = pattern(512, 42);
  ASSERT_TRUE(img.put(4 * kGiB + 512, a));  // sector 8388609
  // For 6 GiB high is 1 and low is INT32_MIN. If the low half were added as a negative number, the
  // position would be 4 GiB - 2 GiB = 2 GiB, where the third pattern lies, so that mistake would
  // read c instead of b.
  ASSERT_TRUE(img.put(6 * kGiB, b));        // sector 12582912
  ASSERT_TRUE(img.put(2 * kGiB, c));        // sector 4194304
  vp::DriveMap map({img.path()}, {});
  vp::Win32Io io(&map);
  const int32_t h = io.CreateFileA("\\\\.\\PhysicalDrive0");
  ASSERT_GT(h, 0);
  struct Case {
    double sector;
    const std::vector<uint8_t>* bytes;
  } cases[] = {{8388609, &a}, {12582912, &b}, {4194304, &c}};
  for (const Case& k : cases) {
    vexa::DiskState d;
    d.SeekSector = k.sector;
    vexa::disk::SectorToOffset(d);
    // SetFilePointer takes the upper half through a pointer, so it gets a copy and not the disk
    // state's own field.
    int32_t high = d.SeekHigh;
    ASSERT_NE(io.SetFilePointer(h, d.SeekLow, &high), 0);
    std::vector<uint8_t> buf(512);
    uint32_t got = 0;
    ASSERT_NE(io.ReadFile(h, buf.data(), 512, &got), 0) << k.sector;
    EXPECT_EQ(got, 512u);
    EXPECT_EQ(buf, *k.bytes) << k.sector;
  }
  EXPECT_NE(io.CloseHandle(h), 0);
}

// ---- Handles -----------------------------------------------------------------------------

TEST(Win32Io, HandlesOpenReadAndClose) {
  TempImage img(2048);
  ASSERT_TRUE(img.ok());
  ASSERT_TRUE(img.put(0, pattern(2048, 5)));
  const std::vector<uint8_t> all = pattern(2048, 5);
  vp::DriveMap map({img.path()}, {});

  vp::Win32Io none;
  EXPECT_EQ(none.CreateFileA("\\\\.\\PhysicalDrive0"), -1);  // no drive map

  vp::Win32Io io(&map);
  EXPECT_EQ(io.CreateFileA("\\\\.\\PhysicalDrive1"), -1);
  EXPECT_EQ(io.CreateFileA("\\\\.\\C:"), -1);
  // A failed open must not leave an entry behind in the handle table.
  EXPECT_EQ(io.openHandles(), 0u);

  const int32_t h = io.CreateFileA("\\\\.\\PhysicalDrive0");
  // A second open of the same drive gives a handle with a position of its own: h2 below still
  // starts at byte 0 after h has read twice.
  const int32_t h2 = io.CreateFileA("\\\\.\\PhysicalDrive0");
  ASSERT_GT(h, 0);
  ASSERT_GT(h2, 0);
  EXPECT_NE(h, h2);
  EXPECT_EQ(io.openHandles(), 2u);

  // Each read moves the handle's own position on.
  std::vector<uint8_t> buf(512);
  uint32_t got = 0;
  ASSERT_NE(io.ReadFile(h, buf.data(), 512, &got), 0);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), all.begin()));
  ASSERT_NE(io.ReadFile(h, buf.data(), 512, &got), 0);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), all.begin() + 512));
  ASSERT_NE(io.ReadFile(h2, buf.data(), 512, &got), 0);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), all.begin()));

  // A read past the end fails, reports no bytes, keeps the buffer and the position.
  int32_t high = 0;
  ASSERT_NE(io.SetFilePointer(h, 1536, &high), 0);
  std::vector<uint8_t> big(1024, 0xCD);
  // A value no read here would give, so the 0 below must have been written by the failed call.
  got = 77;
  EXPECT_EQ(io.ReadFile(h, big.data(), 1024, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(big, std::vector<uint8_t>(1024, 0xCD));
  // The failed read asked for bytes up to 2560 of 2048. This one ends exactly at 2048, so it can
  // succeed only if the position is still 1536.
  ASSERT_NE(io.ReadFile(h, buf.data(), 512, &got), 0);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), all.begin() + 1536));

  // A high half of -1 with a low half of 0 means 4 GiB before the start, and a negative position
  // is refused.
  high = -1;
  EXPECT_EQ(io.SetFilePointer(h, 0, &high), 0);

  uint8_t geo[24];
  ASSERT_NE(io.GetDriveGeometry(h, geo), 0);
  // Puts four bytes together with the lowest first. Each is widened to unsigned before its shift,
  // since a top byte of 0x80 or more would not fit a signed int. The 24 bytes follow the Win32
  // DISK_GEOMETRY: cylinders in eight bytes, then media type, tracks per cylinder, sectors per
  // track and bytes per sector in four each.
  auto u32 = [&](int off) {
    return uint32_t(geo[off]) | uint32_t(geo[off + 1]) << 8 | uint32_t(geo[off + 2]) << 16 |
           uint32_t(geo[off + 3]) << 24;
  };
  EXPECT_EQ(u32(0) | uint64_t(u32(4)) << 32, 0u);  // 2048 bytes: no whole cylinder
  EXPECT_EQ(u32(8), uint32_t(vp::kMediaFixed));
  EXPECT_EQ(u32(12), 255u);
  EXPECT_EQ(u32(16), 63u);
  EXPECT_EQ(u32(20), 0u);  // a file's sector is its tables' to say
  EXPECT_EQ(io.GetMediaType(h), vp::kMediaFixed);

  EXPECT_NE(io.CloseHandle(h), 0);
  // A closed handle is refused by each call that follows, a second close included, while h2 on the
  // same drive stays open.
  EXPECT_EQ(io.CloseHandle(h), 0);
  EXPECT_EQ(io.ReadFile(h, buf.data(), 512, &got), 0);
  EXPECT_EQ(io.GetDriveGeometry(h, geo), 0);
  EXPECT_EQ(io.GetMediaType(h), 0);
  EXPECT_EQ(io.openHandles(), 1u);
  EXPECT_NE(io.CloseHandle(h2), 0);
  EXPECT_EQ(io.openHandles(), 0u);
}

TEST(Win32Io, GeometryCylindersFromTheSize) {
  const uint64_t cylinder = 255ull * 63 * 512;
  // 520 is 0x208 and needs two bytes, 8 and then 2, so the check below also covers the byte order.
  // The 512 bytes over do not make another cylinder.
  TempImage img(cylinder * 520 + 512);
  ASSERT_TRUE(img.ok());
  vp::DriveMap map({img.path()}, {});
  vp::Win32Io io(&map);
  const int32_t h = io.CreateFileA("\\\\.\\PhysicalDrive0");
  ASSERT_GT(h, 0);
  uint8_t geo[24];
  ASSERT_NE(io.GetDriveGeometry(h, geo), 0);
  EXPECT_EQ(geo[0] | geo[1] << 8, 520);
  EXPECT_EQ(geo[2] | geo[3] | geo[4] | geo[5] | geo[6] | geo[7], 0);
  io.CloseHandle(h);
}

// A sparse image: a large read over its hole gives zeros (without the system's copy), and a
// read that reaches data, from a hole or inside one, gives the data where it is, as any read.
TEST(FileDevice, ReadsOverHolesGiveZerosAndTheDataAroundThem) {
  TempImage img(4 * kGiB);
  ASSERT_TRUE(img.ok());
  // The 8192 bytes of data lie in the middle of the file, with a hole before and behind them.
  const uint64_t dataAt = 2 * kGiB + 4096;
  ASSERT_TRUE(img.put(dataAt, pattern(8192, 3)));
  std::string why;
  auto dev = vexa::platform::FileDevice::open(img.path(), &why);
  ASSERT_TRUE(dev) << why;
  // The second read starts 512 KiB before the data, so the data begins at index 524,288 of the
  // buffer. The third starts 100 bytes into it and gets 8092 data bytes, then zeros.
  struct Case {
    const char* what;
    uint64_t pos;
    size_t n;
  } cases[] = {
      {"a large read in the hole", kGiB, 1 << 20},
      {"a large read from the hole into the data", dataAt - (1 << 19), 1 << 20},
      {"a large read from the data into the hole behind it", dataAt + 100, 1 << 17},
      {"a small read of the data", dataAt + 10, 512},
      {"a large read to the end, after the data", 4 * kGiB - (1 << 20), 1 << 20},
  };
  const std::vector<uint8_t> data = pattern(8192, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filler is not zero, so the zeros of a hole have to be written by the read and cannot be
    // left over from the buffer.
    std::vector<uint8_t> buf(c.n, 0xEE);
    ASSERT_TRUE(dev->readAt(c.pos, buf.data(), c.n));
    for (size_t i = 0; i < c.n; ++i) {
      const uint64_t at = c.pos + i;
      const uint8_t want = at >= dataAt && at < dataAt + data.size() ? data[at - dataAt] : 0;
      ASSERT_EQ(buf[i], want) << at;
    }
  }
  // Only 4096 bytes remain at that position and 131,072 are asked for. The range check holds over
  // a hole too: zeros are not supplied for bytes beyond the end.
  std::vector<uint8_t> past(1 << 17);
  EXPECT_FALSE(dev->readAt(4 * kGiB - 4096, past.data(), past.size()));  // past the end
}
