// The inspector's operation commands on the demo disk: the backup's counts and the integrity
// check's reads, compared with fsck.fat and ntfs-3g's tools on the same partitions.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace vexa {
namespace {

std::string Q(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct DemoPartition {
  std::string letter;
  uint64_t start = 0, sectors = 0;
  std::string fs;
};

// The demo disk's partitions, from the manifest the fixture script wrote.
std::vector<DemoPartition> DemoPartitions() {
  std::vector<DemoPartition> out;
  std::ifstream m(test::fixture("demo-manifest.txt"));
  std::string line;
  char letter = 'C';
  while (std::getline(m, line)) {
    if (line.rfind("part\t", 0) != 0) continue;
    std::istringstream in(line);
    std::string kind, number, table, type;
    DemoPartition p;
    in >> kind >> number >> table >> p.start >> p.sectors >> type >> p.fs;
    p.letter = std::string(1, letter++) + ":";
    out.push_back(p);
  }
  return out;
}

std::map<std::string, int64_t> Numbers(const std::string& line) {
  std::map<std::string, int64_t> f;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    const size_t eq = w.find('=');
    if (eq == std::string::npos || eq + 1 >= w.size()) continue;
    const std::string v = w.substr(eq + 1);
    if (v.find_first_not_of("-0123456789") == std::string::npos) f[w.substr(0, eq)] = std::stoll(v);
  }
  return f;
}

class DemoDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::fixtureDir().empty());
    inspect = std::getenv("VEXATOUR_INSPECT") ? std::getenv("VEXATOUR_INSPECT") : "";
    ASSERT_FALSE(inspect.empty());
    partitions = DemoPartitions();
    ASSERT_EQ(partitions.size(), 3u);
  }
  std::string Run(const std::string& args, int* status = nullptr) {
    return test::run("VEXATOUR_DRIVES=" + Q(test::fixture("demo.img")) + " " + Q(inspect) + " " +
                         args + " 2>&1",
                     status);
  }
  // The partition as its own image file, for the other tools.
  std::string Extract(const DemoPartition& p) {
    const std::string out = test::outputDir() + "/demo-part-" + std::to_string(getpid()) + ".img";
    test::run("dd if=" + Q(test::fixture("demo.img")) + " of=" + Q(out) + " bs=512 skip=" +
              std::to_string(p.start) + " count=" + std::to_string(p.sectors) + " status=none");
    return out;
  }
  // Clusters in use and clusters of the volume, as the other tools count them.
  std::pair<int64_t, int64_t> ToolCounts(const DemoPartition& p) {
    const std::string img = Extract(p);
    std::string out;
    int64_t used = -1, total = -1;
    if (p.fs == "FAT16") {
      out = test::run("PATH=$PATH:/usr/sbin:/sbin fsck.fat -n -v " + Q(img) + " 2>&1");
      const size_t at = out.rfind(" files, ");
      if (at != std::string::npos) {
        used = std::stoll(out.substr(at + 8));
        total = std::stoll(out.substr(out.find('/', at) + 1));
      }
    } else {
      out = test::run("ntfsinfo -m -f " + Q(img) + " 2>/dev/null");
      const size_t size = out.find("Volume Size in Clusters:"), free = out.find("Free Clusters:");
      if (size != std::string::npos && free != std::string::npos) {
        total = std::stoll(out.substr(size + 24));
        used = total - std::stoll(out.substr(free + 14));
      }
    }
    std::remove(img.c_str());
    return {used, total};
  }
  // An NTFS partition's record size and the allocated size of its volume bitmap's data, as
  // ntfsinfo reads them.
  std::pair<int64_t, int64_t> BitmapSizes(const DemoPartition& p) {
    const std::string img = Extract(p);
    const std::string volume = test::run("ntfsinfo -m " + Q(img) + " 2>/dev/null");
    const std::string bitmap = test::run("ntfsinfo -i 6 " + Q(img) + " 2>/dev/null");
    std::remove(img.c_str());
    int64_t record = -1, allocated = -1;
    const size_t r = volume.find("MFT Record Size:");
    if (r != std::string::npos) record = std::stoll(volume.substr(r + 16));
    // The last one is the unnamed data attribute's, after the record's own attributes.
    const size_t a = bitmap.rfind("Allocated size:");
    if (a != std::string::npos) allocated = std::stoll(bitmap.substr(a + 15));
    return {record, allocated};
  }
  // The inspector's volume-list line of the partition.
  std::map<std::string, int64_t> VolumeFields(const DemoPartition& p) {
    std::istringstream lines(Run("volumes"));
    std::string l;
    while (std::getline(lines, l))
      if (l.rfind(p.letter + " ", 0) == 0) return Numbers(l);
    return {};
  }
  std::string inspect;
  std::vector<DemoPartition> partitions;
};

TEST_F(DemoDisk, TheBackupsCountsAgreeWithTheOtherTools) {
  for (const DemoPartition& p : partitions) {
    int status = -1;
    const std::string line = Run("backup " + p.letter, &status);
    EXPECT_EQ(status, 0) << line;
    const auto f = Numbers(line);
    const auto [used, total] = ToolCounts(p);
    ASSERT_GT(used, 0) << p.letter;
    EXPECT_EQ(f.at("FsType"), p.fs == "FAT16" ? 6 : 7) << line;
    EXPECT_EQ(f.at("UsedClusters"), used) << p.letter << " " << line;
    EXPECT_EQ(f.at("UnitCount"), used) << line;
    EXPECT_EQ(f.at("BadClusterRuns"), 0) << line;
    // Every cell holds a block, the last one perhaps in part, and the map holds them all.
    EXPECT_GE(f.at("BlockCount") * f.at("BlockSize"), used) << line;
    EXPECT_LT((f.at("BlockCount") - 1) * f.at("BlockSize"), used) << line;
    EXPECT_LE(f.at("BlockCount"), 31 * 77) << line;
    if (p.fs == "FAT16") {
      EXPECT_EQ(f.at("Steps"), used) << line;        // one step a cluster
      EXPECT_EQ(f.at("VerifyUnits"), total) << line;  // every cluster, used or not
    } else {
      EXPECT_GE(f.at("BlockSize"), 8) << line;
      EXPECT_LT(f.at("Steps"), used) << line;  // whole bytes of eight in one step
      // The NTFS verify steps over tracks: the partition's cylinders times its heads, less one.
      const auto v = VolumeFields(p);
      EXPECT_EQ(f.at("VerifyUnits"), v.at("Cylinders") * v.at("Heads") - 1) << line;
    }
  }
}

TEST_F(DemoDisk, TheIntegrityCheckReadsEveryUsedCluster) {
  for (const DemoPartition& p : partitions) {
    int status = -1;
    const std::string line = Run("integrity " + p.letter, &status);
    EXPECT_EQ(status, 0) << line;
    EXPECT_EQ(line.rfind("Result=\" No Errors found\" Failures=0 ", 0), 0u) << line;
    const auto f = Numbers(line);
    const auto [used, total] = ToolCounts(p);
    const auto v = VolumeFields(p);
    const int64_t clusterSectors = v.at("ClusterSectors");
    const int64_t sectorsPerFat = v.at("SectorsPerFat"), rootSectors = v.at("RootDirSectors");
    ASSERT_GT(clusterSectors, 0);
    const int64_t data = used * clusterSectors * 512;
    if (p.fs == "FAT16") {
      // The table, the boot sector, both FATs and the root, then the data.
      EXPECT_EQ(f.at("BytesRead"), 1024 + 512 + 2 * sectorsPerFat * 512 + rootSectors * 512 + data)
          << line;
    } else {
      // The table, the volume bitmap (whole sectors, one bit a cluster), then the data.
      const int64_t bitmap = f.at("BytesRead") - 1024 - data;
      EXPECT_GE(bitmap * 8, total) << line;
      EXPECT_EQ(bitmap % 512, 0) << line;
      // Exactly: the table, the bitmap's own record (read for its runs), the bitmap's
      // clusters as ntfsinfo gives their size, then the data.
      const auto [record, allocated] = BitmapSizes(p);
      ASSERT_GT(record, 0);
      ASSERT_GT(allocated, 0);
      EXPECT_EQ(f.at("BytesRead"), 1024 + record + allocated + data) << line;
    }
    EXPECT_LT(f.at("Reads"), used) << line;
  }
}

TEST_F(DemoDisk, ADriveThatIsNotThereAndTheUsage) {
  int status = 0;
  std::string out = Run("backup F:", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("no drive F:"), std::string::npos) << out;
  out = Run("integrity 7:", &status);
  EXPECT_EQ(status, 2);
  out = Run("", &status);
  EXPECT_NE(out.find("backup [X:]"), std::string::npos) << out;
  EXPECT_NE(out.find("integrity [X:]"), std::string::npos) << out;
  // C: when no drive is named.
  EXPECT_EQ(Run("backup"), Run("backup C:"));
  EXPECT_EQ(Run("integrity c"), Run("integrity C:"));
}

// The files backup of C: prints the report and the counts; on the disk at rest nothing
// changed, and the counts are what mtools lists below the root (files of no bytes have no
// cluster, and no entry).
TEST_F(DemoDisk, TheFilesBackupReportsTheTreeOfC) {
  int status = -1;
  const std::string out = Run("files-backup", &status);
  EXPECT_EQ(status, 0) << out;
  int folders = 0, files = 0;
  for (const std::string& line : test::lines(test::run(
           "MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " + Q(test::fixture("demo.img") + "@@63S") + " ::/"))) {
    if (line.size() < 14 || line[0] == ' ' || line.rfind("Directory for", 0) == 0) continue;
    if (line.rfind(".  ", 0) == 0 || line.rfind(".. ", 0) == 0) continue;
    if (line.find("<DIR>") != std::string::npos) {
      ++folders;
      continue;
    }
    const size_t size = line.find_first_of("0123456789", 12);
    if (size != std::string::npos && std::stoll(line.substr(size)) != 0) ++files;
  }
  const auto l = test::lines(out);
  ASSERT_EQ(l.size(), 2u) << out;
  EXPECT_EQ(l[0].rfind("Report=\"VexaCopy checked " + std::to_string(folders) + " directories and " +
                           std::to_string(files) + " files. There were no changes since your last backup. ",
                       0),
            0u)
      << l[0];
  const auto f = Numbers(l[1]);
  EXPECT_EQ(f.at("FolderCount"), folders);
  EXPECT_EQ(f.at("FileCount"), files);
  EXPECT_EQ(f.at("ChangeCount"), 0);
  EXPECT_EQ(f.at("BytesChanged"), 0);

  // Today's disk lost a file of the root since the demo disk was backed up: one deletion,
  // whose folder is the root, and no bytes.
  const std::string today = test::outputDir() + "/demo-today-" + std::to_string(getpid()) + ".img";
  test::run("cp " + Q(test::fixture("demo.img")) + " " + Q(today) +
            " && MTOOLS_SKIP_CHECK=1 mdel -i " + Q(today + "@@63S") + " ::/CONFIG.SYS");
  const std::string changed = test::run("VEXATOUR_DRIVES=" + Q(today) + " VEXATOUR_BACKUP_DRIVES=" +
                                            Q(test::fixture("demo.img")) + " " + Q(inspect) +
                                            " files-backup 2>&1",
                                        &status);
  std::remove(today.c_str());
  EXPECT_EQ(status, 0) << changed;
  const auto c = test::lines(changed);
  ASSERT_EQ(c.size(), 3u) << changed;
  EXPECT_NE(c[0].find("There was 1 file or directory that changed since your last backup. Total "
                      "data transfered equals 0 bytes. "),
            std::string::npos)
      << c[0];
  EXPECT_EQ(Numbers(c[1]).at("FileCount"), files - 1);
  EXPECT_EQ(c[2], "Change Name=\"C:\\\\\" Kind=deletion Size=0");

  EXPECT_NE(Run("", &status).find("files-backup"), std::string::npos);
  EXPECT_EQ(Run("files-backup D:", &status).find("takes no arguments") != std::string::npos, true);
  EXPECT_EQ(status, 2);
}

// The system version the windows would believe they run on: the map's rows follow the major
// version (34 rows of 77 cells from version 5), the option winning over the setting; any
// platform but NT is refused as the tour refuses it.
TEST_F(DemoDisk, TheMapFollowsTheSystemVersion) {
  struct Case {
    const char* env;
    const char* option;
    int64_t capacity;
  } cases[] = {
      {"", "", 31 * 77},
      {"VEXATOUR_NT_MAJOR=5", "", 34 * 77},
      {"", "--nt-major 5", 34 * 77},
      {"VEXATOUR_NT_MAJOR=5", "--nt-major=4", 31 * 77},
      {"VEXATOUR_NT_MAJOR=4", "--nt-major 5", 34 * 77},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string line = test::run(std::string("env ") + c.env + " VEXATOUR_DRIVES=" +
                                           Q(test::fixture("demo.img")) + " " + Q(inspect) + " " +
                                           c.option + " backup C: 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << line;
    const auto f = Numbers(line);
    // The FAT verify's blocks: the fewest whole clusters a cell that put every cell on the map.
    const int64_t units = f.at("VerifyUnits");
    const int64_t size = (units + c.capacity - 1) / c.capacity;
    EXPECT_EQ(f.at("VerifyBlockSize"), size) << c.env << " " << c.option << ": " << line;
    EXPECT_EQ(f.at("VerifyBlockCount"), (units + size - 1) / size) << line;
  }
  // On the demo disk's C: the windows of version 5 show 2465 cells of 13 clusters.
  const auto five = Numbers(Run("--nt-major 5 backup"));
  EXPECT_EQ(five.at("VerifyBlockSize"), 13);
  EXPECT_EQ(five.at("VerifyBlockCount"), 2465);

  int status = -1;
  const std::string refused = test::run("VEXATOUR_PLATFORM_ID=1 VEXATOUR_DRIVES=" +
                                            Q(test::fixture("demo.img")) + " " + Q(inspect) +
                                            " backup 2>&1",
                                        &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(refused,
            "vexatour-inspect: This program Is designed specifically for Windows NT.\n");
}

// A check that fails still ran: exit status 0, the result line says so.
TEST_F(DemoDisk, AFailedCheckStillExitsZero) {
  const std::string cut = test::outputDir() + "/demo-cut-" + std::to_string(getpid()) + ".img";
  // The backup is an image of a smaller disk, which ends inside the first files' clusters of
  // today's C:. Its own table and boot sector say so (an image shorter than they say is no
  // backup at all): its C: has the sectors up to there.
  const uint64_t end = partitions[0].start + 600, sectors = end - partitions[0].start;
  test::run("head -c " + std::to_string(end * 512) + " " + Q(test::fixture("demo.img")) + " > " +
            Q(cut) + " && echo 'start=" + std::to_string(partitions[0].start) + ", size=" +
            std::to_string(sectors) + ", type=6' | sfdisk -q " + Q(cut) + " >/dev/null");
  {
    // The FAT boot sector's 32-bit count of sectors (its 16-bit one is 0 on this volume).
    std::fstream f(cut, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(partitions[0].start * 512 + 32));
    for (int i = 0; i < 4; ++i) f.put(char(sectors >> (8 * i)));
    ASSERT_TRUE(f.good());
  }
  int status = -1;
  const std::string line = test::run("VEXATOUR_DRIVES=" + Q(test::fixture("demo.img")) +
                                         " VEXATOUR_BACKUP_DRIVES=" + Q(cut) + " " + Q(inspect) +
                                         " integrity C: 2>&1",
                                     &status);
  std::remove(cut.c_str());
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(line.rfind("Result=\" Bad clusters were detected on logical Backup drive C:\" Failures=1 ", 0),
            0u)
      << line;
}

}  // namespace
}  // namespace vexa
