// What the core shows through while the main window is loaded: the window side installs its
// load view, progress view and operation host when frmMain loads, they draw on the real form,
// and the core's empty ones come back when the window goes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "kit/responsive.h"
#include "shell/harness.h"
#include "support/devices.h"

namespace vexa {
namespace {

using test::TourRun;

int countColour(const QImage& img, QRect r, QColor c) {
  int n = 0;
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) == c) ++n;
  return n;
}

TEST(MainViews, InstalledWhileTheMainWindowIsLoaded) {
  TourRun r(test::kNoDrives);
  LoadView* emptyLoads = r.p->loadView;
  ProgressView* emptyProgress = r.p->progressView;
  OperationHost* emptyHost = r.p->host;
  forms::frmMain& f = r.w->main.get();
  EXPECT_NE(r.p->loadView, emptyLoads);
  EXPECT_NE(r.p->progressView, emptyProgress);
  EXPECT_NE(r.p->host, emptyHost);
  f.Unload();
  EXPECT_EQ(r.p->loadView, emptyLoads);
  EXPECT_EQ(r.p->progressView, emptyProgress);
  EXPECT_EQ(r.p->host, emptyHost);
}

TEST(MainViews, TheProgressViewDrawsOnTheMainWindow) {
  TourRun r(test::kNoDrives);
  forms::frmMain& f = r.w->main.get();
  ProgressView& v = *r.p->progressView;

  v.clearMap();
  v.paintCell(9, 1, MapCell::Backup);  // the cell of column 1, row 0
  v.paintCell(17, 1, MapCell::Verify);
  const QImage map = f.Imagebox->picture();
  // The sunken cells' 6 x 6 insides, in their colours, at their places.
  EXPECT_EQ(countColour(map, QRect(10, 2, 6, 6), QColor(0, 0, 255)), 36);
  EXPECT_EQ(countColour(map, QRect(18, 2, 6, 6), QColor(0, 128, 0)), 36);
  EXPECT_EQ(countColour(map, QRect(1, 1, 8, 8), QColor(0, 0, 255)), 0);

  v.clearBar();
  v.paintBar(0, 9);
  const QImage bar = f.ProgressBox->picture();
  // The slice fills the box's whole height at each x it was painted at, and nowhere else.
  EXPECT_EQ(countColour(bar, QRect(0, 0, 10, bar.height()), QColor(255, 0, 0)), 10 * bar.height());
  EXPECT_EQ(countColour(bar, QRect(10, 0, 5, bar.height()), QColor(255, 0, 0)), 0);

  // Each status line reaches its own label of the two frames.
  const std::pair<StatusLine, kit::Label*> lines[] = {
      {StatusLine::Task, f.Status1},      {StatusLine::Block, f.Status2},
      {StatusLine::UnitsCaption, f.Status4}, {StatusLine::UnitsLeft, f.Status5},
      {StatusLine::Percent, f.Status6},   {StatusLine::Estimate, f.Status9},
      {StatusLine::Elapsed, f.Status11},  {StatusLine::Phase, f.Status12}};
  for (size_t i = 0; i < std::size(lines); ++i)
    v.setStatus(lines[i].first, "line " + std::to_string(i), i % 2 == 0);
  for (size_t i = 0; i < std::size(lines); ++i)
    EXPECT_EQ(lines[i].second->caption().toStdString(), "line " + std::to_string(i)) << i;
  // The units-left count goes after the caption it follows.
  v.placeUnitsLeft(UnitsKind::Tracks);
  EXPECT_EQ(kit::leftTw(f.Status5), 3330);
  v.placeUnitsLeft(UnitsKind::Clusters);
  EXPECT_EQ(kit::leftTw(f.Status5), 3420);
  v.setProgressCaption("Verify Status");
  EXPECT_EQ(f.ProgressFrame->caption(), "Verify Status");

  // Locale names reach the clock boxes as the text they are.
  v.setDateBox(" Dienstag, März 04, 1997");
  EXPECT_EQ(f.Date->text(), QString::fromUtf8(" Dienstag, März 04, 1997"));
}

// A slow disk holds the window thread for the whole of a load or an operation. While the
// main window's load has greyed its Close command, or an operation runs, every read lets the
// windows handle their pending events (repaints, the window manager's restore); a folder
// opened by a click, whose Close command stays, keeps the thread as the event loop would.
TEST(MainViews, ReadsKeepTheWindowsAnsweringWhileALoadOrAnOperationHoldsTheThread) {
  TourRun r;
  bool slow = false;
  r.p->useOpener(std::make_unique<test::FactoryOpener>(
      test::Slow(test::File(test::fixture("demo.img")), [&slow] {
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(120));
      })));
  r.readDisk();
  r.w->main.get();
  slow = true;

  // Whether an event queued before `work` is handled while it runs.
  auto handledDuring = [](const std::function<void()>& work) {
    bool working = true, during = false, handled = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
      handled = true;
      during = working;
    });
    work();
    working = false;
    while (!handled) QCoreApplication::processEvents();
    return during;
  };

  EXPECT_TRUE(handledDuring([&] { fs::LoadSelectedPartition(*r.p); }));
  ASSERT_GT(r.p->fs.dir.PairCount, 0);
  EXPECT_TRUE(r.w->main->closeCommandEnabled());

  ASSERT_TRUE(fs::PushFolderLevel(*r.p, Side::System, 0, 0, 0));  // DOCS, the first row
  EXPECT_FALSE(handledDuring([&] { fs::LoadFolder(*r.p); }));
  ASSERT_GT(r.p->fs.dir.PairCount, 0);

  auto twoReads = [&] {
    ASSERT_GT(disk::OpenPhysicalDrive(*r.p, 0, Side::System), 0);
    disk::ReadSectors(*r.p, Side::System, 0, 1);
    disk::ReadSectors(*r.p, Side::System, 1, 1);
    disk::CloseDrive(*r.p, Side::System);
  };
  EXPECT_FALSE(handledDuring(twoReads));
  EXPECT_TRUE(handledDuring([&] {
    kit::HoldThread operation;
    twoReads();
  }));
}

}  // namespace
}  // namespace vexa
