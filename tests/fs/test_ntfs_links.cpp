// Files with several names (hard links, which libntfs-3g's ntfs_link writes in the POSIX name
// space; make-ntfs-fixtures.sh): every name of a record that stands in a folder is listed
// there. The pairs each folder shows are made from what ntfsls lists (the records, every name
// but the DOS ones) and ntfsinfo says of each record's names (their folder and name space),
// and checked against fls.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fs/dirmodel.h"
#include "fs/ntfs_tools.h"
#include "fs/test_ntfs_image.h"
#include "model/program.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

namespace img = test::ntfsimg;
namespace ntfstools = test::ntfstools;

class NtfsLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  }
  const std::string disk = test::fixture("ntfs-links.img");
  const std::string part = test::fixture("ntfs-links-part.img");
};

// Every folder on both sides: one pair for each name of a record that stands in it, as the
// tools list them.
TEST_F(NtfsLinks, EveryFolderListsEachNameOfItsRecords) {
  struct Folder {
    std::string path;
    std::vector<std::string> open;  // the pairs opened from the root
    size_t pairs;
  } folders[] = {
      // file number.txt with its DOS name and two links, posix alone.txt with one, and the
      // folders one, two, many.
      {"/", {}, 8},
      {"/one", {"ONE"}, 1},
      {"/two", {"TWO"}, 1},
      {"/many", {"MANY"}, 100},
  };
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.path);
    Program p;
    img::readDisk(p, disk);
    ASSERT_EQ(p.disk.PartitionCount, 1);
    fs::LoadSelectedPartition(p);
    const int32_t record = img::openFolders(p, f.open);
    ASSERT_GE(record, 5);
    EXPECT_EQ(ntfstools::ExpectFolderAsTheToolsList(p, part, f.path, record), f.pairs);
  }
}

// The two faults a second long name caused in the root: a link that sorts after the DOS name
// took the DOS name's place beside it, and the link that sorts before it was not listed.
TEST_F(NtfsLinks, TheDosNameKeepsItsOwnLongNameAndEachLinkIsListed) {
  Program p;
  img::readDisk(p, disk);
  fs::LoadSelectedPartition(p);
  std::map<std::string, std::string> longNames;
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    longNames[p.fs.dir.Pairs[size_t(i)].Name] = p.fs.dir.Pairs[size_t(i)].SystemLongName.str();
  EXPECT_EQ(longNames["FILENU~1.TXT"], "file number.txt");
  EXPECT_EQ(longNames.count("aa first link.txt"), 1u);
  EXPECT_EQ(longNames.count("zz hard link.txt"), 1u);
}

}  // namespace
}  // namespace vexa
