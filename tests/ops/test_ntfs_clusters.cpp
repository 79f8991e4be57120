// An NTFS volume of 2 MiB clusters (mkntfs -c 2097152; make-ntfs-fixtures.sh), whose boot
// sector gives the sectors per cluster as a negative power of two (0xF4: 2^12): every figure
// that follows from the cluster size against what ntfs-3g reads of the same volume, its
// folders against ntfsls and ntfsinfo (fls reads no such volume), and the operations over it.
#include <gtest/gtest.h>

#include <string>

#include "fs/dirmodel.h"
#include "fs/ntfs_tools.h"
#include "fs/test_ntfs_image.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/integrity.h"
#include "ops/op_images.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using test::Recorded;
using namespace test::ops_img;
namespace ntfstools = test::ntfstools;

// A number ntfsinfo -m prints after `field`.
int64_t Ntfsinfo(const std::string& out, const std::string& field) {
  const size_t at = out.find(field);
  return at == std::string::npos ? -1 : std::stoll(out.substr(at + field.size()));
}

class TwoMebibyteClusters : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  }
  const std::string disk = test::fixture("ntfs-2m.img");
  const std::string part = test::fixture("ntfs-2m-part.img");
};

TEST_F(TwoMebibyteClusters, TheVolumesFiguresAreNtfs3gs) {
  const std::string info = test::run("ntfsinfo -m -f '" + part + "' 2>/dev/null");
  ASSERT_EQ(Ntfsinfo(info, "Cluster Size:"), 2097152);
  Recorded r;
  StartOn(r.p, disk);
  ASSERT_EQ(r.p.disk.PartitionCount, 1);
  const Partition& e = r.p.partition(0);
  EXPECT_EQ(e.FsType, kFsNtfs);
  EXPECT_EQ(e.ClusterSectors, 4096);
  EXPECT_EQ(int64_t(e.ClusterCount), Ntfsinfo(info, "Volume Size in Clusters:"));
  EXPECT_EQ(int64_t(e.UsedClusters), NtfsinfoUsedClusters(part));
  EXPECT_EQ(e.MftSector, double(Ntfsinfo(info, "LCN of Data Attribute for FILE_MFT:") * 4096));
  EXPECT_EQ(int64_t(e.RecordSectors) * 512, Ntfsinfo(info, "MFT Record Size:"));
  EXPECT_EQ(int64_t(e.IndexBufferSectors) * 512, Ntfsinfo(info, "Index Block Size:"));
}

TEST_F(TwoMebibyteClusters, TheFoldersAreTheToolsAndTheOperationsFindNoDamage) {
  Recorded r;
  StartOn(r.p, disk);
  fs::LoadSelectedPartition(r.p);
  EXPECT_EQ(ntfstools::ExpectFolderAsTheToolsList(r.p, part, "/", 5, false), 4u);
  // The folder's index buffers share one cluster: several of them in its allocated size.
  const std::string index = test::run("ntfsinfo -F /docs '" + part + "' 2>/dev/null");
  const size_t allocation = index.find("$INDEX_ALLOCATION");
  ASSERT_NE(allocation, std::string::npos);
  EXPECT_EQ(Ntfsinfo(index.substr(allocation), "Allocated size:"), 2097152);
  EXPECT_GE(Ntfsinfo(index.substr(allocation), "Data size:"), 4 * 4096);
  const int32_t docs = test::ntfsimg::openFolders(r.p, {"DOCS"});
  ASSERT_GT(docs, 5);
  EXPECT_EQ(ntfstools::ExpectFolderAsTheToolsList(r.p, part, "/docs", docs, false), 60u);

  Recorded check;
  StartOn(check.p, disk);
  ops::CheckBackupIntegrity(check.p);
  EXPECT_EQ(check.p.ops.IntegrityResult, " No Errors found");

  Recorded backup;
  StartOn(backup.p, disk);
  test::BackupSteps(backup.p);
  EXPECT_EQ(int64_t(backup.p.progress.UnitCount), NtfsinfoUsedClusters(part));
  EXPECT_EQ(backup.p.ops.IntegrityResult, " No Errors found");
  EXPECT_EQ(backup.p.ops.IntegrityFailures, 0);

  Recorded files;
  StartOn(files.p, disk);
  ops::FilesBackup(files.p, ops::Form::Manual);
  EXPECT_EQ(files.p.ops.files.ChangeCount, 0);
  EXPECT_GE(files.p.fs.walk.FileCount, 62);
}

}  // namespace
}  // namespace vexa
