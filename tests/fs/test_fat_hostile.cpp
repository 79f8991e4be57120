// FAT disks that make a reader's work follow what a boot sector or a FAT claims rather than
// what the disk holds: chains cross-linked by tens of thousands of entries or looping on one
// cluster, a root chained through the whole volume, a folder longer than a folder can be, a
// FAT of 2^28 entries on a sparse image, 127 partitions. Each is made by the real tools and
// patched (tests/fixtures/make-hostile-fat.sh); the inspector lists and counts what the disk
// holds, as the script worked it out from the bytes it wrote. Time and memory: bench/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace vexa {
namespace {

struct Built {
  std::string image;
  std::map<std::string, long long> want;  // the script's last line, key=value
  std::string error;
};

// The images' folder, removed when the tests end (the images are tens of megabytes).
struct ImageDir {
  std::string path = test::outputDir() + "/fat-hostile-" + std::to_string(getpid());
  ~ImageDir() { test::run("rm -rf '" + path + "'"); }
};

// Each kind once for the whole suite.
const Built& Make(const std::string& kind) {
  static ImageDir images;
  static std::map<std::string, Built> made;
  auto it = made.find(kind);
  if (it != made.end()) return it->second;
  Built b;
  const std::string& dir = images.path;
  b.image = dir + "/" + kind + ".img";
  int status = 0;
  const std::string out = test::run("mkdir -p '" + dir + "' && bash '" +
                                        test::fixtureScript("make-hostile-fat.sh") + "' " + kind +
                                        " '" + b.image + "' 2>&1",
                                    &status);
  if (status != 0) b.error = out;
  const auto lines = test::lines(out);
  if (!lines.empty()) {
    std::istringstream words(lines.back());
    std::string w;
    while (words >> w) {
      const size_t eq = w.find('=');
      if (eq != std::string::npos) b.want[w.substr(0, eq)] = std::stoll(w.substr(eq + 1));
    }
  }
  return made.emplace(kind, std::move(b)).first->second;
}

struct Inspected {
  std::string out;
  int status = 0;
};

Inspected Inspect(const std::string& image, const std::string& backup, const std::string& cmd) {
  const char* inspect = std::getenv("VEXATOUR_INSPECT");
  Inspected r;
  if (!inspect) return r;
  std::string env = "VEXATOUR_DRIVES='" + image + "' ";
  if (!backup.empty()) env += "VEXATOUR_BACKUP_DRIVES='" + backup + "' ";
  r.out = test::run(env + "'" + inspect + "' " + cmd + " 2>&1", &r.status);
  return r;
}

long long Field(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("\\b" + name + "=(\\d+)"))) return -1;
  return std::stoll(m[1]);
}

int Count(const std::string& text, const std::string& lineStart) {
  int n = 0;
  for (const std::string& l : test::lines(text))
    if (l.compare(0, lineStart.size(), lineStart) == 0) ++n;
  return n;
}

class FatHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEXATOUR_INSPECT")) GTEST_SKIP() << "VEXATOUR_INSPECT is not set";
  }
};

// Listings: the pairs of a folder, each the same on both sides, and what the files backup
// walked and counted.
TEST_F(FatHostile, ChainsThatCrossLoopOrRunThroughTheVolumeListWhatTheFolderHolds) {
  struct Case {
    const char* what;
    const char* kind;
    bool backupImage;  // the kind's OUT.backup as the backup side
    const char* folder;
    int pairs;            // listed in `folder`
    long long files;      // the files backup's FileCount
    long long folders;    // and FolderCount
    long long changes;    // and ChangeCount
  } cases[] = {
      {"64,000 entries on one chain", "crosslink", false, "C:\\", 64000, 64000, 0, 0},
      {"the same, the backup's chain ending in another mark", "crosslink", true, "C:\\", 64000,
       64000, 0, 64000},
      {"64,000 entries on a cluster that names itself", "selfloop", false, "C:\\", 64000, 64000,
       0, 0},
      {"a FAT32 root through every cluster: 65,536 slots", "rootloop", false, "C:\\", 65536,
       65536, 0, 0},
      {"a FAT16 folder of 67,200 slots: 65,536", "foldercap", false, "C:\\BIG", 65536, 65536, 1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Built& b = Make(c.kind);
    ASSERT_TRUE(b.error.empty()) << b.error;
    const std::string backup = c.backupImage ? b.image + ".backup" : "";
    if (b.want.count("pairs")) {
      EXPECT_EQ(c.pairs, b.want.at("pairs"));
    }
    const Inspected dir = Inspect(b.image, backup, std::string("dir '") + c.folder + "'");
    ASSERT_EQ(dir.status, 0) << dir.out.substr(0, 2000);
    EXPECT_EQ(Count(dir.out, "PairFlags="), c.pairs);
    EXPECT_EQ(Count(dir.out, "PairFlags=0x03 "), c.pairs);  // every one on both sides
    const Inspected files = Inspect(b.image, backup, "files-backup");
    ASSERT_EQ(files.status, 0) << files.out.substr(0, 2000);
    EXPECT_EQ(Field(files.out, "FileCount"), c.files);
    EXPECT_EQ(Field(files.out, "FolderCount"), c.folders);
    EXPECT_EQ(Field(files.out, "ChangeCount"), c.changes);
    EXPECT_EQ(Count(files.out, "Change Name="), c.changes);
  }
}

// A FAT that claims 2^28 entries on a sparse 130 GiB image: what is in use is counted, the
// root (in the hole behind the claimed FATs) is empty, and the check reads every FAT sector
// and every used cluster without a fault.
TEST_F(FatHostile, AClaimedFatOfTwoToTheTwentyEightEntriesIsCountedAsItIs) {
  const Built& b = Make("sparsefat");
  ASSERT_TRUE(b.error.empty()) << b.error;
  ASSERT_TRUE(b.want.count("used"));
  const Inspected volumes = Inspect(b.image, "", "volumes");
  EXPECT_EQ(Field(volumes.out, "SectorsPerFat"), 1 << 21);
  EXPECT_EQ(Field(volumes.out, "ClusterCount"), b.want.at("clusters"));
  EXPECT_EQ(Field(volumes.out, "UsedClusters"), b.want.at("used"));
  EXPECT_EQ(Count(Inspect(b.image, "", "dir 'C:\\'").out, "PairFlags="), 0);
  EXPECT_EQ(Field(Inspect(b.image, "", "backup C:").out, "UsedClusters"), b.want.at("used"));
  const Inspected check = Inspect(b.image, "", "integrity C:");
  EXPECT_NE(check.out.find("Result=\" No Errors found\""), std::string::npos) << check.out;
  // The table and the boot sector, the first FAT's sectors of the clusters, the second FAT
  // whole, and the used clusters.
  const long long fat1 = (b.want.at("clusters") + 2 + 127) / 128 * 512;
  EXPECT_EQ(Field(check.out, "BytesRead"),
            1024 + 512 + fat1 + (512LL << 21) + 512 * b.want.at("used"));
}

// 127 FAT32 partitions of a 2 TiB GUID disk, each claiming a FAT of 128 MiB: every one is in
// the volume list with its one used cluster (the root's).
TEST_F(FatHostile, ManyPartitionsEachClaimingALargeFatAreAllCounted) {
  const Built& b = Make("manyparts");
  ASSERT_TRUE(b.error.empty()) << b.error;
  const Inspected volumes = Inspect(b.image, "", "volumes");
  ASSERT_EQ(volumes.status, 0) << volumes.out;
  int counted = 0, listed = 0;
  for (const std::string& l : test::lines(volumes.out)) {
    if (Field(l, "SectorsPerFat") < 0) continue;
    ++listed;
    if (Field(l, "SectorsPerFat") == (1 << 18) && Field(l, "UsedClusters") == b.want.at("used"))
      ++counted;
  }
  EXPECT_EQ(listed, b.want.at("volumes"));
  EXPECT_EQ(counted, b.want.at("volumes"));
  EXPECT_EQ(Count(Inspect(b.image, "", "dir 'C:\\'").out, "PairFlags="), 0);
}

}  // namespace
}  // namespace vexa
