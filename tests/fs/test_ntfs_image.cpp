// The NTFS reader on volumes formatted by mkntfs and filled by the populate helper, compared
// with what ntfs-3g's ntfsls and The Sleuth Kit's fls list for the same folders.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "fs/bitmap.h"
#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/ntfs.h"
#include "fs/ntfs_record.h"
#include "fs/test_ntfs_builder.h"
#include "fs/test_ntfs_image.h"
#include "model/program.h"
#include "platform/unicode.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

namespace img = test::ntfsimg;

// The low byte of each unit of a listing tool's UTF-8 name.
std::string lowBytes(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    uint32_t cp;
    size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out.push_back(char(cp & 0xFF));
    i += n;
  }
  return out;
}

std::string upperShort(std::string s) {
  for (char& ch : s) {
    unsigned char c = ch;
    if (c >= 97 && c != 126) ch = char(c - 32);
  }
  return s;
}

// A DOS name as the model keeps it: the low byte of each unit, upper-cased, each byte the
// character of its code (long names are the tools' UTF-8 as it is).
std::string shortText(const std::string& utf8) { return platform::Latin1Text(upperShort(lowBytes(utf8))); }

struct Row {
  std::string name;  // short name as the model shows it
  std::string longName;
  int32_t record = 0;
  double size = 0;
  std::string date, time;
  bool folder = false;
  bool operator==(const Row& o) const {
    return name == o.name && longName == o.longName && record == o.record && size == o.size &&
           date == o.date && time == o.time && folder == o.folder;
  }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.name << " [" << r.longName << "] #" << r.record << " " << r.size << " '" << r.date
            << "' '" << r.time << "'" << (r.folder ? " dir" : "");
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ntfsls -l -i lines: record, size, "Mon dd HH:MM yyyy", name.
std::map<int32_t, std::vector<std::string>> ntfsls(const img::Image& im, const std::string& path,
                                                   bool dos) {
  std::map<int32_t, std::vector<std::string>> out;
  const std::string cmd = std::string("ntfsls -a -l -i -F ") + (dos ? "-x " : "") + "-p '" + path +
                          "' '" + im.part + "' 2>/dev/null";
  for (const std::string& line : test::lines(test::run(cmd))) {
    std::istringstream in(line);
    int32_t record;
    std::string size, mon, day, hm, year;
    if (!(in >> record >> size >> mon >> day >> hm >> year)) continue;
    std::string name;
    std::getline(in, name);
    name = name.substr(1);
    out[record].push_back(size + " " + mon + " " + day + " " + hm + " " + year + " " + name);
  }
  return out;
}

// The expected rows of a folder from two ntfsls listings: with DOS names and with long ones.
std::vector<Row> expected(const img::Image& im, const std::string& path) {
  std::vector<Row> rows;
  auto shortList = ntfsls(im, path, true);
  auto longList = ntfsls(im, path, false);
  for (auto& [record, lines] : shortList) {
    std::istringstream in(lines.front());
    std::string size, mon, day, hm, year, name;
    in >> size >> mon >> day >> hm >> year;
    std::getline(in, name);
    name = name.substr(1);
    if (name == "./" || name == "../" || name == "." || name == "..") continue;
    Row r;
    r.folder = !name.empty() && name.back() == '/';  // -F marks folders
    if (r.folder) name.pop_back();
    r.name = shortText(name);
    r.record = record;
    r.size = r.folder ? 0 : double(uint32_t(std::stoull(size)));
    int month = 0;
    for (int m = 0; m < 12; ++m)
      if (mon == kMonths[m]) month = m + 1;
    const int y = std::stoi(year);
    r.date = fs::DateText(month, std::stoi(day), y < 2000 ? y - 1900 : y - 2000);
    r.time = fs::TimeText(std::stoi(hm.substr(0, 2)), std::stoi(hm.substr(3, 2)));
    std::string longName = longList[record].front();
    longName = longName.substr(longName.rfind(' ', longName.size()) == std::string::npos ? 0 : 0);
    {
      std::istringstream l(longName);
      std::string a, b, c, d, e;
      l >> a >> b >> c >> d >> e;
      std::getline(l, longName);
      longName = longName.substr(1);
      if (!longName.empty() && longName.back() == '/') longName.pop_back();
    }
    if (longName != name) r.longName = longName;
    rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  return rows;
}

std::vector<Row> model(const Program& p, bool backup) {
  std::vector<Row> rows;
  const DirModel& d = p.fs.dir;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    const bool has = backup ? (pr.PairFlags & 2) : (pr.PairFlags & 1);
    if (!has) continue;
    const DirEntry& e = d.Entries[size_t(backup ? pr.BackupEntry : pr.SystemEntry)];
    if (e.Start < 16) continue;  // metadata a root's index root may hold
    Row r;
    r.name = pr.Name;
    r.longName = backup ? pr.BackupLongName : pr.SystemLongName;
    r.record = e.Start;
    r.size = (e.Attributes & 0x10) ? 0 : e.Size;
    r.date = e.DateText;
    r.time = e.TimeText;
    r.folder = (e.Attributes & 0x10) != 0;
    rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  return rows;
}

// The image's drive through its partition table, and the root of its one partition.
void LoadRootOf(Program& p, const img::Image& im, uint16_t flags = 2) {
  img::readTables(p, im, flags);
  ASSERT_EQ(p.disk.PartitionCount, 1);
  ASSERT_EQ(p.partition(0).FsType, kFsNtfs);
  ASSERT_EQ(p.partition(0).StartSector, 63u);
  fs::LoadSelectedPartition(p);
}


// Opens folder `name` of the model on both sides, as a double-click on its row does.
void OpenFolder(Program& p, const std::string& name) {
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) {
    if (p.fs.dir.Pairs[size_t(i)].Name != name) continue;
    ASSERT_TRUE(fs::PushFolderLevel(p, Side::System, i, 0, 0)) << name;
    fs::LoadFolder(p);
    return;
  }
  FAIL() << "no folder " << name;
}

// Both sides of the model against ntfsls, and every pair on both sides and equal.
void ExpectFolderMatchesNtfsls(const Program& p, const img::Image& im, const std::string& path) {
  const auto want = expected(im, path);
  ASSERT_FALSE(want.empty()) << path;
  EXPECT_EQ(model(p, false), want) << path;
  EXPECT_EQ(model(p, true), want) << path;
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) {
    const EntryPair& pr = p.fs.dir.Pairs[size_t(i)];
    EXPECT_EQ(pr.PairFlags & 3, 3) << pr.Name;
    EXPECT_EQ(pr.PairFlags & 0x10, 0) << pr.Name;
  }
}

std::string manifest() {
  std::ostringstream m;
  const long t1 = 946683000;  // 1999-12-31 23:30 UTC
  const long t2 = 900000000;  // 1998-07-09 16:00 UTC
  m << "D\t/Program Files\t" << t1 << "\n";
  m << "F\t/Program Files/app.exe\t1234\t" << t1 << "\n";
  m << "F\t/readme.txt\t100\t" << t1 << "\n";
  m << "F\t/Mixed Case Name.txt\t5\t" << t2 << "\n";
  m << "F\t/mixeda.txt\t6\t" << t2 << "\n";
  m << "F\t/\xC5\x81odz.txt\t7\t" << t2 << "\n";
  m << "F\t/big.bin\t4294967396\t" << t1 << "\n";
  m << "D\t/small\t" << t1 << "\n";
  m << "F\t/small/a.txt\t1\t" << t1 << "\n";
  m << "D\t/many\t" << t2 << "\n";
  for (int i = 0; i < 300; ++i)
    m << "F\t/many/File number " << i << ".dat\t" << i << "\t" << (t2 + 60 * i) << "\n";
  m << "D\t/split\t" << t1 << "\n";
  m << "F\t/split/A long name.txt\t11\t" << t1 << "\tZLONG~1.TXT\n";
  for (int i = 0; i < 150; ++i) m << "F\t/split/f" << (1000 + i) << ".txt\t" << i << "\t" << t1 << "\n";
  return m.str();
}

class NtfsImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = new img::Image(img::make("tree", 64, manifest()));
  }
  static void TearDownTestSuite() {
    img::remove(*image_);
    delete image_;
  }
  void SetUp() override {
    if (!image_->ok()) GTEST_SKIP() << image_->error;
  }

  void loadRoot(Program& p, uint16_t flags = 2) { LoadRootOf(p, *image_, flags); }
  int32_t startOf(const Program& p, const std::string& name) {
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
      if (p.fs.dir.Pairs[size_t(i)].Name == name)
        return p.fs.dir.Entries[size_t(p.fs.dir.Pairs[size_t(i)].SystemEntry)].Start;
    return 0;
  }
  void open(Program& p, const std::string& name) {
    const int32_t start = startOf(p, name);
    ASSERT_NE(start, 0) << name;
    DirModel& d = p.fs.dir;
    d.PathDepth++;
    PathLevel& l = d.levelAt(d.PathDepth);
    l.Name = name;
    l.SystemStart = l.BackupStart = start;
    d.SystemFolderStart = d.BackupFolderStart = start;
    fs::LoadFolder(p);
  }
  void expectFolder(const Program& p, const std::string& path) {
    const auto want = expected(*image_, path);
    ASSERT_FALSE(want.empty()) << path;
    EXPECT_EQ(model(p, false), want) << path;
    EXPECT_EQ(model(p, true), want) << path;
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) {
      const EntryPair& pr = p.fs.dir.Pairs[size_t(i)];
      EXPECT_EQ(pr.PairFlags & 3, 3) << pr.Name;
      EXPECT_EQ(pr.PairFlags & 0x10, 0) << pr.Name;
      EXPECT_EQ(bool(pr.PairFlags & 4), !pr.SystemLongName.empty()) << pr.Name;
      EXPECT_EQ(bool(pr.PairFlags & 8), !pr.BackupLongName.empty()) << pr.Name;
    }
  }

  static img::Image* image_;
};

img::Image* NtfsImage::image_ = nullptr;

TEST_F(NtfsImage, RootMatchesNtfsls) {
  Program p;
  loadRoot(p);
  expectFolder(p, "/");
  // The cases the listing shows in its own way, spelled out.
  auto rows = model(p, false);
  auto find = [&](const std::string& n) {
    for (auto& r : rows)
      if (r.name == n) return r;
    return Row{};
  };
  EXPECT_EQ(find("PROGRA~1").longName, "Program Files");
  EXPECT_TRUE(find("PROGRA~1").folder);
  EXPECT_EQ(find("README.TXT").longName, "");
  EXPECT_EQ(find("MIXEDC~1.TXT").longName, "Mixed Case Name.txt");
  EXPECT_EQ(find("MIXEDA.TXT").longName, "");
  EXPECT_EQ(find("_ODZ~1.TXT").longName, "\u0141odz.txt");
  EXPECT_EQ(find("BIG.BIN").size, 100);
  EXPECT_EQ(find("BIG.BIN").date, "12/31/99");
  EXPECT_EQ(find("BIG.BIN").time, "11:30 pm");
}

TEST_F(NtfsImage, RootRecordsAndLongNamesMatchFls) {
  Program p;
  loadRoot(p);
  // fls lists each file once, by its long (or only) name, with its record number.
  std::map<int32_t, std::string> fls;
  for (const std::string& line :
       test::lines(test::run("fls -u -o 63 '" + image_->disk + "' 2>/dev/null"))) {
    const size_t colon = line.find(':');
    const size_t space = line.find(' ');
    if (colon == std::string::npos || space == std::string::npos) continue;
    const int32_t record = std::stoi(line.substr(space + 1));
    if (record < 16 || line.find("$OrphanFiles") != std::string::npos) continue;
    fls[record] = line.substr(colon + 2);
  }
  ASSERT_FALSE(fls.empty());
  std::map<int32_t, std::string> ours;
  for (const Row& r : model(p, false)) ours[r.record] = r.longName.empty() ? r.name : r.longName;
  // fls keeps a Win32-and-DOS name's case; the model upper-cases it.
  for (auto& [record, name] : fls)
    if (ours.count(record) && shortText(name) == ours[record]) name = ours[record];
  EXPECT_EQ(ours, fls);
}

TEST_F(NtfsImage, NestedFoldersMatchNtfsls) {
  const char* const folders[] = {"Program Files", "small", "many", "split"};
  const char* const shortNames[] = {"PROGRA~1", "SMALL", "MANY", "SPLIT"};
  for (int i = 0; i < 4; ++i) {
    Program p;
    loadRoot(p);
    open(p, shortNames[i]);
    expectFolder(p, std::string("/") + folders[i]);
    EXPECT_EQ(p.fs.dir.PathText, std::string("C:\\") + shortNames[i] + "\\");
  }
}

TEST_F(NtfsImage, FolderWithManyEntriesUsesSeveralIndexBuffers) {
  Program p;
  loadRoot(p);
  open(p, "MANY");
  EXPECT_EQ(p.fs.dir.PairCount, 300);
  // The folder's index allocation spans several buffers (the load shortens the runs it
  // consumed, so the runs are parsed again from the folder's record).
  ASSERT_NE(disk::OpenPhysicalDrive(p, 0), -1);
  const fs::NtfsVolume v = fs::NtfsVolumeOf(p.partition(0));
  fs::ReadRecord(p, Side::System, v, p.fs.dir.SystemFolderStart);
  p.fs.ntfs.IndexRuns[0].clear();
  fs::ParseIndexAllocationRuns(p, Side::System, v, p.fs.dir.SystemFolderStart);
  disk::CloseDrive(p);
  int32_t sectors = 0;
  for (const SectorRun& r : p.fs.ntfs.IndexRuns[0]) sectors += r.Sectors;
  EXPECT_GE(sectors, 3 * int32_t(p.fs.ntfs.IndexBufferSectors));
}

TEST_F(NtfsImage, LongNameFarFromItsShortNameIsJoinedToIt) {
  Program p;
  loadRoot(p);
  open(p, "SPLIT");
  const EntryPair* z = nullptr;
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    if (p.fs.dir.Pairs[size_t(i)].Name == "ZLONG~1.TXT") z = &p.fs.dir.Pairs[size_t(i)];
  ASSERT_TRUE(z);
  EXPECT_EQ(z->SystemLongName, "A long name.txt");
  EXPECT_EQ(z->PairFlags, 1 | 2 | 4 | 8);
  // Every other pair of the folder is a plain 8.3 name.
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) {
    if (&p.fs.dir.Pairs[size_t(i)] != z) {
      EXPECT_EQ(p.fs.dir.Pairs[size_t(i)].PairFlags, 3);
    }
  }
}

TEST_F(NtfsImage, WithoutBackupFlagOnlySystemPairs) {
  Program p;
  loadRoot(p, 0);
  ASSERT_GT(p.fs.dir.PairCount, 0);
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    EXPECT_EQ(p.fs.dir.Pairs[size_t(i)].PairFlags & ~4, 1) << p.fs.dir.Pairs[size_t(i)].Name;
}

// Copies of the image with records edited: the reader must follow what the edit made.
TEST_F(NtfsImage, FolderRecordMovedOutOfTheFirstMftExtent) {
  // The MFT's data is re-described as two runs with a gap between them; the records of the
  // second run are copied to the new place. A folder whose record lies there is still found.
  Program p;
  loadRoot(p);
  const int32_t many = startOf(p, "MANY");
  const Partition part = p.partition(0);
  ASSERT_EQ(p.fs.ntfs.MftMap[0].size(), 1u);
  const MftExtent e = p.fs.ntfs.MftMap[0][0];
  const int32_t spr = int32_t(part.RecordSectors);
  const int32_t spc = part.ClusterSectors;
  // Keep the head in place and move a tail of at most 127 clusters a few clusters on, so that
  // the two-run list fits where the one-run list was.
  const int32_t totalClusters = e.Sectors / spc;
  const int32_t tailClusters = std::min(127, totalClusters - 2);
  const int32_t keepClusters = totalClusters - tailClusters;
  const int32_t keep = keepClusters * spc / spr;  // records left in place
  ASSERT_GT(many, keep);
  std::string copy = image_->dir + "/moved.img";
  test::run("cp --sparse=always '" + image_->disk + "' '" + copy + "'");
  FILE* f = fopen(copy.c_str(), "r+b");
  ASSERT_TRUE(f);
  auto readAt = [&](double sector, size_t bytes) {
    std::vector<uint8_t> b(bytes);
    fseeko(f, off_t(sector * 512), SEEK_SET);
    EXPECT_EQ(fread(b.data(), 1, bytes, f), bytes);
    return b;
  };
  auto writeAt = [&](double sector, const std::vector<uint8_t>& b) {
    fseeko(f, off_t(sector * 512), SEEK_SET);
    fwrite(b.data(), 1, b.size(), f);
  };
  // Find free clusters for the tail in the volume bitmap, copy the tail there, clear its old
  // place, and write a two-run list into record 0.
  const double base = part.StartSector;
  const int32_t keepSectors = keepClusters * spc;
  const int32_t tailSectors = tailClusters * spc;
  const int32_t firstCluster = e.FirstSector / spc;
  ASSERT_NE(disk::OpenPhysicalDrive(p, 0), -1);
  fs::LoadVolumeBitmap(p, part);
  disk::CloseDrive(p);
  auto used = [&](uint32_t c) { return (p.disk.VolumeBitmap[c / 8] >> (c % 8)) & 1; };
  // The clusters right behind the MFT must be free for the shift.
  const uint32_t oldEnd = uint32_t(firstCluster + totalClusters);
  int32_t shift = 0;
  while (shift < 16 && !used(oldEnd + uint32_t(shift))) ++shift;
  ASSERT_GE(shift, 4);
  const int32_t newCluster = firstCluster + keepClusters + shift;
  ASSERT_LE(newCluster - firstCluster, 127);
  const auto tail = readAt(base + e.FirstSector + keepSectors, size_t(tailSectors) * 512);
  writeAt(base + e.FirstSector + keepSectors, std::vector<uint8_t>(size_t(tailSectors) * 512, 0));
  writeAt(base + double(newCluster) * spc, tail);
  auto rec0 = readAt(base + part.MftSector, size_t(spr) * 512);
  // Undo the fix-ups, edit, redo them.
  const uint16_t usa = uint16_t(rec0[4] | rec0[5] << 8);
  for (int k = 0; k < spr; ++k) {
    rec0[512 * k + 510] = rec0[usa + 2 + 2 * k];
    rec0[512 * k + 511] = rec0[usa + 3 + 2 * k];
  }
  size_t at = rec0[20] | rec0[21] << 8;
  size_t runs = 0, attrEnd = 0;
  while (at + 8 < rec0.size()) {
    const uint32_t type = rec0[at] | rec0[at + 1] << 8 | rec0[at + 2] << 16 | uint32_t(rec0[at + 3]) << 24;
    const size_t len = rec0[at + 4] | rec0[at + 5] << 8;
    if (type == 0x80) {
      runs = at + (rec0[at + 32] | rec0[at + 33] << 8);
      attrEnd = at + len;
      break;
    }
    if (type == 0xFFFFFFFF || len == 0) break;
    at += len;
  }
  ASSERT_NE(runs, 0u);
  const auto list = test::ntfsb::encodeRuns({{keepClusters, firstCluster}, {tailClusters, newCluster}});
  ASSERT_LE(runs + list.size(), attrEnd);
  std::fill(rec0.begin() + long(runs), rec0.begin() + long(attrEnd), 0);
  std::copy(list.begin(), list.end(), rec0.begin() + long(runs));
  for (int k = 0; k < spr; ++k) {
    rec0[usa + 2 + 2 * k] = rec0[512 * k + 510];
    rec0[usa + 3 + 2 * k] = rec0[512 * k + 511];
    rec0[512 * k + 510] = rec0[usa];
    rec0[512 * k + 511] = rec0[usa + 1];
  }
  writeAt(base + part.MftSector, rec0);
  writeAt(base + part.MftMirrorSector, rec0);  // ntfs-3g compares the mirror
  fclose(f);
  // ntfs-3g reads the edited copy as we do: the folder is still listed by its record.
  {
    test::run("dd if='" + copy + "' of='" + copy + ".part' bs=1M skip=32256 iflag=skip_bytes conv=sparse status=none");
    const std::string out = test::run("ntfsls -a -i -p /many '" + copy + ".part' 2>/dev/null | grep -v ' \\.\\.\\?$' | wc -l");
    EXPECT_EQ(std::stoi(out), 300);
  }

  Program q;
  test::ntfsb::useDrive(q, copy);
  q.disk.VolumeList = {part, Partition{}};
  q.disk.PartitionCount = 1;
  fs::LoadSelectedPartition(q);
  ASSERT_EQ(q.fs.ntfs.MftMap[0].size(), 2u);
  EXPECT_EQ(q.fs.ntfs.MftMap[0][1].FirstRecord, keep);
  EXPECT_EQ(q.fs.ntfs.MftMap[0][1].FirstSector, newCluster * spc);
  EXPECT_EQ(startOf(q, "MANY"), many);
  open(q, "MANY");
  EXPECT_EQ(q.fs.dir.PairCount, 300);
  expectFolder(q, "/many");
}

// Volumes with clusters above 4 KiB store the index-buffer size as a negative power of two
// (0xF4: 4,096 bytes) at byte 68. A folder of 300 files needs many index buffers; every one
// of them must be read, as ntfsls lists them all.
class NtfsClusterSize : public ::testing::TestWithParam<int> {};

TEST_P(NtfsClusterSize, FolderOfThreeHundredFilesMatchesNtfslsAndFsstat) {
  const int bytes = GetParam();
  std::ostringstream m;
  m << "D\t/many\t946683000\n";
  for (int i = 0; i < 300; ++i)
    m << "F\t/many/File number " << i << ".dat\t" << i << "\t" << (900000000 + 60 * i) << "\n";
  m << "D\t/many/inner\t946683000\nF\t/readme.txt\t100\t946683000\n";
  const img::Image im = img::make("c" + std::to_string(bytes), 64, m.str(),
                                  "-c " + std::to_string(bytes));
  if (!im.ok()) GTEST_SKIP() << im.error;
  Program p;
  LoadRootOf(p, im);
  const Partition& part = p.partition(0);
  EXPECT_EQ(part.ClusterSectors * 512, bytes);
  // The sizes fsstat gives for the same volume.
  const std::string fs = test::run("fsstat -o 63 '" + im.disk + "' 2>/dev/null");
  EXPECT_NE(fs.find("Size of MFT Entries: " + std::to_string(part.RecordSectors * 512) + " bytes"),
            std::string::npos)
      << fs;
  EXPECT_NE(fs.find("Size of Index Records: " + std::to_string(part.IndexBufferSectors * 512) +
                    " bytes"),
            std::string::npos)
      << fs;
  EXPECT_EQ(part.RecordSectors, 2u);
  EXPECT_EQ(part.IndexBufferSectors, 8u);
  ExpectFolderMatchesNtfsls(p, im, "/");
  OpenFolder(p, "MANY");
  EXPECT_EQ(p.fs.dir.PairCount, 301);
  ExpectFolderMatchesNtfsls(p, im, "/many");
  img::remove(im);
}

INSTANTIATE_TEST_SUITE_P(ClusterBytes, NtfsClusterSize,
                         ::testing::Values(4096, 8192, 16384, 65536));

// A folder whose attribute list libntfs-3g keeps in clusters, and whose index root and part of
// whose index allocation only that list names: the folder is read whole on both sides.
class NtfsListInClusters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = new img::Image(img::make("alist", 64, img::scatteredFolderManifest()));
  }
  static void TearDownTestSuite() {
    img::remove(*image_);
    delete image_;
  }
  void SetUp() override {
    if (!image_->ok()) GTEST_SKIP() << image_->error;
  }
  static int32_t folderRecord(const Program& p) {
    for (const Row& r : model(p, false))
      if (r.name == "BIG") return r.record;
    return 0;
  }
  static img::Image* image_;
};

img::Image* NtfsListInClusters::image_ = nullptr;

TEST_F(NtfsListInClusters, TheFoldersIndexIsFoundOnlyThroughItsListInClusters) {
  Program p;
  LoadRootOf(p, *image_);
  const int32_t folder = folderRecord(p);
  ASSERT_GE(folder, 16);
  // ntfsinfo's view: the list lies in clusters, and the index root and a piece of the index
  // allocation lie in other records.
  const img::AttributeHolders holders = img::ntfsinfoHolders(*image_, folder);
  ASSERT_TRUE(holders.listInClusters);
  ASSERT_EQ(holders.records.count(0x20), 1u);
  EXPECT_EQ(holders.records.at(0x20), std::set<int32_t>{folder});
  std::map<uint32_t, std::set<int32_t>> elsewhere;
  for (uint32_t type : {0x90u, 0xA0u}) {
    ASSERT_EQ(holders.records.count(type), 1u) << type;
    for (int32_t r : holders.records.at(type))
      if (r != folder) elsewhere[type].insert(r);
  }
  ASSERT_FALSE(elsewhere[0x90].empty());
  ASSERT_FALSE(elsewhere[0xA0].empty());
  // The folder's record as the reader sees it: the list is non-resident, it names those very
  // records for each type, and without a way to read its clusters it names none.
  ASSERT_NE(disk::OpenPhysicalDrive(p, 0), -1);
  const fs::NtfsVolume v = fs::UseNtfsPartition(p, p.partition(0));
  fs::ReadRecord(p, Side::System, v, folder);
  auto& buf = p.disk.SystemBuffer();
  const platform::Bytes rec = fs::ntfs::PrepareRecord(buf.data(), buf.size(), v.recordSectors32());
  int lists = 0;
  fs::ntfs::WalkAttributes(rec, [&](const fs::ntfs::Attribute& a) {
    if (a.type != fs::ntfs::kAttrList) return;
    ++lists;
    EXPECT_NE(rec.u8(a.offset + fs::ntfs::attribute::kNonResident), 0);
  });
  EXPECT_EQ(lists, 1);
  for (uint32_t type : {0x90u, 0xA0u}) {
    std::vector<int32_t> without, with;
    fs::ntfs::WalkAttributesOfType(rec, type, folder, without, [](const fs::ntfs::Attribute&) {});
    fs::ntfs::ListReader reader = fs::SideListReader(p, Side::System, v);
    fs::ntfs::WalkAttributesOfType(rec, type, folder, with, [](const fs::ntfs::Attribute&) {},
                                   &reader);
    EXPECT_TRUE(without.empty()) << type;
    EXPECT_EQ(std::set<int32_t>(with.begin(), with.end()), elsewhere[type]) << type;
    EXPECT_EQ(with.size(), elsewhere[type].size()) << type;
  }
  disk::CloseDrive(p);
}

TEST_F(NtfsListInClusters, TheFolderMatchesNtfslsOnBothSides) {
  Program p;
  LoadRootOf(p, *image_);
  ExpectFolderMatchesNtfsls(p, *image_, "/");
  OpenFolder(p, "BIG");
  EXPECT_EQ(p.fs.dir.PairCount, img::kScatteredFiles);
  ExpectFolderMatchesNtfsls(p, *image_, "/big");
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) {
    const EntryPair& pr = p.fs.dir.Pairs[size_t(i)];
    ASSERT_EQ(pr.PairFlags, 1 | 2 | 4 | 8) << pr.Name;
    EXPECT_EQ(pr.SystemLongName, pr.BackupLongName) << pr.Name;
  }
}

}  // namespace
}  // namespace vexa
