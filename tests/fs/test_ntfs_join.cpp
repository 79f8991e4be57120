// A folder's NTFS names joined by the record they name: index buffers built byte by byte for
// the orders an index can hold, and volumes written by libntfs-3g (one POSIX name a file, as
// Linux's drivers write them, and Win32 names far from their DOS twins) against ntfsls and
// fls.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "fs/dirmodel.h"
#include "fs/ntfs.h"
#include "fs/ntfs_tools.h"
#include "fs/test_ntfs_builder.h"
#include "fs/test_ntfs_image.h"
#include "model/program.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

using namespace test::ntfsb;

constexpr uint8_t kPosix = 0, kWin32 = 1, kDos = 2, kBoth = 3;

// An index entry naming `record` (all 48 bits of its file reference).
struct Named {
  uint64_t record;
  std::string name;
  uint8_t space;
};

// One index buffer of 8 sectors holding `entries` in order, the file references' high bits
// written in.
Buf bufferOf(const std::vector<Named>& entries) {
  std::vector<Entry> es;
  for (const Named& n : entries) {
    Entry e;
    e.record = uint32_t(n.record);
    e.name = u16(n.name);
    e.space = n.space;
    e.size = 10;
    e.time = fileTime(946683000);
    es.push_back(e);
  }
  Buf b = indexBuffer(es);
  // The entries start at 64 (the update sequence array of 8 sectors ends before it); the
  // fix-ups leave bytes 4 and 5 of every entry alone unless they end a sector.
  size_t at = 64;
  for (size_t i = 0; i < es.size(); ++i) {
    const uint16_t high = uint16_t(entries[i].record >> 32);
    if (high && at % 512 < 504) put16(b, at + 4, high);
    at += entryBytes(es[i]).size();
  }
  return b;
}

// One folder side read from `buffers` in order, as the reader hands them over.
void ReadSide(Program& p, Side side, const std::vector<std::vector<Named>>& buffers) {
  p.disk.SectorsPerRecord = 2;
  fs::BeginFolderSide(p, side);
  for (const auto& entries : buffers) {
    p.disk.side[size_t(idx(side))].Buffer = bufferOf(entries);
    fs::ParseIndexBuffer(p, side, 8);
  }
  fs::EndFolderSide(p, side);
}

struct PairView {
  std::string name, longName;
  int flags;  // the side and long-name bits
  int32_t start;
  bool operator<(const PairView& o) const {
    return std::tie(name, longName, flags, start) < std::tie(o.name, o.longName, o.flags, o.start);
  }
  bool operator==(const PairView& o) const {
    return std::tie(name, longName, flags, start) == std::tie(o.name, o.longName, o.flags, o.start);
  }
};
std::ostream& operator<<(std::ostream& os, const PairView& v) {
  return os << "{" << v.name << " [" << v.longName << "] " << v.flags << " #" << v.start << "}";
}

std::vector<PairView> SystemPairs(const Program& p) {
  const DirModel& d = p.fs.dir;
  std::vector<PairView> out;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    out.push_back({pr.Name, pr.SystemLongName.str(), pr.PairFlags & 0x0F,
                   d.Entries[size_t(pr.SystemEntry)].Start});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(NtfsJoin, NamesGoToThePairOfTheirRecordWhereverTheyStand) {
  struct Case {
    const char* what;
    std::vector<std::vector<Named>> buffers;
    std::vector<PairView> pairs;
  };
  const uint64_t high = uint64_t(1) << 32;
  const Case cases[] = {
      {"the long name right before its DOS twin",
       {{{40, "Program Files", kWin32}, {40, "PROGRA~1", kDos}}},
       {{"PROGRA~1", "Program Files", 5, 40}}},
      {"one name in the Win32 and DOS space",
       {{{41, "readme.txt", kBoth}}},
       {{"README.TXT", "", 1, 41}}},
      {"the DOS twin far behind, other entries between",
       {{{40, "alpha long name.txt", kWin32}, {41, "beta.txt", kBoth}, {42, "gamma.txt", kBoth},
         {40, "ZZLONG~1.TXT", kDos}}},
       {{"BETA.TXT", "", 1, 41}, {"GAMMA.TXT", "", 1, 42}, {"ZZLONG~1.TXT", "alpha long name.txt", 5, 40}}},
      {"the DOS twin first, the long name after",
       {{{40, "AAAAAA~1.TXT", kDos}, {41, "beta.txt", kBoth}, {40, "zz last long.txt", kWin32}}},
       {{"AAAAAA~1.TXT", "zz last long.txt", 5, 40}, {"BETA.TXT", "", 1, 41}}},
      {"the long name last in a buffer, its twin in the next",
       {{{41, "beta.txt", kBoth}, {40, "Long name.txt", kWin32}}, {{40, "LONGNA~1.TXT", kDos}}},
       {{"BETA.TXT", "", 1, 41}, {"LONGNA~1.TXT", "Long name.txt", 5, 40}}},
      {"the twin in an earlier buffer than the long name",
       {{{40, "LONGNA~1.TXT", kDos}}, {{41, "beta.txt", kBoth}}, {{40, "Long name.txt", kWin32}}},
       {{"BETA.TXT", "", 1, 41}, {"LONGNA~1.TXT", "Long name.txt", 5, 40}}},
      {"names in the POSIX or Win32 space alone are pairs of their own",
       {{{50, "posix one", kPosix}, {51, "Win32 only.txt", kWin32}, {52, "two.txt", kBoth}}},
       {{"TWO.TXT", "", 1, 52}, {"Win32 only.txt", "Win32 only.txt", 5, 51}, {"posix one", "posix one", 5, 50}}},
      {"a long name never goes to the next record's short name",
       {{{60, "orphan long.txt", kWin32}, {61, "NEXT.TXT", kBoth}}},
       {{"NEXT.TXT", "", 1, 61}, {"orphan long.txt", "orphan long.txt", 5, 60}}},
      {"records the same in their low 32 bits are not joined",
       {{{40 + high, "high long.txt", kWin32}, {40, "LOW.TXT", kBoth}}},
       {{"LOW.TXT", "", 1, 40}, {"high long.txt", "high long.txt", 5, 40}}},
      {"of two long names before the twin, the Win32 one; the POSIX one stands alone",
       {{{40, "first long.txt", kPosix}, {40, "second long.txt", kWin32}, {40, "SECOND~1.TXT", kDos}}},
       {{"SECOND~1.TXT", "second long.txt", 5, 40}, {"first long.txt", "first long.txt", 5, 40}}},
      // Hard links: the further names of a record are pairs of their own, wherever they sort.
      {"a link that sorts after the DOS name keeps its own pair",
       {{{40, "file number.txt", kWin32}, {40, "FILENU~1.TXT", kDos}, {40, "zz hard link.txt", kPosix}}},
       {{"FILENU~1.TXT", "file number.txt", 5, 40}, {"zz hard link.txt", "zz hard link.txt", 5, 40}}},
      {"the DOS name first, a link, then the Win32 name",
       {{{40, "AAAAAA~1.TXT", kDos}, {40, "bb link", kPosix}, {40, "zz win32 name.txt", kWin32}}},
       {{"AAAAAA~1.TXT", "zz win32 name.txt", 5, 40}, {"bb link", "bb link", 5, 40}}},
      {"a link before the Win32 name and its twin, in another buffer",
       {{{40, "aa link", kPosix}}, {{40, "file.txt", kWin32}, {40, "FILE~1.TXT", kDos}}},
       {{"FILE~1.TXT", "file.txt", 5, 40}, {"aa link", "aa link", 5, 40}}},
      {"two names of one record without a DOS name: two pairs",
       {{{50, "one name", kPosix}, {50, "other name", kPosix}}},
       {{"one name", "one name", 5, 50}, {"other name", "other name", 5, 50}}},
      {"a second Win32 name of the record stands alone",
       {{{40, "first.txt", kWin32}, {40, "FIRST~1.TXT", kDos}, {40, "second.txt", kWin32}}},
       {{"FIRST~1.TXT", "first.txt", 5, 40}, {"second.txt", "second.txt", 5, 40}}},
      {"a Win32-and-DOS name beside a link",
       {{{41, "link to readme", kPosix}, {41, "readme.txt", kBoth}}},
       {{"README.TXT", "", 1, 41}, {"link to readme", "link to readme", 5, 41}}},
  };
  for (const Case& c : cases) {
    Program p;
    p.fs.dir.CurrentParent = 77;
    ReadSide(p, Side::System, c.buffers);
    std::vector<PairView> want = c.pairs;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SystemPairs(p), want) << c.what;
    EXPECT_EQ(p.fs.dir.EntryCount, p.fs.dir.PairCount) << c.what;
    for (int32_t i = 0; i < p.fs.dir.EntryCount; ++i)
      EXPECT_EQ(p.fs.dir.Entries[size_t(i)].ParentStart, 77) << c.what;
  }
}

// The backup side pairs by Name: a name without a DOS twin joins the system pair of that name,
// and one the system side lacks is appended with the backup's long-name flag.
TEST(NtfsJoin, TheBackupSideJoinsPairsNamedByTheirLongName) {
  Program p;
  DirModel& d = p.fs.dir;
  ReadSide(p, Side::System,
           {{{50, "posix one", kPosix}, {51, "LONGNA~1.TXT", kDos}}, {{51, "Long name.txt", kWin32}}});
  ASSERT_EQ(d.PairCount, 2);
  d.SystemPairEnd = d.PairCount;
  d.FolderFirstPair = 0;
  ReadSide(p, Side::Backup,
           {{{51, "Long name.txt", kWin32}, {50, "posix one", kPosix}},
            {{53, "backup only", kPosix}, {51, "LONGNA~1.TXT", kDos}}});
  ASSERT_EQ(d.PairCount, 3);
  std::map<std::string, const EntryPair*> byName;
  for (int32_t i = 0; i < d.PairCount; ++i) byName[d.Pairs[size_t(i)].Name] = &d.Pairs[size_t(i)];
  ASSERT_TRUE(byName.count("posix one") && byName.count("LONGNA~1.TXT") && byName.count("backup only"));
  EXPECT_EQ(byName["posix one"]->PairFlags, 0x0F);
  EXPECT_EQ(byName["posix one"]->BackupLongName, "posix one");
  EXPECT_EQ(byName["LONGNA~1.TXT"]->PairFlags, 0x0F);
  EXPECT_EQ(byName["LONGNA~1.TXT"]->BackupLongName, "Long name.txt");
  EXPECT_EQ(byName["backup only"]->PairFlags, 2 | 8);
  EXPECT_EQ(byName["backup only"]->SystemLongName, "");
  EXPECT_EQ(d.Entries[size_t(byName["backup only"]->BackupEntry)].Start, 53);
  EXPECT_EQ(d.EntryCount, 5);  // two system entries, three backup ones
}

// Damage: a record named a hundred times, names of 255 units, file references outside any MFT.
TEST(NtfsJoin, ManyNamesLongNamesAndFarReferencesStayBounded) {
  struct Case {
    const char* what;
    std::vector<std::vector<Named>> buffers;
    int pairs;
  };
  std::vector<std::vector<Named>> hundredPosix(1), hundredAndTwin(1), longest(1), far(1);
  for (int i = 0; i < 100; ++i) {
    // Names of 12 units: 112-byte entries, 36 a buffer.
    if (hundredPosix.back().size() == 30) hundredPosix.emplace_back();
    if (hundredAndTwin.back().size() == 30) hundredAndTwin.emplace_back();
    hundredPosix.back().push_back({70, "hard link " + std::to_string(100 + i), kPosix});
    hundredAndTwin.back().push_back({71, "long name " + std::to_string(100 + i), kWin32});
  }
  hundredAndTwin.back().push_back({71, "LONGNA~1", kDos});
  longest[0].push_back({72, std::string(255, 'x'), kPosix});
  longest[0].push_back({73, std::string(255, 'y'), kWin32});
  longest[0].push_back({73, "YYYYYY~1", kDos});
  const uint64_t top = (uint64_t(1) << 48) - 1;
  far[0] = {{top, "far long.txt", kWin32}, {top, "FARLON~1.TXT", kDos}, {0x7FFFFFFF, "beyond", kPosix}};
  const Case cases[] = {
      {"a hundred POSIX names of one record: a pair each", hundredPosix, 100},
      {"a hundred long names and one DOS name: a pair each, one of them the DOS name's",
       hundredAndTwin, 100},
      {"names of 255 units", longest, 2},
      {"references beyond any MFT", far, 2},
  };
  for (const Case& c : cases) {
    Program p;
    ReadSide(p, Side::System, c.buffers);
    EXPECT_EQ(p.fs.dir.PairCount, c.pairs) << c.what;
    EXPECT_EQ(p.fs.dir.EntryCount, c.pairs) << c.what;
  }
  Program p;
  ReadSide(p, Side::System, hundredAndTwin);
  EXPECT_EQ(p.fs.dir.Pairs[0].Name, "LONGNA~1");
  EXPECT_EQ(p.fs.dir.Pairs[0].SystemLongName, "long name 100");
  ReadSide(p, Side::System, longest);
  const std::vector<PairView> want = {{"YYYYYY~1", std::string(255, 'y'), 5, 73},
                                      {std::string(255, 'x'), std::string(255, 'x'), 5, 72}};
  std::vector<PairView> got = SystemPairs(p);
  std::erase_if(got, [](const PairView& v) { return v.start == 71; });  // the side before
  EXPECT_EQ(got, want);
  Program q;
  ReadSide(q, Side::System, far);
  EXPECT_EQ(SystemPairs(q), (std::vector<PairView>{{"FARLON~1.TXT", "far long.txt", 5, -1},
                                                   {"beyond", "beyond", 5, 0x7FFFFFFF}}));
}

// Record numbers that share their low bits (j << 17): each still finds its own pair. The
// time this takes is measured in bench/.
TEST(NtfsJoin, RecordNumbersSharingTheirLowBitsJoinTheirOwnNames) {
  constexpr int kRecords = 30000;
  std::vector<std::vector<Named>> buffers(1);
  auto add = [&](Named n) {
    if (buffers.back().size() == 28) buffers.emplace_back();
    buffers.back().push_back(std::move(n));
  };
  // The short names first, the long names of the same records after them; every third record
  // has a POSIX name alone.
  for (int j = 1; j <= kRecords; ++j)
    if (j % 3) add({uint64_t(j) << 17, "S" + std::to_string(j), kDos});
  for (int j = 1; j <= kRecords; ++j) add({uint64_t(j) << 17, "long " + std::to_string(j), j % 3 ? kWin32 : kPosix});
  Program p;
  ReadSide(p, Side::System, buffers);
  const DirModel& d = p.fs.dir;
  ASSERT_EQ(d.PairCount, kRecords);
  int joined = 0, alone = 0;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    const int32_t start = d.Entries[size_t(pr.SystemEntry)].Start;
    const int j = int(uint32_t(start) >> 17);
    ASSERT_EQ(pr.SystemLongName, "long " + std::to_string(j)) << pr.Name;
    if (j % 3) {
      EXPECT_EQ(pr.Name, "S" + std::to_string(j));
      ++joined;
    } else {
      EXPECT_EQ(pr.Name, pr.SystemLongName);
      ++alone;
    }
  }
  EXPECT_EQ(joined, kRecords - kRecords / 3);
  EXPECT_EQ(alone, kRecords / 3);
}


// ---------------------------------------------------------------------------------------
// Volumes written by libntfs-3g: its ntfs_create gives a file one name in the POSIX space;
// the populate helper adds a DOS twin unless the manifest says "-".

namespace img = test::ntfsimg;

struct JoinVolume {
  img::Image im;
  static constexpr int kMany = 150;
};

JoinVolume MakeJoinVolume() {
  JoinVolume v;
  std::ostringstream m;
  const long t = 946683000;
  auto posix = [&](char kind, const std::string& path, int size) {
    m << kind << "\t" << path << "\t";
    if (kind == 'F') m << size << "\t";
    m << t << "\t-\n";
  };
  // The Win32 names sort far from their DOS twins, with other entries between.
  m << "F\t/alpha long name.txt\t5\t" << t << "\tZZLONG~1.TXT\n";
  m << "F\t/beta.txt\t6\t" << t << "\n";
  m << "F\t/gamma.txt\t7\t" << t << "\n";
  m << "D\t/Zeta long folder name\t" << t << "\tAAZETA~1\n";
  m << "F\t/Zeta long folder name/plain.txt\t8\t" << t << "\n";
  posix('F', "/posix only.txt", 9);
  posix('D', "/Posix folder", 0);
  posix('F', "/Posix folder/inner one.txt", 10);
  posix('F', "/Posix folder/Inner two.txt", 11);
  m << "F\t/Posix folder/INNER.TXT\t12\t" << t << "\n";
  posix('D', "/Posix folder/deeper", 0);
  posix('F', "/Posix folder/deeper/deep file.txt", 13);
  // Enough entries for several index buffers, both kinds mixed.
  m << "D\t/many\t" << t << "\n";
  for (int i = 0; i < JoinVolume::kMany; ++i) {
    char dos[16];
    std::snprintf(dos, sizeof dos, "Q%05d.TXT", i);
    posix('F', "/many/posix file number " + std::to_string(1000 + i) + " with a long name.txt", 20 + i);
    m << "F\t/many/Long named file " << (1000 + i) << ".txt\t" << (30 + i) << "\t" << t << "\t"
      << dos << "\n";
  }
  v.im = img::make("join", 24, m.str());
  return v;
}

class NtfsJoinVolume : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { volume_ = new JoinVolume(MakeJoinVolume()); }
  static void TearDownTestSuite() {
    img::remove(volume_->im);
    delete volume_;
  }
  void SetUp() override { ASSERT_TRUE(volume_->im.ok()) << volume_->im.error; }
  static JoinVolume* volume_;
};
JoinVolume* NtfsJoinVolume::volume_ = nullptr;

// Every folder of the volume, opened from the root by the names the panes show.
TEST_F(NtfsJoinVolume, EveryFolderListsWhatNtfslsAndFlsList) {
  struct Folder {
    std::string path;
    std::vector<std::string> names;  // the pairs to open from the root
    int pairs;
  };
  const Folder folders[] = {
      {"/", {}, 0},
      {"/Zeta long folder name", {"AAZETA~1"}, 1},
      {"/Posix folder", {"Posix folder"}, 4},
      {"/Posix folder/deeper", {"Posix folder", "deeper"}, 1},
      {"/many", {"MANY"}, 2 * JoinVolume::kMany},
  };
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.path);
    Program p;
    img::readTables(p, volume_->im);
    ASSERT_EQ(p.disk.PartitionCount, 1);
    fs::LoadSelectedPartition(p);
    const int32_t record = img::openFolders(p, f.names);
    ASSERT_GE(record, 5);
    if (f.pairs) {
      EXPECT_EQ(p.fs.dir.PairCount, f.pairs);
    }
    test::ntfstools::ExpectFolderAsTheToolsList(p, volume_->im.part, f.path, record);
  }
}

// The folder of many names spans several index buffers, so that names meet their twins across
// buffers: the fixture is what the case needs.
TEST_F(NtfsJoinVolume, TheBigFolderSpansSeveralIndexBuffers) {
  const std::string out = test::run("ntfsinfo -F /many '" + volume_->im.part + "' 2>/dev/null");
  const size_t at = out.find("Data size:", out.find("$INDEX_ALLOCATION"));
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_GE(std::stoll(out.substr(at + 10)), 4 * 4096);
}


// An index entry naming a record outside the MFT: the pair is listed, and opening it reads
// nothing outside the device and finds an empty folder.
TEST_F(NtfsJoinVolume, AFolderReferenceOutsideTheMftOpensAnEmptyFolder) {
  std::string bytes;
  {
    std::ifstream in(volume_->im.disk, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The root's index entries of "Posix folder": in an INDX block (4096 bytes, cluster-aligned
  // from the partition's start), 82 bytes after the entry's start.
  std::string key;
  for (char c : std::string("Posix folder")) key += std::string{c, '\0'};
  const size_t partition = 63 * 512;
  struct Case {
    const char* what;
    uint64_t reference;
    int32_t start;
  } cases[] = {
      {"past any MFT, all 48 bits set", 0xFFFFFFFFFFFFull, -1},
      {"past the device", 0x7FFFFFFFull, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    std::string patched = bytes;
    int entries = 0;
    for (size_t at = patched.find(key); at != std::string::npos; at = patched.find(key, at + 1)) {
      if (at < partition + 82) continue;
      const size_t entry = at - 82;
      const size_t block = partition + (entry - partition) / 4096 * 4096;
      if (patched.compare(block, 4, "INDX") != 0 || patched[entry + 80] != 12) continue;
      if ((entry % 512) > 512 - 8) continue;  // the reference would cross a sector's end
      for (int k = 0; k < 6; ++k) patched[entry + size_t(k)] = char(c.reference >> (8 * k));
      ++entries;
    }
    ASSERT_EQ(entries, 1) << c.what;
    const std::string copy = volume_->im.dir + "/far-reference.img";
    std::ofstream(copy, std::ios::binary) << patched;
    Program p;
    useDrive(p, copy);
    disk::DiscoverDrives(p);
    disk::ReadPartitionTables(p);
    disk::BuildVolumeList(p);
    ASSERT_EQ(p.disk.PartitionCount, 1);
    p.disk.VolumeList[0].PartitionFlags = 2;
    fs::LoadSelectedPartition(p);
    int32_t at = -1;
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
      if (p.fs.dir.Pairs[size_t(i)].Name == "Posix folder") at = i;
    ASSERT_GE(at, 0) << c.what;
    const EntryPair& pr = p.fs.dir.Pairs[size_t(at)];
    EXPECT_EQ(pr.PairFlags & 0x0F, 0x0F) << c.what;
    EXPECT_EQ(p.fs.dir.Entries[size_t(pr.SystemEntry)].Start, c.start) << c.what;
    ASSERT_TRUE(fs::PushFolderLevel(p, Side::System, at, 0, 0)) << c.what;
    fs::LoadFolder(p);
    EXPECT_EQ(p.fs.dir.PairCount, 0) << c.what;
  }
}

}  // namespace
}  // namespace vexa
