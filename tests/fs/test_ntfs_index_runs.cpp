// A folder whose index allocation's run list is damaged (make-ntfs-fixtures.sh, by
// patch-index-runs.py): its last run made 2^31 - 1 clusters long, or its runs named twice.
// The folder lists what ntfsls and fls list of the undamaged volume, and its index buffers are
// read once each, within the allocated size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "fs/dirmodel.h"
#include "fs/ntfs_tools.h"
#include "fs/test_ntfs_image.h"
#include "model/program.h"
#include "support/devices.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

namespace img = test::ntfsimg;
namespace ntfstools = test::ntfstools;

// "Allocated size:" of the folder's index allocation, as ntfsinfo gives it.
int64_t AllocatedBytes(const std::string& part, const std::string& path) {
  const std::string out = test::run("ntfsinfo -F '" + path + "' '" + part + "' 2>/dev/null");
  const size_t at = out.find("Allocated size:", out.find("$INDEX_ALLOCATION"));
  return at == std::string::npos ? -1 : std::stoll(out.substr(at + 15));
}

TEST(NtfsIndexRuns, ADamagedRunListListsTheFolderOnceAndReadsWithinItsSize) {
  if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  // What the tools read of the folders on the volume before it was patched.
  const std::string undamaged = test::fixture("ntfs-index-part.img");
  const int64_t allocated = AllocatedBytes(undamaged, "/hostile");
  ASSERT_EQ(allocated, 10 * 4096);  // ten index buffers: the case needs several
  struct Case {
    const char* what;
    const char* name;
    int64_t allocatedBytes;  // what the patched attribute claims
  } cases[] = {
      {"undamaged", "ntfs-index", allocated},
      {"the last run 2^31 - 1 clusters long", "ntfs-index-oversized", allocated},
      {"the runs named twice", "ntfs-index-twice", 2 * allocated},
  };
  int32_t hostile = -1;  // the folder's record
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string part = test::fixture(std::string(c.name) + "-part.img");
    ASSERT_EQ(AllocatedBytes(part, "/hostile"), c.allocatedBytes);
    for (const char* folder : {"HOSTILE", "AFTER"}) {
      SCOPED_TRACE(folder);
      Program p;
      auto opener = std::make_unique<test::FactoryOpener>();
      test::ReadLog& log = opener->log;
      log.keepPlaces = true;
      opener->drives.push_back(
          test::Failing(test::File(test::fixture(std::string(c.name) + ".img")), nullptr, &log));
      p.useOpener(std::move(opener));
      disk::DiscoverDrives(p);
      disk::ReadPartitionTables(p);
      disk::BuildVolumeList(p);
      ASSERT_EQ(p.disk.PartitionCount, 1);
      p.disk.VolumeList[0].PartitionFlags = kPartitionHasBackup;
      fs::LoadSelectedPartition(p);
      log.places.clear();
      const int32_t record = img::openFolders(p, {folder});
      ASSERT_GT(record, 5);
      const std::string path = std::string("/") + (folder[0] == 'H' ? "hostile" : "after");
      ntfstools::ExpectFolderAsTheToolsList(p, undamaged, path, record);
      if (folder[0] != 'H') continue;
      hostile = record;
      // The index buffers are read in reads of one buffer: on each side each buffer once, no
      // more than the undamaged allocation holds, whatever the runs claim.
      int64_t bufferBytes = 0;
      for (const auto& [at, bytes] : log.places)
        if (bytes == 4096) bufferBytes += int64_t(bytes);
      EXPECT_EQ(bufferBytes, 2 * allocated);
    }
  }
  // The tools read the volume whose runs are named twice as the undamaged one.
  const std::string twice = test::fixture("ntfs-index-twice-part.img");
  EXPECT_EQ(ntfstools::Ntfsls(twice, "/hostile"), ntfstools::Ntfsls(undamaged, "/hostile"));
  EXPECT_EQ(ntfstools::FromTheTools(twice, "/hostile", hostile),
            ntfstools::FromTheTools(undamaged, "/hostile", hostile));
}

}  // namespace
}  // namespace vexa
