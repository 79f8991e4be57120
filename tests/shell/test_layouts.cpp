// The main window's modes: compact and full, the progress view and the way back.
#include <gtest/gtest.h>

#include "shell/harness.h"
#include "shell/layouts.h"

namespace vexa {
namespace {

using test::TourRun;

struct CompactCase {
  int major;
  int width, command7Left;
};

TEST(Layouts, CompactBoxThenFullAgain) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (const CompactCase& c : {CompactCase{4, 5980, 2160}, CompactCase{5, 6160, 2190}}) {
    SCOPED_TRACE(c.major);
    test::EnvGuard major("VEXATOUR_NT_MAJOR", std::to_string(c.major));
    TourRun r;
    r.startToPage1();
    const auto tourColours = test::currentColours();
    forms::frmMain& f = *r.w->main.peek();
    // The automatic backup demonstration leaves the maximized state first.
    f.setWindowStateV(kit::WindowState::Normal);
    shell::ShowCompactLayout(*r.w);
    EXPECT_EQ(f.widthTw(), c.width);
    EXPECT_EQ(f.heightTw(), 2040);
    EXPECT_EQ(f.leftTw(), 1845);
    EXPECT_EQ(f.topTw(), 2000);
    const int frameLeft = (c.width - 5595) / 2 - 60;
    EXPECT_EQ(kit::leftTw(f.Filesframe), frameLeft);
    EXPECT_EQ(kit::topTw(f.Filesframe), 0);
    EXPECT_EQ(kit::widthTw(f.Filesframe), 5595);
    EXPECT_EQ(kit::heightTw(f.Filesframe), 1215);
    EXPECT_EQ(kit::leftTw(f.Selectbox), frameLeft + 120);
    EXPECT_EQ(kit::topTw(f.Selectbox), 240);
    EXPECT_EQ(kit::leftTw(f.Command7), c.command7Left);
    EXPECT_EQ(kit::topTw(f.Command7), 720);
    for (QWidget* x : {static_cast<QWidget*>(f.Frame1), static_cast<QWidget*>(f.Command1),
                       static_cast<QWidget*>(f.Command8), static_cast<QWidget*>(f.Picture1),
                       static_cast<QWidget*>(f.Picture2), static_cast<QWidget*>(f.Scroll),
                       static_cast<QWidget*>(f.Back)})
      EXPECT_FALSE(x->isVisibleTo(&f)) << x->objectName().toStdString();
    EXPECT_TRUE(f.Command7->isVisibleTo(&f));
    EXPECT_FALSE(f.CONFIGURE_MENU->enabled());
    EXPECT_FALSE(f.SELECT_MENU->enabled());
    EXPECT_EQ(r.p->State.WindowMode, 2u);
    // The user's own colours while the box is up.
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(platform::GetSysColor(i), r.w->shell.SavedColours[size_t(i)]) << i;
    if (c.major == 4) test::saveShot(&f, "main-compact");

    shell::ShowFullLayout(*r.w);
    EXPECT_EQ(f.widthTw(), 9615);
    EXPECT_EQ(f.heightTw(), c.major == 4 ? 6810 : 7215);
    EXPECT_EQ(f.leftTw(), 0);
    EXPECT_EQ(f.topTw(), 0);
    EXPECT_EQ(kit::leftTw(f.Filesframe), 120);
    EXPECT_EQ(kit::topTw(f.Filesframe), 780);
    EXPECT_EQ(kit::widthTw(f.Filesframe), 9315);
    EXPECT_EQ(kit::heightTw(f.Filesframe), 675);
    EXPECT_EQ(kit::leftTw(f.Selectbox), 240);
    EXPECT_EQ(kit::topTw(f.Selectbox), 1020);
    EXPECT_EQ(kit::leftTw(f.Command7), 6180);
    EXPECT_EQ(kit::topTw(f.Command7), 1020);
    EXPECT_TRUE(f.Picture1->isVisibleTo(&f));
    EXPECT_TRUE(f.CONFIGURE_MENU->enabled());
    EXPECT_TRUE(f.SELECT_MENU->enabled());
    EXPECT_EQ(r.p->State.WindowMode, 0u);
    EXPECT_EQ(test::currentColours(), tourColours);
  }
}

TEST(Layouts, OperationViewAndBack) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  forms::frmMain& f = *r.w->main.peek();
  shell::ShowOperationLayout(*r.w);
  for (QWidget* x : {static_cast<QWidget*>(f.Label1), static_cast<QWidget*>(f.Legend1),
                     static_cast<QWidget*>(f.Picture1), static_cast<QWidget*>(f.Picture2),
                     static_cast<QWidget*>(f.Selectbox), static_cast<QWidget*>(f.Filesframe),
                     static_cast<QWidget*>(f.Command7), static_cast<QWidget*>(f.Scroll)})
    EXPECT_FALSE(x->isVisibleTo(&f)) << x->objectName().toStdString();
  for (QWidget* x : {static_cast<QWidget*>(f.LegendFrame), static_cast<QWidget*>(f.ProgressFrame),
                     static_cast<QWidget*>(f.ProgressBox), static_cast<QWidget*>(f.Imagebox),
                     static_cast<QWidget*>(f.Command1), static_cast<QWidget*>(f.Frame1)})
    EXPECT_TRUE(x->isVisibleTo(&f)) << x->objectName().toStdString();
  test::saveShot(&f, "main-operation");

  r.p->State.SelectedPartition = 1;
  f.Status1->show();
  shell::ShowDirectoryLayout(*r.w);
  for (QWidget* x : {static_cast<QWidget*>(f.LegendFrame), static_cast<QWidget*>(f.ProgressFrame),
                     static_cast<QWidget*>(f.ProgressBox), static_cast<QWidget*>(f.Imagebox),
                     static_cast<QWidget*>(f.Status1)})
    EXPECT_FALSE(x->isVisibleTo(&f)) << x->objectName().toStdString();
  for (QWidget* x : {static_cast<QWidget*>(f.Label1), static_cast<QWidget*>(f.Legend1),
                     static_cast<QWidget*>(f.Picture1), static_cast<QWidget*>(f.Picture2),
                     static_cast<QWidget*>(f.Indexbox2), static_cast<QWidget*>(f.Selectbox),
                     static_cast<QWidget*>(f.Filesframe), static_cast<QWidget*>(f.Command7)})
    EXPECT_TRUE(x->isVisibleTo(&f)) << x->objectName().toStdString();
  EXPECT_EQ(f.Selectscroll->value(), 1);
}

TEST(Layouts, BackupPaneStaysHiddenForAnEntryWithoutPartition) {
  TourRun r(std::vector<std::string>{"/nonexistent/drive0"});
  r.startToPage1();
  forms::frmMain& f = *r.w->main.peek();
  ASSERT_EQ(r.p->disk.VolumeList[0].DriveNumber, 0);
  shell::ShowOperationLayout(*r.w);
  shell::ShowDirectoryLayout(*r.w);
  EXPECT_FALSE(f.Picture2->isVisibleTo(&f));
  EXPECT_FALSE(f.Indexbox2->isVisibleTo(&f));
  EXPECT_TRUE(f.Picture1->isVisibleTo(&f));
}

}  // namespace
}  // namespace vexa
