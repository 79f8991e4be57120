// The backup and the restore as the tour runs them, on the real main window: the verify map
// and the backup map drawn cell by cell, the status panel, the bar, the directory view back,
// the selection list's new status, and the tour at its next page. The integrity check's
// failure through a drive that fails one sector; the restore's two messages, and the restore
// called off by No.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>
#include <regex>

#include "fs/dirmodel.h"
#include "fs/test_fat_image.h"
#include "ops/progress.h"
#include "platform/dates.h"
#include "support/devices.h"
#include "support_qt/drawn_like.h"
#include "shell/harness.h"
#include "tour/operation_spy.h"
#include "views/text.h"

namespace vexa {
namespace {

using test::drawnLike;

using test::Cell;
using test::TourRun;

constexpr char kLoadCaption[] = "VexaCopy Backup and Restore Strategy for Windows NT";

int ceilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

// The blocks of a FAT partition's map over `units` units.
struct Blocks {
  int size, cells;
};
Blocks fatBlocks(int64_t units, int capacity) {
  const int size = ceilDiv(units, capacity);
  return {size, ceilDiv(units, size)};
}

// The used clusters of the demo disk's first partition as mtools counts them: all clusters
// less the free ones.
int64_t usedClustersByMtools(const Partition& part) {
  const std::string out = test::run("MTOOLS_SKIP_CHECK=1 mdir -i " + test::fixture("demo.img") + "@@63S ::/");
  std::smatch m;
  std::string digits;
  if (std::regex_search(out, m, std::regex("([0-9 ]+) bytes free"))) {
    for (char c : m[1].str())
      if (c != ' ') digits += c;
  }
  if (digits.empty()) return -1;
  return int64_t(part.ClusterCount) - std::stoll(digits) / (int64_t(part.ClusterSectors) * 512);
}

// The tour stands at `page` with its window shown.
void standAt(TourRun& r, int page) {
  r.p->TourPage = int16_t(page);
  r.w->tour->Show();
}

// Monday, July 14, 1997, 10:00 am (made when asked: the date helpers are not ready before main).
double monday() { return platform::DateSerial(1997, 7, 14) + platform::TimeSerial(10, 0, 0); }

TEST(BackupFromTheTour, VerifyThenBackupThenTheDirectoryAndPageTwo) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.p->useClock(std::make_unique<ManualClock>(monday(), 5000));
  r.startToPage1();
  ASSERT_EQ(r.p->TourPage, TourPage::InitialBackup);
  forms::frmMain& m = *r.w->main.peek();
  const Partition part = r.p->partition(0);
  ASSERT_TRUE(IsFat16(part.FsType));
  const int64_t used = usedClustersByMtools(part);
  ASSERT_GT(used, 0);
  const int capacity = r.p->view.MapCapacity, rows = r.p->view.MapRows;

  test::OperationSpy spy(r);
  bool checkSeen = false;
  spy.duringCheck = [&] {
    checkSeen = true;
    // The progress view is still up behind the dialog: every value clear of its caption.
    test::expectClear(m.Status4, m.Status5);
    test::expectClear(m.Status10, m.Status11);
  };
  QTest::mouseClick(m.Command1, Qt::LeftButton);

  // The verify: every cluster, one green cell a block.
  ASSERT_TRUE(spy.verifyShot);
  const Blocks v = fatBlocks(part.ClusterCount, capacity);
  {
    SCOPED_TRACE("verify");
    test::expectMap(spy.afterVerify.map, rows, v.cells, Cell::Verify);
    auto& t = spy.afterVerify.text;
    EXPECT_EQ(spy.afterVerify.frameCaption, "Verify Status");
    EXPECT_EQ(t["Status1"], "Verifying Logical drive C: on a simulated backup disk");
    EXPECT_EQ(t["Status2"], "Each Block equals " + std::to_string(v.size) + " clusters");
    EXPECT_EQ(t["Status4"], "Clusters remaining on this partition equals");
    EXPECT_EQ(t["Status5"], "0");
    EXPECT_EQ(t["Status6"], "100%");
    EXPECT_EQ(t["Status9"], "Estimated time equals 00:00:00");
    EXPECT_EQ(t["Status12"], "Verifying a MSDOS partition");
    EXPECT_EQ(test::barEnd(spy.afterVerify.bar), ops::kBarLastX + 1);
  }

  // The backup: the used clusters, one blue cell a block.
  ASSERT_TRUE(spy.copyShot);
  const Blocks b = fatBlocks(used, capacity);
  {
    SCOPED_TRACE("backup");
    test::expectMap(spy.afterCopy.map, rows, b.cells, Cell::Backup);
    auto& t = spy.afterCopy.text;
    EXPECT_EQ(spy.afterCopy.frameCaption, "Backup Status");
    EXPECT_EQ(t["Status1"], "Backing up Logical drive C: on a simulated backup disk");
    EXPECT_EQ(t["Status2"], "Each Block equals " + std::to_string(b.size) + " clusters");
    EXPECT_EQ(t["Status4"], "Clusters remaining on this partition equals");
    EXPECT_EQ(t["Status5"], "0");
    EXPECT_EQ(t["Status6"], "100%");
    EXPECT_EQ(t["Status10"], "Elapsed time equals");
    EXPECT_EQ(t["Status11"], "00:00:00");  // the test's clock stands still
    EXPECT_EQ(t["Status12"], "Backing up a MSDOS partition");
    EXPECT_EQ(test::barEnd(spy.afterCopy.bar), ops::kBarLastX + 1);
    // Places: each value at its own place or, where its caption's text needs it, behind it.
    EXPECT_GE(spy.afterCopy.x["Status5"], kit::px(3420));
    EXPECT_GE(spy.afterCopy.x["Status11"], kit::px(1620));
    EXPECT_EQ(spy.afterCopy.x["Status6"], kit::px(5100));
    EXPECT_EQ(kit::leftTw(m.Status5), 3420);
  }
  EXPECT_TRUE(checkSeen) << "the integrity check ran";
  EXPECT_EQ(r.p->ops.IntegrityFailures, 0);

  // The directory view is back.
  for (QWidget* hidden : {static_cast<QWidget*>(m.Imagebox), static_cast<QWidget*>(m.LegendFrame),
                          static_cast<QWidget*>(m.ProgressFrame), static_cast<QWidget*>(m.ProgressBox)})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  for (QWidget* shown : {static_cast<QWidget*>(m.Picture1), static_cast<QWidget*>(m.Picture2),
                         static_cast<QWidget*>(m.Selectbox), static_cast<QWidget*>(m.Label1)})
    EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
  EXPECT_FALSE(r.w->integrity.loaded());

  // The selection list's bar shows the time of the backup.
  EXPECT_EQ(r.p->Backups[0].LastBackup, monday());
  const QImage want = drawnLike(*m.SelectIndex, {{{4, 2}, "C:"},
                                                 {{24, 2}, "Last Backup - Monday - July 14, 1997 at 10:00 am"}});
  EXPECT_TRUE(m.SelectIndex->picture() == want);

  // The tour at page 2, in a window made afresh.
  EXPECT_EQ(r.p->TourPage, TourPage::BackedUp);
  forms::frmTour* t = r.w->tour.peek();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isVisible());
  EXPECT_EQ(t->caption(), kLoadCaption);
  EXPECT_TRUE(t->Command1->isVisibleTo(t));
  EXPECT_FALSE(m.Image1->isVisibleTo(&m));
  test::saveShot(&m, "backup-done-main");
}

// The user clicks Restore while the backup runs: the windows go on painting, but the click is
// dropped, then and after the backup.
TEST(BackupFromTheTour, AClickDuringTheBackupDoesNothing) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  forms::frmMain& m = *r.w->main.peek();
  test::OperationSpy spy(r);
  bool posted = false;
  spy.onOperation = [&] {
    if (posted) return;
    posted = true;
    const QPointF at(m.Command2->width() / 2.0, m.Command2->height() / 2.0);
    const QPointF global = m.Command2->mapToGlobal(at);
    QCoreApplication::postEvent(m.Command2, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(m.Command2, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  };
  std::vector<int> pagesAtClick;
  QObject::connect(m.Command2, &kit::Button::Click, &r.context,
                   [&] { pagesAtClick.push_back(r.p->TourPage); });
  QTest::mouseClick(m.Command1, Qt::LeftButton);
  ASSERT_TRUE(posted);
  ASSERT_EQ(r.p->TourPage, TourPage::BackedUp);
  for (int i = 0; i < 50 && pagesAtClick.empty(); ++i) QTest::qWait(10);
  EXPECT_TRUE(pagesAtClick.empty()) << "the click reached its button";
  EXPECT_EQ(r.p->TourPage, TourPage::BackedUp);
  EXPECT_FALSE(r.w->message.loaded());
}

TEST(BackupFromTheTour, ABadSectorInTheDataAreaWarnsOfDriveCAndTheTourGoesOn) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  // The demo disk as a drive that fails every read covering the sector chosen below, as a
  // sector gone bad would.
  auto bad = std::make_shared<test::BadPlaces>();
  TourRun r;
  auto opener = std::make_unique<test::FactoryOpener>();
  opener->drives.push_back(test::Failing(test::File(test::fixture("demo.img")), bad));
  r.p->useOpener(std::move(opener));
  r.startToPage1();
  forms::frmMain& m = *r.w->main.peek();
  // A sector of a file's data, which only the integrity check reads: COMMAND.COM's first.
  const DirModel& d = r.p->fs.dir;
  int32_t start = 0;
  for (int32_t i = 0; i < d.PairCount; ++i)
    if (d.Pairs[size_t(i)].Name.rfind("COMMAND.COM", 0) == 0) start = d.Entries[size_t(d.Pairs[size_t(i)].SystemEntry)].Start;
  ASSERT_GE(start, 2);
  const Partition& part = r.p->partition(0);
  bad->sectors = {uint64_t(part.DataSector) + uint64_t(start - 2) * part.ClusterSectors};

  test::MessageAnswers answers(r, {"Close"});
  // The warning comes after the check and before the directory view.
  bool dialogGone = false, progressViewUp = false;
  answers.onMessage = [&] {
    dialogGone = !r.w->integrity.loaded();
    progressViewUp = m.Imagebox->isVisible();
  };
  QTest::mouseClick(m.Command1, Qt::LeftButton);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_TRUE(dialogGone);
  EXPECT_TRUE(progressViewUp);
  EXPECT_EQ(answers.modes[0], 0) << "no buttons: the user closes it";
  EXPECT_EQ(answers.texts[0],
            " Bad clusters were detected on logical Backup drive C:. Perform a Verify on the logical "
            "drives noted to check for futher drive degradation. Backup the logical drive(s) again "
            "to relocate around newly found bad clusters.");
  EXPECT_EQ(r.p->ops.IntegrityFailures, 1);
  EXPECT_EQ(r.p->TourPage, TourPage::BackedUp);
  ASSERT_NE(r.w->tour.peek(), nullptr);
  EXPECT_TRUE(r.w->tour.peek()->isVisible());
  EXPECT_FALSE(m.Imagebox->isVisible());
}

const char kRestoreNotice[] =
    "In the real program, upon completiton of the Restore operation, the system would be restarted "
    "so that the operating system will detect the changes about to be made to the DOS drive. To "
    "resume the tour click on the Close button.";
const char kRestoreQuestion[] =
    " Logical drive C: is selected for restoration. Are you absolutely sure?";

struct RestoreCase {
  const char* name;
  const char* confirmation;  // the answer to the second message
  bool restores;
};

const RestoreCase kRestoreCases[] = {
    {"Yes", "Yes", true},
    {"the Close command", "Close", true},
    {"No", "No", false},
};

TEST(RestoreFromTheTour, TwoMessagesThenTheRestoreUnlessTheAnswerIsNo) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (const RestoreCase& c : kRestoreCases) {
    SCOPED_TRACE(c.name);
    TourRun r;
    r.startToPage1();
    forms::frmMain& m = *r.w->main.peek();
    standAt(r, TourPage::Restore);
    ASSERT_TRUE(m.Image1->isVisibleTo(&m));
    const int64_t used = usedClustersByMtools(r.p->partition(0));
    const PartitionBackupState before = r.p->Backups[0];
    const int32_t pairsBefore = r.p->fs.dir.PairCount;

    test::OperationSpy spy(r);
    test::MessageAnswers answers(r, {"Close", c.confirmation});
    QTest::mouseClick(m.Command2, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(answers.allGiven());
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_EQ(answers.texts[0], kRestoreNotice);
    EXPECT_EQ(answers.texts[1], kRestoreQuestion);
    EXPECT_EQ(answers.modes, (std::vector<uint8_t>{0, 2}));
    // The Restore button set the restore's mode before the demonstration began.
    EXPECT_EQ(answers.operationModes, (std::vector<bool>{true, true}));
    // The restore stores no time of its own.
    EXPECT_EQ(r.p->Backups[0].LastBackup, before.LastBackup);
    EXPECT_EQ(r.p->Backups[0].BackupSeconds, before.BackupSeconds);

    forms::frmTour* t = r.w->tour.peek();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_FALSE(m.Imagebox->isVisible()) << "the directory view";
    EXPECT_TRUE(m.Picture1->isVisible());
    if (c.restores) {
      EXPECT_EQ(spy.operations, 1);
      EXPECT_EQ(m.ProgressFrame->caption(), "Restore Status");
      EXPECT_EQ(m.Status1->caption(), "Restoring Logical drive C: from  a simulated backup disk");
      EXPECT_EQ(m.Status12->caption(), "Restoring a MSDOS partition");
      EXPECT_EQ(m.Status6->caption(), "100%");
      const Blocks b = fatBlocks(used, r.p->view.MapCapacity);
      test::expectMap(m.Imagebox->picture(), r.p->view.MapRows, b.cells, Cell::Restore);
      EXPECT_EQ(r.p->TourPage, TourPage::FilesBackup);
      EXPECT_EQ(t->caption(), "Maintaining a frequent Backup schedule");
      EXPECT_FALSE(m.Image1->isVisibleTo(&m));
    } else {
      // Called off: nothing of the restore ran, and the tour asks for Restore again.
      EXPECT_EQ(spy.operations, 0);
      EXPECT_EQ(r.p->fs.dir.PairCount, pairsBefore);
      EXPECT_NE(m.ProgressFrame->caption(), "Restore Status");
      EXPECT_EQ(r.p->TourPage, TourPage::Restore);
      EXPECT_EQ(t->caption(), "Restoring Disks and Partitions");
      EXPECT_TRUE(m.Image1->isVisibleTo(&m));
      EXPECT_EQ(kit::leftTw(m.Image1), 1380);
      EXPECT_EQ(kit::topTw(m.Image1), 60);
      EXPECT_FALSE(t->Command1->isVisibleTo(t)) << "page 3 goes on only by Restore";
    }
  }
}

// A FAT16 partition of exactly 65,000 clusters (of one sector each), made by mkfs.fat. The
// partition fills five cylinders less the first track, as the legacy layout has it; the
// reserved sectors take up what the clusters leave.
std::string disk65000() {
  static const std::string path = test::FatDiskFromRecipe(
      "tour-images", "disk65000",
      {"sectors=80262", "serial=65000C1C", "mkfs=-R 14722 -a -f 2 -s 1"},
      test::FatRecipe("check-65000-clusters"));
  return path;
}

struct MapCase {
  const char* major;
  int rows;
  int lastRow, lastColumn;  // of the last blank cell
};

const MapCase kMapCases[] = {{"4", 31, 30, 11}, {"5", 34, 33, 58}};

TEST(BackupFromTheTour, TheMapOf65000ClustersByTheSystemsVersion) {
  const std::string disk = disk65000();
  ASSERT_FALSE(disk.empty()) << "mkfs.fat could not make the disk";
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(std::string("major version ") + c.major);
    test::EnvGuard version("VEXATOUR_NT_MAJOR", c.major);
    TourRun r({disk});
    r.startToPage1();
    ASSERT_EQ(r.p->partition(0).ClusterCount, 65000u);
    ASSERT_EQ(r.p->view.MapRows, c.rows);
    forms::frmMain& m = *r.w->main.peek();
    test::OperationSpy spy(r);
    QTest::mouseClick(m.Command1, Qt::LeftButton);

    ASSERT_TRUE(spy.blankShot);
    const int cells = c.lastRow * 77 + c.lastColumn + 1;
    test::expectMap(spy.blankMap, c.rows, cells, Cell::Blank);
    EXPECT_EQ(test::cellAt(spy.blankMap, c.lastColumn, c.lastRow), Cell::Blank);
    EXPECT_EQ(test::cellAt(spy.blankMap, c.lastColumn + 1, c.lastRow), Cell::Empty);
    // The last row starts inside Imagebox (on the later versions the box's border cuts the
    // bottom three pixel rows of its cells off, as the design's 4120 twips leave it).
    EXPECT_LT((c.rows - 1) * 8 + 1 + 3, m.Imagebox->areaSize().height());
    ASSERT_TRUE(spy.verifyShot);
    test::expectMap(spy.afterVerify.map, c.rows, cells, Cell::Verify);
    EXPECT_EQ(r.p->TourPage, TourPage::BackedUp);
  }
}

}  // namespace
}  // namespace vexa
