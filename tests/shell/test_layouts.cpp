// The main window's modes: compact and full, the progress view and the way back.
#include <gtest/gtest.h>

#include "shell/harness.h"
#include "shell/layouts.h"

namespace vexa {
namespace {

using test::TourRun;

std::vector<QWidget*> widgets(std::initializer_list<QWidget*> ws) { return ws; }
std::string name(const QWidget* x) { return x->objectName().toStdString(); }

// What the compact box hides and the full layout shows again.
std::vector<QWidget*> topBarAndPanes(forms::frmMain& f) {
  return widgets({f.Frame1, f.Command1, f.Command2, f.Command3, f.Command4, f.Command6, f.Back,
                  f.Command8, f.Picture1, f.Picture2, f.Scroll});
}

// The directory view without the panes' scroll bar, which the panes' drawing shows.
std::vector<QWidget*> directoryView(forms::frmMain& f) {
  return widgets({f.Label1, f.Legend1, f.Command6, f.Back, f.Command7, f.Command8, f.Picture2,
                  f.Indexbox2, f.Picture1, f.Indexbox1, f.Selectbox, f.Filesframe});
}

std::vector<QWidget*> progressView(forms::frmMain& f) {
  return widgets({f.LegendFrame, f.ProgressFrame, f.ProgressBox, f.Imagebox});
}

std::vector<kit::Label*> statusLabels(forms::frmMain& f) {
  return {f.Status1, f.Status2,  f.Status3,  f.Status4,  f.Status5,
          f.Status6, f.Status9, f.Status10, f.Status11, f.Status12};
}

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
    const auto tourColours = test::currentColours(*r.w);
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
    for (QWidget* x : topBarAndPanes(f)) EXPECT_FALSE(x->isVisibleTo(&f)) << name(x);
    for (QWidget* x : widgets({f.Filesframe, f.Selectbox, f.Command7}))
      EXPECT_TRUE(x->isVisibleTo(&f)) << name(x);
    EXPECT_FALSE(f.CONFIGURE_MENU->enabled());
    EXPECT_FALSE(f.SELECT_MENU->enabled());
    EXPECT_EQ(r.p->State.WindowMode, 2u);
    // The user's own colours while the box is up.
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(r.w->colours.GetSysColor(i), r.w->shell.SavedColours[size_t(i)]) << i;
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
    for (QWidget* x : topBarAndPanes(f)) EXPECT_TRUE(x->isVisibleTo(&f)) << name(x);
    // The capacity line below the panes is inside the window, not cut off at its bottom.
    EXPECT_LT(f.Legend1->geometry().bottom(), f.client()->height());
    if (c.major == 4) test::saveShot(&f, "main-full");
    EXPECT_TRUE(f.CONFIGURE_MENU->enabled());
    EXPECT_TRUE(f.SELECT_MENU->enabled());
    EXPECT_EQ(r.p->State.WindowMode, 0u);
    EXPECT_EQ(test::currentColours(*r.w), tourColours);
  }
}

TEST(Layouts, OperationViewAndBack) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  forms::frmMain& f = *r.w->main.peek();
  // Something drawn in the map before: the progress view starts from a cleared map.
  f.Imagebox->PaintPicture(*f.VerifyBMP, 1, 1);
  shell::ShowOperationLayout(*r.w);
  for (QWidget* x : directoryView(f)) EXPECT_FALSE(x->isVisibleTo(&f)) << name(x);
  EXPECT_FALSE(f.Scroll->isVisibleTo(&f));
  for (QWidget* x : progressView(f)) EXPECT_TRUE(x->isVisibleTo(&f)) << name(x);
  // The top bar and its buttons stay.
  for (QWidget* x : widgets({f.Frame1, f.Command1, f.Command2, f.Command3, f.Command4}))
    EXPECT_TRUE(x->isVisibleTo(&f)) << name(x);
  EXPECT_EQ(f.Imagebox->picture().pixelColor(2, 2), f.Imagebox->backColor());
  test::saveShot(&f, "main-operation");

  r.p->State.SelectedPartition = 1;
  // An operation shows its status labels; the way back hides every one of them.
  for (kit::Label* l : statusLabels(f)) l->show();
  shell::ShowDirectoryLayout(*r.w);
  for (kit::Label* l : statusLabels(f)) EXPECT_TRUE(l->isHidden()) << name(l);
  for (QWidget* x : progressView(f)) EXPECT_FALSE(x->isVisibleTo(&f)) << name(x);
  for (QWidget* x : directoryView(f)) EXPECT_TRUE(x->isVisibleTo(&f)) << name(x);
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
