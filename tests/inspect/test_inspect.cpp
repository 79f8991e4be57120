// The inspector's commands: in-process through inspect::Run, and as the installed binary for
// what goes to standard error, compared with sfdisk and fsstat on the same images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "disk/disk_images.h"
#include "inspect/inspect.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

using namespace test::images;

// Runs inspect::Run with the drive map in the environment, as the binary would see it.
struct Result {
  int status = 0;
  std::string out, err;
};
Result RunIn(const std::vector<std::string>& args, const std::string& drives,
             const std::string& volumes = "") {
  setenv("VEXATOUR_DRIVES", drives.c_str(), 1);
  if (volumes.empty())
    unsetenv("VEXATOUR_VOLUMES");
  else
    setenv("VEXATOUR_VOLUMES", volumes.c_str(), 1);
  std::ostringstream out, err;
  Result r;
  r.status = inspect::Run(args, out, err);
  r.out = out.str();
  r.err = err.str();
  unsetenv("VEXATOUR_DRIVES");
  unsetenv("VEXATOUR_VOLUMES");
  return r;
}

// The binary: VEXATOUR_INSPECT, or the one built beside the test programs.
std::string Inspector() {
  if (const char* p = std::getenv("VEXATOUR_INSPECT")) return p;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string dir(self, size_t(n));
  dir = dir.substr(0, dir.find_last_of('/'));
  return dir + "/../vexatour-inspect";
}

// The Name=value fields of one output line.
std::map<std::string, std::string> FieldsOf(const std::string& line) {
  std::map<std::string, std::string> f;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    auto eq = w.find('=');
    if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return f;
}
// The field names of one output line, in the order they appear.
std::vector<std::string> NamesOf(const std::string& line) {
  std::vector<std::string> names;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    auto eq = w.find('=');
    if (eq != std::string::npos) names.push_back(w.substr(0, eq));
  }
  return names;
}
// A partition record's fields in their data-model order.
const std::vector<std::string> kPartitionFields = {
    "PartitionFlags", "FsType",        "Cylinders",        "Heads",
    "SectorsPerTrack", "DriveNumber",  "VolumeSerial",     "SectorCount",
    "ClusterCount",   "RootDirSectors", "ClusterSectors",  "BadClusters",
    "UsedClusters",   "UsedAtLastBackup", "FatCount",      "SectorsPerFat",
    "TableSector",    "StartSector",   "Fat1Sector",       "Fat2Sector",
    "RootDirSector",  "DataSector",    "RecordSectors",    "IndexBufferSectors",
    "MftSector",      "MftMirrorSector", "Holds"};

uint64_t U(const std::map<std::string, std::string>& f, const std::string& k) {
  auto it = f.find(k);
  EXPECT_NE(it, f.end()) << k;
  return it == f.end() ? 0 : std::stoull(it->second);
}

TEST(Quote, EscapesQuotesBackslashesAndControlBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"PLAIN.TXT", "\"PLAIN.TXT\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\DIR", "\"C:\\\\DIR\""},
      {std::string("x\ny\x01", 4), "\"x\\x0Ay\\x01\""},
      {std::string("\0", 1), "\"\\x00\""},
      // DEL and the C1 codes (U+0080 to U+009F, 0xC2 and the code in UTF-8) by their codes;
      // every other character from 32 up as it is (a lone byte that is no UTF-8 too).
      {"\x1F ~\x7F\xE9", "\"\\x1F ~\\x7F\xE9\""},
      {"A\xC2\x85" "B\xC2\x9B" "C\xC2\x80", "\"A\\x85B\\x9BC\\x80\""},
      {"\xC2\xA0\xC3\xA9\xE2\x82\xAC\xC2", "\"\xC2\xA0\xC3\xA9\xE2\x82\xAC\xC2\""},
  };
  for (const auto& k : cases) EXPECT_EQ(inspect::Quote(k.in), k.out);
}

// Long texts are scanned eight bytes at a time: a byte to escape is found wherever it falls
// in such a group, in a padded long name of 256 characters as in a short text.
TEST(Quote, FindsEveryByteToEscapeInLongTexts) {
  const struct {
    char byte;
    std::string escaped;
  } escapes[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\x1F', "\\x1F"}, {'\0', "\\x00"}, {'\n', "\\x0A"},
                 {'\x7F', "\\x7F"}};
  for (size_t length : {9u, 16u, 17u, 256u}) {
    const std::string plain = std::string("Letter to Bank.txt") + std::string(length, ' ');
    const std::string text = plain.substr(0, length);
    EXPECT_EQ(inspect::Quote(text), "\"" + text + "\"");
    for (const auto& e : escapes) {
      for (size_t at : {size_t(0), size_t(6), size_t(7), size_t(8), length - 1}) {
        std::string in = text;
        in[at] = e.byte;
        const std::string out =
            "\"" + text.substr(0, at) + e.escaped + text.substr(at + 1) + "\"";
        EXPECT_EQ(inspect::Quote(in), out) << "length " << length << ", at " << at;
      }
    }
    // A C1 code is two bytes, which may straddle two groups.
    for (size_t at : {size_t(0), size_t(7), size_t(15), length - 2}) {
      if (at + 2 > length) continue;
      std::string in = text;
      in.replace(at, 2, "\xC2\x9B");
      EXPECT_EQ(inspect::Quote(in), "\"" + text.substr(0, at) + "\\x9B" + text.substr(at + 2) + "\"")
          << "length " << length << ", at " << at;
    }
  }
  // Bytes from 32 up but DEL, the high ones too, are kept as they are (0xC2 is followed by
  // 0xC3 here, which makes no C1 code); neighbouring escapes each get their own.
  std::string kept;
  for (int b = 32; b < 256; ++b)
    if (b != '"' && b != '\\' && b != 0x7F) kept += char(b);
  EXPECT_EQ(inspect::Quote(kept), "\"" + kept + "\"");
  EXPECT_EQ(inspect::Quote(kept + "\"\\\x01" + kept), "\"" + kept + "\\\"\\\\\\x01" + kept + "\"");
}

TEST(Inspect, DrivesLineHasEveryFieldInOrder) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  Result r = RunIn({"drives"}, im.chain + ":" + im.blank);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "PhysicalDrive0 DriveKind=0 MediaType=12 Cylinders=6 TracksPerCylinder=255 "
            "SectorsPerTrack=63 SizeMB=49 BackupLink=1 SystemIdentity=286370474 "
            "BackupIdentity=0 BytesPerSector=512\n"
            "PhysicalDrive1 DriveKind=1 MediaType=12 Cylinders=1 TracksPerCylinder=255 "
            "SectorsPerTrack=63 SizeMB=8 BackupLink=2 SystemIdentity=0 "
            "BackupIdentity=305419896 BytesPerSector=512\n");
}

TEST(Inspect, PartitionsMatchSfdisk) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  Result r = RunIn({"partitions"}, im.chain);
  ASSERT_EQ(r.status, 0);
  auto out = test::lines(r.out);
  auto dump = SfdiskDump(im.chain);
  ASSERT_EQ(out.size(), 3u) << r.out;
  ASSERT_EQ(dump.size(), 4u);
  const size_t listed[] = {0, 2, 3};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].rfind("raw " + std::to_string(i) + " PartitionFlags=", 0), 0u) << out[i];
    auto f = FieldsOf(out[i]);
    EXPECT_EQ(U(f, "StartSector"), dump[listed[i]].start);
    EXPECT_EQ(U(f, "FsType"), dump[listed[i]].type);
    // Every field of the record and what its boot sector holds, LetterTaken last, then the
    // table's kind and the entry's start as the table gives it.
    EXPECT_EQ(f.size(), 30u);
    EXPECT_EQ(f["Holds"], i == 1 ? "NTFS" : "FAT16");
    std::vector<std::string> order = kPartitionFields;
    for (const char* name : {"LetterTaken", "Table", "TableStart"}) order.push_back(name);
    EXPECT_EQ(NamesOf(out[i]), order);
    EXPECT_NE(out[i].find(" MftMirrorSector="), std::string::npos);
    EXPECT_NE(out[i].find(" LetterTaken=0 Table=MBR TableStart="), std::string::npos) << out[i];
    // fdisk's DOS layout: each start one track from its table.
    EXPECT_EQ(U(f, "TableStart"), 63u);
  }
  EXPECT_EQ(U(FieldsOf(out[0]), "SectorCount"), dump[0].size);
  EXPECT_EQ(U(FieldsOf(out[2]), "SectorCount"), dump[3].size);
}

TEST(Inspect, VolumesAreLetteredAndShowUsedClusters) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  // The two FAT16 drives swapped: C: is the last logical drive.
  Result r = RunIn({"volumes"}, im.chain,
                   "C=" + im.chainP6 + ",D=" + im.chainP5 + ",E=" + im.chainP1);
  ASSERT_EQ(r.status, 0);
  auto out = test::lines(r.out);
  ASSERT_EQ(out.size(), 3u) << r.out;
  const char* letters[] = {"C: ", "D: ", "E: "};
  const uint32_t serials[] = {0x3333CCCC, 0x55667788, 0x1111AAAA};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].rfind(letters[i], 0), 0u) << out[i];
    auto f = FieldsOf(out[i]);
    EXPECT_EQ(U(f, "VolumeSerial"), serials[i]);
    EXPECT_TRUE(f.count("UsedClusters"));
    EXPECT_FALSE(f.count("LetterTaken"));
    EXPECT_EQ(NamesOf(out[i]), kPartitionFields);
  }
}

// A disk without a partition table is listed as a drive (a backup disk), but it has no
// volumes to list: that is said, rather than one empty entry printed as if read.
TEST(Inspect, ADiskWithoutATableHasNoVolumesToList) {
  REQUIRE_IMAGES();
  Result r = RunIn({"drives"}, Get().blank);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::lines(r.out).size(), 1u) << r.out;
  r = RunIn({"volumes"}, Get().blank);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vexatour-inspect: " + Get().blank + " (drive 0): holds no partition table\n");
}

TEST(Inspect, UnknownCommandOrArgumentsExitTwoWithOneLine) {
  for (auto args : {std::vector<std::string>{"bogus"}, std::vector<std::string>{},
                    std::vector<std::string>{"drives", "extra"}}) {
    Result r = RunIn(args, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::lines(r.err).size(), 1u) << r.err;
  }
}

TEST(Inspect, BinarySaysWhichMappedFileCannotBeOpenedOnceAndReadsNothing) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  std::string bin = Inspector();
  ASSERT_EQ(access(bin.c_str(), X_OK), 0) << bin;
  std::string missing = Scratch() + "/missing.img";
  struct Case {
    std::string drives, role;
  } cases[] = {
      {im.chain + ":" + missing + ":" + im.primary, "drive 1"},
      {missing + ":" + im.chain, "drive 0"},
  };
  for (const auto& k : cases) {
    int status = -1;
    std::string err = test::run("VEXATOUR_DRIVES='" + k.drives + "' '" + bin +
                                    "' drives 2>&1 >/dev/null",
                                &status);
    std::string out = test::run("VEXATOUR_DRIVES='" + k.drives + "' '" + bin + "' drives 2>/dev/null");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "vexatour-inspect: " + missing + " (" + k.role + "): No such file or directory\n");
    EXPECT_EQ(out, "");
  }
}

// A mapped letter whose file does not open, or holds no volume: one line naming the file, the
// letter and the reason, and nothing read.
TEST(Inspect, MappedVolumeThatCannotBeReadIsNamedWithTheReason) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  const std::string missing = Scratch() + "/missing-volume.img";
  struct Case {
    std::string volumes, line;
  } cases[] = {
      {"C=" + missing + ",D=" + im.chainP5, missing + " (volume C:): No such file or directory"},
      {"C=" + im.chainP1 + ",E=" + Scratch(), Scratch() + " (volume E:): not a file or block device"},
      {"C=" + im.chainP1 + ",F=" + im.blank, im.blank + " (volume F:): holds no FAT16, FAT32 or NTFS volume"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.volumes);
    Result r = RunIn({"volumes"}, im.chain, k.volumes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vexatour-inspect: " + k.line + "\n");
  }
}

// The demonstration disk that the fixture script builds, read by the binary and by the tools.
TEST(Inspect, DemoDiskAgreesWithSfdiskAndFsstat) {
  std::string demo = test::fixture("demo.img");
  if (test::fixtureDir().empty() || access(demo.c_str(), R_OK) != 0)
    GTEST_SKIP() << "no demo.img";
  std::string bin = Inspector();
  ASSERT_EQ(access(bin.c_str(), X_OK), 0) << bin;
  int status = -1;
  auto out = test::lines(test::run("VEXATOUR_DRIVES='" + demo + "' '" + bin + "' partitions", &status));
  ASSERT_EQ(status, 0);
  std::vector<DumpEntry> dump;
  for (const auto& d : SfdiskDump(demo))
    if (d.type != 5 && d.type != 0x0F) dump.push_back(d);  // the extended container itself
  ASSERT_EQ(out.size(), dump.size());
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(out[i]);
    auto f = FieldsOf(out[i]);
    uint64_t start = U(f, "StartSector");
    EXPECT_EQ(start, dump[i].start);
    EXPECT_EQ(U(f, "FsType"), dump[i].type);
    std::string fs = test::run("fsstat -o " + std::to_string(start) + " '" + demo + "'");
    uint64_t a = 0, b = 0;
    if (dump[i].type == 6) {
      EXPECT_EQ(U(f, "SectorCount"), dump[i].size);
      ASSERT_TRUE(FsstatRange(fs, "** Cluster Area:", &a)) << fs;
      EXPECT_EQ(U(f, "DataSector"), start + a);
      ASSERT_TRUE(FsstatRange(fs, "** Root Directory:", &a));
      EXPECT_EQ(U(f, "RootDirSector"), start + a);
      ASSERT_TRUE(FsstatRange(fs, "Total Cluster Range:", &a, &b));
      EXPECT_EQ(U(f, "ClusterCount"), b - a + 1);
    } else if (dump[i].type == 7) {
      ASSERT_TRUE(FsstatRange(fs, "Total Sector Range:", &a, &b)) << fs;
      EXPECT_EQ(U(f, "SectorCount"), b + 1);
      ASSERT_TRUE(FsstatRange(fs, "First Cluster of MFT:", &a));
      EXPECT_EQ(U(f, "MftSector"), a * U(f, "ClusterSectors"));
      ASSERT_TRUE(FsstatRange(fs, "Total Cluster Range:", &a, &b));
      EXPECT_EQ(U(f, "ClusterCount"), b + 1);
    }
  }
}

}  // namespace
}  // namespace vexa
