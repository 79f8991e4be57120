// The whole tour driven through its windows on the demo disk: the welcome page, every
// hand-off and Next, to the closing page and Exit Tour.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "shell/harness.h"
#include "tour/demo_driver.h"

namespace vexa {
namespace {

using test::TourRun;

// Answers whatever modal window a step opens: messages by their Close command, the
// scheduler and integrity dialogs by closing them. Runs from the queue while a modal is up.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(TourRun& r) : r_(r) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }
  int answered = 0;

 private:
  void answer() {
    for (kit::Form* f : {static_cast<kit::Form*>(r_.w->message.peek()),
                         static_cast<kit::Form*>(r_.w->automatic.peek()),
                         static_cast<kit::Form*>(r_.w->integrity.peek())}) {
      if (f && f->isModalShowing()) {
        ++answered;
        f->Unload();
      }
    }
  }
  TourRun& r_;
  QTimer timer_;
};

void pressNext(TourRun& r) {
  forms::frmTour* t = r.w->tour.peek();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->Command1->isVisible()) << "page " << r.p->TourPage;
  QTest::mouseClick(t->Command1, Qt::LeftButton);
}

TEST(EndToEnd, TheWholeTourThenExit) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  const auto userColours = test::currentColours(*r.w);
  r.startToPage1();
  ModalAnswerer answerer(r);
  forms::frmMain& m = *r.w->main.peek();
  std::vector<std::string> captions;
  auto page = [&](int want) {
    EXPECT_EQ(r.p->TourPage, want);
    forms::frmTour* t = r.w->tour.peek();
    EXPECT_TRUE(t && t->isVisible()) << "page " << want;
    if (t) captions.push_back(t->caption().toStdString());
  };

  page(TourPage::InitialBackup);
  QTest::mouseClick(m.Command1, Qt::LeftButton);  // Backup
  page(TourPage::BackedUp);
  pressNext(r);
  page(TourPage::Restore);
  QTest::mouseClick(m.Command2, Qt::LeftButton);  // Restore
  page(TourPage::FilesBackup);
  QTest::mouseClick(m.Command7, Qt::LeftButton);  // Files Backup
  page(TourPage::AutomaticSelect);
  m.AUTOMATIC_SELECT->trigger();
  page(TourPage::AutomaticDemo);
  {
    // The demonstration waits for the due minute: the clock is moved past it, not waited for.
    auto clock = std::make_unique<ManualClock>(r.p->Now(), r.p->GetTickCount());
    ManualClock& c = *clock;
    r.p->useClock(std::move(clock));
    test::DemoDriver demo(r, c);
    pressNext(r);  // the automatic backup demonstration
    EXPECT_TRUE(demo.waited);
    EXPECT_TRUE(demo.finalShown);
  }
  page(TourPage::DirectoryPanes);
  pressNext(r);
  page(TourPage::RestoreFiles);
  pressNext(r);
  page(TourPage::IntegrityCheck);
  m.INTEGRITY_MENU->trigger();
  page(TourPage::Summary);
  pressNext(r);
  page(TourPage::Closing);
  EXPECT_FALSE(r.w->tour.peek()->Command1->isVisible());
  EXPECT_GE(answerer.answered, 2);  // the scheduler and the integrity dialog

  const std::vector<std::string> want = {
      "Initial Verify and Backup",
      "VexaCopy Backup and Restore Strategy for Windows NT",
      "Restoring Disks and Partitions",
      "Maintaining a frequent Backup schedule",
      "Automatically backing up partitions",
      "Automatically backing up partitions",
      "Understanding the Directory Panes",
      "Restoring Files and Folders",
      "Integrity Check",
      "Summary",
      "Summary",
  };
  EXPECT_EQ(captions, want);

  QTest::mouseClick(r.w->tour.peek()->Command3, Qt::LeftButton);
  EXPECT_EQ(r.ends, 1);
  EXPECT_FALSE(r.w->main.loaded());
  EXPECT_FALSE(r.w->tour.loaded());
  EXPECT_EQ(test::currentColours(*r.w), userColours);
}

}  // namespace
}  // namespace vexa
