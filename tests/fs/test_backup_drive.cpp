// The backup side from an image of its own (VEXATOUR_BACKUP_DRIVES): yesterday's image of the
// same disk, whose differences the panes then show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "fs/test_fat_image.h"
#include "model/program.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

using test::ScopedEnv;
using test::ShellQuote;

// Name -> PairFlags of the model's pairs (names without their blanks).
std::map<std::string, uint8_t> FlagsByName(const Program& p) {
  std::map<std::string, uint8_t> out;
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    out[fs::TrimRight(p.fs.dir.Pairs[size_t(i)].Name)] = p.fs.dir.Pairs[size_t(i)].PairFlags;
  return out;
}

// A program as start-up makes it from the settings in force, with the root of C: loaded.
void LoadRoot(Program& p) {
  p.useOpener(std::make_unique<platform::DriveMap>(platform::DriveMap::fromEnvironment()));
  fs::LoadSystemDisks(p);
  p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  p.State.SelectedPartition = 0;
  fs::LoadSelectedPartition(p);
}

class BackupDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Yesterday's image, the backup side; today's disk is it with today's changes.
    backup = test::MakeFatDisk("backup-drive", test::FatRecipe("backup-drive"));
    ASSERT_FALSE(backup.empty());
    system = backup + ".today";
    ASSERT_TRUE(test::FatCopyFromRecipe(backup, system, test::FatRecipe("backup-drive-today")));
  }
  std::string system, backup;
};

TEST_F(BackupDrive, TheRootLoadComparesTheDiskWithItsBackupImage) {
  ScopedEnv d("VEXATOUR_DRIVES", system.c_str());
  ScopedEnv b("VEXATOUR_BACKUP_DRIVES", backup.c_str());
  Program p;
  LoadRoot(p);
  const auto flags = FlagsByName(p);
  std::set<std::string> differ, systemOnly, backupOnly, same;
  for (const auto& [name, f] : flags) {
    const uint8_t sides = f & (kPairSystem | kPairBackup);
    if (sides == kPairSystem) systemOnly.insert(name);
    else if (sides == kPairBackup) backupOnly.insert(name);
    else if (f & kPairDiffer) differ.insert(name);
    else same.insert(name);
  }
  // Deleted today: only on yesterday's image. Made today: only on the disk.
  EXPECT_EQ(backupOnly, (std::set<std::string>{"BRAVO.TXT"}));
  EXPECT_EQ(systemOnly, (std::set<std::string>{"ECHO.TXT"}));
  // A changed file differs; the folder whose file changed keeps its own entry.
  EXPECT_EQ(differ, (std::set<std::string>{"CHARLIE.TXT"}));
  EXPECT_EQ(same, (std::set<std::string>{"ALPHA.TXT", "DELTA.TXT", "DOCS"}));
  EXPECT_EQ(p.io.openHandles(), 0u);

  // A folder load reads the backup image too.
  test::OpenSystemFolder(p, test::FindPair(p, "DOCS"));
  const auto inner = FlagsByName(p);
  ASSERT_TRUE(inner.count("NOTE.TXT"));
  EXPECT_TRUE(inner.at("NOTE.TXT") & kPairDiffer);
  ASSERT_TRUE(inner.count("KEEP.TXT"));
  EXPECT_EQ(inner.at("KEEP.TXT") & kPairDiffer, 0);
  EXPECT_EQ(p.io.openHandles(), 0u);
}

TEST_F(BackupDrive, AnEmptyMemberKeepsTheDriveAsItsOwnBackup) {
  ScopedEnv d("VEXATOUR_DRIVES", system.c_str());
  for (const char* setting : {"", ":", static_cast<const char*>(nullptr)}) {
    ScopedEnv b("VEXATOUR_BACKUP_DRIVES", setting);
    Program p;
    LoadRoot(p);
    ASSERT_GT(p.fs.dir.PairCount, 0);
    for (const auto& [name, f] : FlagsByName(p)) {
      EXPECT_EQ(f & (kPairSystem | kPairBackup), kPairSystem | kPairBackup) << name;
      EXPECT_EQ(f & kPairDiffer, 0) << name << " " << (setting ? setting : "unset");
    }
  }
}

// The inspector honours the setting: its listing shows what the panes would.
TEST_F(BackupDrive, TheInspectorReadsTheBackupImageToo) {
  const char* inspect = std::getenv("VEXATOUR_INSPECT");
  ASSERT_NE(inspect, nullptr);
  const std::string base = "VEXATOUR_DRIVES=" + ShellQuote(system) + " " + ShellQuote(inspect) +
                           " dir 'C:\\'";
  const std::string same = test::run(base);
  const std::string differs = test::run("VEXATOUR_BACKUP_DRIVES=" + ShellQuote(backup) + " " + base);
  EXPECT_NE(same.find("CHARLIE.TXT"), std::string::npos);
  EXPECT_NE(same, differs);
  EXPECT_NE(differs.find("BRAVO.TXT"), std::string::npos);
  EXPECT_EQ(same.find("BRAVO.TXT"), std::string::npos);
}

}  // namespace
}  // namespace vexa
