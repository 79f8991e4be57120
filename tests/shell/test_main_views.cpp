// What the core shows through while the main window is loaded: the window side installs its
// load view, progress view and the integrity dialog's lines when frmMain loads, they draw on
// the real forms (reached from the worker thread through queued calls), and the core's empty
// ones come back when the window goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fs/dirmodel.h"
#include "shell/harness.h"
#include "support/devices.h"
#include "views/loads.h"
#include "views/panes.h"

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
  IntegrityView* emptyIntegrity = r.p->integrityView;
  forms::frmMain& f = r.w->main.get();
  EXPECT_NE(r.p->loadView, emptyLoads);
  EXPECT_NE(r.p->progressView, emptyProgress);
  EXPECT_NE(r.p->integrityView, emptyIntegrity);
  f.Unload();
  EXPECT_EQ(r.p->loadView, emptyLoads);
  EXPECT_EQ(r.p->progressView, emptyProgress);
  EXPECT_EQ(r.p->integrityView, emptyIntegrity);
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

// A load started from the windows reads on the worker thread: the window thread handles its
// events meanwhile, and the load's steps reach the main window in their order. Resetting the
// panes' scroll bar draws the panes from the directory model, so the load waits for that step
// before it reads on.
TEST(MainViews, ALoadReadsOffTheWindowThreadAndItsStepsReachTheMainWindow) {
  TourRun r;
  std::atomic<bool> slow = false;
  std::atomic<int> reads = 0;
  std::atomic<bool> readOnWindowThread = false;
  const std::thread::id window = std::this_thread::get_id();
  r.p->useOpener(std::make_unique<test::FactoryOpener>(
      test::Slow(test::File(test::fixture("demo.img")), [&] {
        if (!slow) return;
        ++reads;
        if (std::this_thread::get_id() == window) readOnWindowThread = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
      })));
  r.readDisk();
  forms::frmMain& f = r.w->main.get();
  r.p->State.SelectedPartition = 0;
  views::ReadSelectedPartition(*r.p);
  views::DrawPanes(*r.p, f);
  ASSERT_GT(r.p->fs.dir.PairCount, 0);
  f.Scroll->setMax(5);
  f.Scroll->setValueV(3);
  slow = true;

  // Once the reads have begun: handled while they go on, not after the load.
  bool returned = false, handledDuring = false;
  int readsWhenScrolled = -1, readsAfterScrolled = -1;
  QObject context;
  QTimer::singleShot(300, &context, [&] { handledDuring = reads > 0 && !returned; });
  QObject::connect(f.Scroll, &kit::VScrollBar::Change, &context, [&] {
    readsWhenScrolled = reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    readsAfterScrolled = reads;
  });
  f.setCloseCommandEnabled(true);
  views::ReadSelectedPartition(*r.p);
  returned = true;
  EXPECT_GT(reads, 0);
  EXPECT_FALSE(readOnWindowThread);
  EXPECT_TRUE(handledDuring) << "an event queued before the load is handled while it reads";
  EXPECT_EQ(readsWhenScrolled, readsAfterScrolled) << "the load read on while its step ran";
  EXPECT_EQ(f.Scroll->value(), 0);
  EXPECT_GT(r.p->fs.dir.PairCount, 0);
  EXPECT_EQ(f.Label1->caption(), "C:\\");
  EXPECT_TRUE(f.closeCommandEnabled()) << "the Close command greyed and given back in order";

  ASSERT_TRUE(fs::PushFolderLevel(*r.p, Side::System, 0, 0, 0));  // DOCS, the first row
  reads = 0;
  views::ReadFolder(*r.p);
  EXPECT_GT(reads, 0);
  EXPECT_FALSE(readOnWindowThread);
  EXPECT_EQ(f.Label1->caption(), "C:\\DOCS\\");
  EXPECT_GT(r.p->fs.dir.PairCount, 0);
}

}  // namespace
}  // namespace vexa
