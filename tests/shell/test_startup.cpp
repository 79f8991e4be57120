// Start-up and shutdown on the demo disk: the refusal, the welcome page, the main window
// with the tour at page 1, the colours, the stamp, and the two ways out.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <QTimer>

#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "disk/device_check.h"
#include "shell/colours.h"
#include "shell/drive_report.h"
#include "shell/harness.h"
#include "tour/tour.h"
#include "views/status_text.h"

namespace vexa {
namespace {

using test::TourRun;

constexpr char kLoadCaption[] = "VexaCopy Backup and Restore Strategy for Windows NT";

// The guard is declared before the run, so the platform id is in place when the run is built and
// is undone only after the run is destroyed. The refusal must leave nothing behind: one end, no
// tour or main window, and the colours as they were.
TEST(Startup, RefusesAPlatformOtherThanNt) {
  test::EnvGuard platformId("VEXATOUR_PLATFORM_ID", "1");
  TourRun r(test::kNoDrives);
  const auto before = test::currentColours(*r.w);
  QString text;
  // Starts as true so that the check for no buttons fails if the callback never reached the
  // dialog.
  bool anyButton = true;
  int height = 0;
  QTimer::singleShot(0, &r.context, [&] {
    forms::frmMessage* m = r.w->message.peek();
    ASSERT_TRUE(m && m->isModalShowing());
    text = m->Label1->caption();
    anyButton = m->Command1->isVisible() || m->Command2->isVisible() || m->Command3->isVisible();
    height = m->heightTw();
    m->requestClose();
  });
  shell::RunStartup(*r.w);
  EXPECT_EQ(text, "This program Is designed specifically for Windows NT.");
  EXPECT_FALSE(anyButton);
  // The height of a two-line message without buttons: 870 + 2 * 210.
  EXPECT_EQ(height, 1290);
  EXPECT_TRUE(r.w->ended());
  EXPECT_EQ(r.ends, 1);
  EXPECT_FALSE(r.w->tour.loaded());
  EXPECT_FALSE(r.w->main.loaded());
  EXPECT_EQ(test::currentColours(*r.w), before);
}

TEST(Startup, ExitTourOnTheWelcomePageEndsBeforeTheSplash) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  const auto before = test::currentColours(*r.w);
  bool splashSeen = false;
  // Registered before start-up runs, so that a splash loaded at any point of it is noticed, even
  // one already unloaded again by the time of the checks.
  r.w->startup.onLoad([&](forms::frmStartup&) { splashSeen = true; });
  // RunStartup shows the welcome page modally and waits there, so the click on Exit Tour is queued
  // first.
  QTimer::singleShot(0, &r.context, [&] {
    forms::frmTour* t = r.w->tour.peek();
    ASSERT_TRUE(t && t->isModalShowing());
    QTest::mouseClick(t->Command3, Qt::LeftButton);
  });
  shell::RunStartup(*r.w);
  EXPECT_TRUE(r.w->ended());
  EXPECT_EQ(r.ends, 1);
  EXPECT_FALSE(splashSeen);
  EXPECT_FALSE(r.w->main.loaded());
  EXPECT_FALSE(r.w->tour.loaded());
  EXPECT_EQ(test::currentColours(*r.w), before);
}

TEST(Startup, WelcomeThenMainWindowAndTourAtPageOne) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  // Taken before start-up changes the colours; the exit at the end of the test is measured against
  // this copy.
  const auto saved = test::currentColours(*r.w);
  r.startToPage1();
  ASSERT_FALSE(r.w->ended());
  EXPECT_EQ(r.welcomeCaption, kLoadCaption);

  Program& p = *r.p;
  forms::frmMain* main = r.w->main.peek();
  forms::frmTour* tour = r.w->tour.peek();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(tour, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->windowStateV(), kit::WindowState::Maximized);
  EXPECT_TRUE(tour->isVisible());
  EXPECT_TRUE(tour->topmost());
  EXPECT_EQ(p.TourPage, TourPage::InitialBackup);
  EXPECT_EQ(tour->caption(), "Initial Verify and Backup");
  EXPECT_FALSE(r.w->startup.loaded());
  // The marker above Backup.
  EXPECT_TRUE(main->Image1->isVisible());
  EXPECT_EQ(kit::leftTw(main->Image1), 420);
  EXPECT_EQ(kit::topTw(main->Image1), 60);

  // The state start-up leaves.
  EXPECT_EQ(p.State.SelectedPartition, 0);
  EXPECT_EQ(p.State.IntegrityFrequency, 4);
  EXPECT_EQ(p.State.NextBackup, 0);
  EXPECT_EQ(p.State.ScheduleFlags, 0);
  // An assertion that stops the test, since the flags of entries 0 and 1 are read below.
  ASSERT_GE(p.disk.PartitionCount, 2);
  for (int i = 0; i < p.disk.PartitionCount; ++i) EXPECT_EQ(p.Backups[size_t(i)].Marks, 4) << i;
  // Bit 2 marks the first entry, the selected one, and is clear on the second.
  EXPECT_TRUE(p.disk.VolumeList[0].PartitionFlags & 2);
  EXPECT_FALSE(p.disk.VolumeList[1].PartitionFlags & 2);
  // The scroll value is an index into the partitions: two of them give a range of 0 to 1.
  EXPECT_EQ(main->Selectscroll->max(), p.disk.PartitionCount - 1);
  EXPECT_TRUE(main->Selectscroll->isVisibleTo(main));
  EXPECT_GT(p.fs.dir.PairCount, 0);
  EXPECT_TRUE(main->SYSTEM_MENU->enabled());
  EXPECT_TRUE(main->CONFIGURE_MENU->enabled());
  EXPECT_EQ(r.w->shell.HelpPath, r.w->shell.AppPath + "\\VexaNT.hlp");

  // The tour's colours, the desktop's own kept.
  const auto now = test::currentColours(*r.w);
  // Entry 1 is the desktop's colour, which must equal the saved one; the other 24 must equal the
  // tour's table.
  for (int i = 0; i < 25; ++i) {
    if (i == 1)
      EXPECT_EQ(now[1], saved[1]);
    else
      EXPECT_EQ(now[size_t(i)], r.w->shell.TourColours[size_t(i)]) << i;
  }
  EXPECT_EQ(now[2], 0x800000u);
  EXPECT_EQ(now[15], 0xC0C0C0u);
  // Otherwise giving the colours back could not be told from keeping the tour's.
  int differing = 0;
  // The && yields 0 or 1, so this counts the entries other than 1 whose colour start-up changed.
  for (int i = 0; i < 25; ++i) differing += i != 1 && saved[size_t(i)] != now[size_t(i)];
  ASSERT_GT(differing, 0);

  // The one key written: the main window's handle.
  QSettings ini(QString::fromStdString(platform::DefaultIniPath()), QSettings::IniFormat);
  // Checked for zero first, because an unset handle written as "0" would also pass the comparison
  // below.
  EXPECT_NE(r.w->shell.MainWindowHandle, 0u);
  EXPECT_EQ(ini.value("Options/LoadStateNT").toString().toStdString(),
            std::to_string(r.w->shell.MainWindowHandle));

  test::saveShot(main, "startup-main");
  test::saveShot(tour, "startup-tour-page1");

  // Exit Tour: the colours come back, every window closes, the program ends.
  r.w->options->Show();
  // No timer is needed here: start-up has returned and the tour page is no longer modal, so the
  // click is handled before the checks that follow.
  QTest::mouseClick(tour->Command3, Qt::LeftButton);
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(test::currentColours(*r.w), saved);
  EXPECT_FALSE(r.w->main.loaded());
  EXPECT_FALSE(r.w->tour.loaded());
  EXPECT_FALSE(r.w->options.loaded());
  EXPECT_FALSE(r.w->message.loaded());
}

// Closing the main window is not the end of the program: the colours go back and the other open
// window, here boot, closes with it, but the tour stays loaded and no end is counted.
TEST(Startup, ClosingTheMainWindowGivesTheColoursBackAndKeepsTheTour) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  const auto saved = test::currentColours(*r.w);
  r.startToPage1();
  r.w->boot->Show();
  r.w->main.peek()->requestClose();
  EXPECT_FALSE(r.w->main.loaded());
  EXPECT_FALSE(r.w->boot.loaded());
  EXPECT_EQ(test::currentColours(*r.w), saved);
  EXPECT_TRUE(r.w->tour.loaded());
  EXPECT_EQ(r.ends, 0);
  // Its hooks went with it: a later load reports into the void.
  EXPECT_NO_FATAL_FAILURE(r.p->loadView->showPathLabel("C:\\"));
}

// The same request is made twice, first with the close command disabled and then enabled. The
// second half shows that the flag alone held the window open.
TEST(Startup, GreyedCloseCommandOfTheMainWindowIsRefused) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  r.p->loadView->setMainCloseEnabled(false);
  r.w->main.peek()->requestClose();
  EXPECT_TRUE(r.w->main.loaded());
  r.p->loadView->setMainCloseEnabled(true);
  r.w->main.peek()->requestClose();
  EXPECT_FALSE(r.w->main.loaded());
}

// Expected positions and heights in the Tw units of the kit helpers, then the row counts for the
// pane and the map. The major version is text because it is handed over as an environment value.
struct VersionCase {
  const char* major;
  int paneHeight, legendTop, statusTop, progressBoxTop, imageboxTop, imageboxHeight;
  int paneRows, mapRows, tourTop;
};

// A suite of its own, as GoogleTest does not let plain TEST cases and parameterised ones share a
// suite name.
class StartupVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StartupVersion, LayoutByMajorVersion) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const VersionCase c = GetParam();
  // Set before the run is built and started, so that the layout is made for this version.
  test::EnvGuard major("VEXATOUR_NT_MAJOR", c.major);
  TourRun r;
  r.startToPage1();
  forms::frmMain& f = *r.w->main.peek();
  EXPECT_EQ(kit::heightTw(f.Picture1), c.paneHeight);
  EXPECT_EQ(kit::heightTw(f.Picture2), c.paneHeight);
  EXPECT_EQ(kit::heightTw(f.Scroll), c.paneHeight);
  EXPECT_EQ(kit::topTw(f.Legend1), c.legendTop);
  EXPECT_EQ(kit::topTw(f.LegendFrame), c.statusTop);
  EXPECT_EQ(kit::topTw(f.ProgressFrame), c.statusTop);
  EXPECT_EQ(kit::topTw(f.ProgressBox), c.progressBoxTop);
  EXPECT_EQ(kit::topTw(f.Imagebox), c.imageboxTop);
  EXPECT_EQ(kit::heightTw(f.Imagebox), c.imageboxHeight);
  EXPECT_EQ(r.p->view.PaneRows, c.paneRows);
  EXPECT_EQ(r.p->view.MapRows, c.mapRows);
  // The map holds 77 cells a row: 31 rows make 2387 cells, 34 rows make 2618.
  EXPECT_EQ(r.p->view.MapCapacity, c.mapRows * 77);
  EXPECT_EQ(r.w->tour.peek()->topTw(), c.tourTop);
}

INSTANTIATE_TEST_SUITE_P(Versions, StartupVersion,
                         ::testing::Values(VersionCase{"4", 4050, 5940, 4620, 5625, 780, 3800,
                                                       19, 31, 2115},
                                           VersionCase{"5", 4470, 6360, 5100, 6105, 870, 4120,
                                                       21, 34, 2295}));

// The only drive is a path that does not open, so no fixtures are needed and the test is not
// skipped. Start-up must still reach page 1 with entry 0 usable, although the drive count is 0.
TEST(Startup, WithoutDrivesGoesOnWithOneEmptyEntry) {
  TourRun r(std::vector<std::string>{"/nonexistent/drive0"});
  r.startToPage1();
  ASSERT_FALSE(r.w->ended());
  Program& p = *r.p;
  EXPECT_EQ(p.disk.DriveCount, 0);
  EXPECT_TRUE(p.disk.VolumeList[0].PartitionFlags & 2);
  forms::frmMain& f = *r.w->main.peek();
  // One entry only: the list has no scroll bar.
  EXPECT_FALSE(f.Selectscroll->isVisibleTo(&f));
  // Both menus are enabled when start-up finds partitions, as the page 1 test checks; here they
  // stay greyed.
  EXPECT_FALSE(f.SYSTEM_MENU->enabled());
  EXPECT_FALSE(f.CONFIGURE_MENU->enabled());
  EXPECT_EQ(p.TourPage, TourPage::InitialBackup);
  // The empty entry is shown as C: with its backup flag: no backup has run on it yet.
  EXPECT_EQ(views::PartitionStatusText(p, 0), "INI data not available");
  EXPECT_TRUE(f.SelectIndex->isVisibleTo(&f));
  EXPECT_EQ(p.Backups[0].Marks, 4);
  // Empty panes, the capacity line keeps its design text, and no message.
  EXPECT_EQ(p.fs.dir.PairCount, 0);
  EXPECT_EQ(f.Legend1->caption(), "Label1");
  EXPECT_FALSE(r.w->message.loaded());
}

// Before the tour: each path of the drive map that cannot be read is said on standard error;
// where no drive can be read at all, one message says so too, with the reasons.
TEST(Startup, WhatCannotBeReadIsSaidBeforeTheTour) {
  const std::string missing = "/nonexistent/vexa/drive0.img", missingBackup = "/nonexistent/vexa/b.img";
  struct Case {
    platform::DriveMap map;
    std::string stderrText, message;
  } cases[] = {
      {platform::DriveMap({missing}, {}),
       "vexatour: " + missing + " (drive 0): No such file or directory\n",
       "VexaTour cannot read any disk, and its panes will stay empty. " + missing +
           ": No such file or directory."},
      {platform::DriveMap({}, {}),
       "vexatour: no drive to read: no whole-disk block device found (set VEXATOUR_DRIVES)\n",
       "VexaTour cannot read any disk, and its panes will stay empty. There is no drive to read: "
       "no whole-disk block device found (set VEXATOUR_DRIVES)."},
      // One drive reads: its backup image that does not is said, and the tour goes on.
      {platform::DriveMap({test::fixture("demo.img")}, {}, {missingBackup}),
       "vexatour: " + missingBackup + " (backup of drive 0): No such file or directory\n", ""},
  };
  for (Case& c : cases) {
    if (!test::haveFixtures() && c.message.empty()) continue;
    TourRun r(test::kNoDrives);
    QString shown;
    bool buttons = true;
    QTimer::singleShot(0, &r.context, [&] {
      forms::frmMessage* m = r.w->message.peek();
      if (!m || !m->isModalShowing()) return;
      shown = m->Label1->caption();
      buttons = m->Command1->isVisible() || m->Command2->isVisible() || m->Command3->isVisible();
      m->requestClose();
    });
    ::testing::internal::CaptureStderr();
    shell::SayUnreadableDrives(*r.w, disk::CheckDriveMap(c.map));
    // The program's own lines (the offscreen platform adds notes of its own about the windows).
    std::string said;
    for (const std::string& line : test::lines(::testing::internal::GetCapturedStderr()))
      if (line.rfind("vexatour", 0) == 0) said += line + "\n";
    EXPECT_EQ(said, c.stderrText);
    EXPECT_EQ(shown.toStdString(), c.message);
    if (!c.message.empty()) {
      EXPECT_FALSE(buttons);
    }
    EXPECT_FALSE(r.w->message.loaded());
    EXPECT_FALSE(r.w->ended());
  }
}

// The order matters: the colours are saved before the tour's are applied, otherwise the restore
// would bring back the tour's own.
TEST(Shutdown, ColoursGoBackWithOneCallLeavingTheDesktop) {
  TourRun r(test::kNoDrives);
  shell::SaveColours(*r.w);
  shell::FillTourColours(*r.w);
  // A desktop colour that differs from the tour's: neither step may touch it.
  const uint32_t desktop = r.w->colours.GetSysColor(1);
  shell::ApplyTourColours(*r.w);
  EXPECT_EQ(r.w->colours.GetSysColor(1), desktop);
  EXPECT_EQ(r.w->colours.GetSysColor(24), 0xFFFFFFu);
  EXPECT_EQ(r.w->colours.GetSysColor(0), 0xC0C0C0u);
  shell::RestoreColours(*r.w);
  EXPECT_EQ(r.w->colours.GetSysColor(1), desktop);
  // Runs over all 25 entries, the desktop's included: it was never changed, so it still matches
  // its saved value.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(r.w->colours.GetSysColor(i), r.w->shell.SavedColours[size_t(i)]);
}

}  // namespace
}  // namespace vexa
