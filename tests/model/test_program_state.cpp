// The state a Program starts from: every field of the state record 0, one empty partition
// and its backup record, no drive open.
#include <gtest/gtest.h>

#include "model/program.h"

namespace vexa {
namespace {

TEST(ProgramState, StartsWithEveryFieldZero) {
  Program p;
  const ProgramState& s = p.State;
  EXPECT_EQ(s.Options, 0u);
  EXPECT_EQ(s.SelectedPartition, 0);
  EXPECT_EQ(s.ScheduleListRow, 0);
  EXPECT_EQ(s.ScheduleListTop, 0);
  EXPECT_EQ(s.ScheduleFlags, 0);
  EXPECT_EQ(s.NextBackup, 0);
  EXPECT_EQ(s.WindowMode, 0u);
  EXPECT_EQ(s.IntegrityFrequency, 0);  // start-up makes it 4 (Daily)
  EXPECT_EQ(s.NextIntegrityCheck, 0);
  EXPECT_EQ(s.IntegrityCheckSeconds, 0);
  EXPECT_FALSE(p.DialogReady);
  EXPECT_EQ(p.TourPage, TourPage::Welcome);

  ASSERT_EQ(p.disk.VolumeList.size(), 1u);
  ASSERT_EQ(p.Backups.size(), 1u);
  EXPECT_EQ(p.Backups[0].Marks, 0);
  EXPECT_EQ(p.Backups[0].LastBackup, 0);
  EXPECT_EQ(p.Backups[0].VerifySeconds, 0);
  EXPECT_EQ(p.Backups[0].BackupSeconds, 0);
  EXPECT_EQ(p.disk.VolumeList[0].DriveNumber, 0);
  EXPECT_EQ(p.disk.DriveCount, 0);
  EXPECT_EQ(p.disk.PartitionCount, 0);
  EXPECT_EQ(p.disk.SystemHandle(), -1);
  EXPECT_EQ(p.disk.BackupHandle(), -1);
  EXPECT_EQ(p.io.openHandles(), 0u);
  EXPECT_FALSE(p.disk.SystemMenuEnabled);
  EXPECT_FALSE(p.disk.ConfigureMenuEnabled);
  EXPECT_FALSE(p.disk.LogicalMenuEnabled);
}

// Two programs share nothing: a choice made in one is not seen by the next.
TEST(ProgramState, SecondProgramSeesNoneOfTheFirstsChoices) {
  {
    Program first;
    first.State.SelectedPartition = 3;
    first.State.ScheduleFlags = 0x184;
    first.State.NextBackup = 45000.5;
    first.State.IntegrityFrequency = 8;
    first.Backups[0].Marks = 12;
  }
  Program second;
  EXPECT_EQ(second.State.SelectedPartition, 0);
  EXPECT_EQ(second.State.ScheduleFlags, 0);
  EXPECT_EQ(second.State.NextBackup, 0);
  EXPECT_EQ(second.State.IntegrityFrequency, 0);
  EXPECT_EQ(second.Backups[0].Marks, 0);
}

}  // namespace
}  // namespace vexa
