// The main window's controls that the pages ask for: each acts on its page only, by one
// protocol (marker hidden, tour window closed, body, next page, tour window back).
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>

#include "forms/frmMessage.h"
#include "forms/frmTourMess.h"
#include "shell/harness.h"
#include "tour/tour.h"

namespace vexa {
namespace {

using test::TourRun;

constexpr char kLoadCaption[] = "VexaCopy Backup and Restore Strategy for Windows NT";

enum class Control { Backup, Restore, FilesBackup, AutomaticSelect, Integrity };

void press(forms::frmMain& m, Control c) {
  switch (c) {
    case Control::Backup: QTest::mouseClick(m.Command1, Qt::LeftButton); break;
    case Control::Restore: QTest::mouseClick(m.Command2, Qt::LeftButton); break;
    case Control::FilesBackup: QTest::mouseClick(m.Command7, Qt::LeftButton); break;
    case Control::AutomaticSelect: m.AUTOMATIC_SELECT->trigger(); break;
    case Control::Integrity: m.INTEGRITY_MENU->trigger(); break;
  }
}

struct HandOffCase {
  const char* name;
  Control control;
  int page, next;
};

const HandOffCase kHandOffs[] = {
    {"Backup", Control::Backup, TourPage::InitialBackup, TourPage::BackedUp},
    {"Restore", Control::Restore, TourPage::Restore, TourPage::FilesBackup},
    {"Files Backup", Control::FilesBackup, TourPage::FilesBackup, TourPage::AutomaticSelect},
    {"Automatic Select", Control::AutomaticSelect, TourPage::AutomaticSelect, TourPage::AutomaticDemo},
    {"Integrity", Control::Integrity, TourPage::IntegrityCheck, TourPage::Summary},
};

// A modal dialog of the hand-off is closed from the queue, after looking at the state.
void closeDialogWhenUp(TourRun& r, Control c, bool* tourClosedMeanwhile, bool* marksSet) {
  if (c != Control::AutomaticSelect && c != Control::Integrity) return;
  QTimer::singleShot(0, &r.context, [&r, c, tourClosedMeanwhile, marksSet] {
    *tourClosedMeanwhile = !r.w->tour.loaded();
    *marksSet = true;
    for (const auto& b : r.p->Backups) *marksSet = *marksSet && b.Marks == 8;
    kit::Form* dialog = c == Control::AutomaticSelect ? static_cast<kit::Form*>(r.w->automatic.peek())
                                                      : static_cast<kit::Form*>(r.w->integrity.peek());
    if (!dialog || !dialog->isModalShowing()) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    dialog->Unload();
  });
}

TEST(HandOff, OnItsPageTheControlMovesTheTourOn) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (const HandOffCase& c : kHandOffs) {
    SCOPED_TRACE(c.name);
    TourRun r;
    r.startToPage1();
    forms::frmMain& m = *r.w->main.peek();
    r.p->TourPage = int16_t(c.page);
    r.w->main.peek()->Show();
    r.w->tour.peek()->Show();  // draws the page: its markers go up
    QPointer<forms::frmTour> before = r.w->tour.peek();
    r.p->fs.OperationModeFlag = c.control == Control::Backup;  // the opposite of what it sets
    bool tourClosed = false, marks = false;
    closeDialogWhenUp(r, c.control, &tourClosed, &marks);
    // The restore's notice, then its confirmation answered Yes.
    std::unique_ptr<test::MessageAnswers> answers;
    if (c.control == Control::Restore)
      answers = std::make_unique<test::MessageAnswers>(r, std::vector<std::string>{"Close", "Yes"});
    // The files backup's report, closed.
    if (c.control == Control::FilesBackup)
      answers = std::make_unique<test::MessageAnswers>(r, std::vector<std::string>{"Close"});
    press(m, c.control);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(r.p->TourPage, c.next);
    EXPECT_TRUE(before.isNull()) << "the tour window is created afresh";
    forms::frmTour* after = r.w->tour.peek();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isVisible());
    EXPECT_TRUE(after->topmost());
    switch (c.control) {
      case Control::Backup:
        EXPECT_FALSE(m.Image1->isVisibleTo(&m));
        EXPECT_FALSE(r.p->fs.OperationModeFlag);
        EXPECT_EQ(after->caption(), kLoadCaption);  // page 2 has no caption of its own
        break;
      case Control::Restore:
        // Set by the button before the restore began (its end reloads the directory, and every
        // load clears it again).
        ASSERT_FALSE(answers->operationModes.empty());
        EXPECT_TRUE(answers->operationModes.front());
        EXPECT_EQ(after->caption(), "Maintaining a frequent Backup schedule");
        EXPECT_TRUE(m.Image2->isVisibleTo(&m));  // page 4 points at Files Backup
        break;
      case Control::FilesBackup:
        EXPECT_FALSE(m.Image2->isVisibleTo(&m));
        EXPECT_EQ(r.p->State.SelectedPartition, 0);
        EXPECT_FALSE(r.w->tourMess.loaded());
        EXPECT_EQ(after->caption(), "Automatically backing up partitions");
        break;
      case Control::AutomaticSelect:
        EXPECT_TRUE(tourClosed);
        EXPECT_TRUE(marks);
        EXPECT_TRUE(after->Command1->isVisibleTo(after));  // page 6 goes on by Next
        break;
      case Control::Integrity:
        EXPECT_TRUE(tourClosed);
        EXPECT_EQ(after->caption(), "Summary");
        break;
    }
  }
}

// Files Backup on page 4: the message window says what runs while the search goes on, the
// report comes up modally over it and is answered from the queue, and the tour goes on at
// page 5 with the directory view back.
TEST(HandOff, FilesBackupShowsItsMessageWindowThenTheReport) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  // The demo disk's C: as mtools lists it, below the root.
  int folders = 0, files = 0;
  for (const std::string& line : test::lines(test::run(
           "MTOOLS_SKIP_CHECK=1 mdir -/ -a -i '" + test::fixture("demo.img") + "@@63S' ::/"))) {
    if (line.size() < 14 || line[0] == ' ' || line.rfind("Directory for", 0) == 0) continue;
    if (line.rfind(".  ", 0) == 0 || line.rfind(".. ", 0) == 0) continue;
    if (line.find("<DIR>") != std::string::npos) {
      ++folders;
      continue;
    }
    // A file of no bytes has no first cluster: the FAT reader does not list it.
    const size_t size = line.find_first_of("0123456789", 12);
    if (size != std::string::npos && std::stoll(line.substr(size)) != 0) ++files;
  }
  ASSERT_GT(files, 0);
  TourRun r;
  r.startToPage1();
  forms::frmMain& m = *r.w->main.peek();
  r.p->TourPage = TourPage::FilesBackup;
  r.w->tour.peek()->Show();
  const std::string shots = test::outputDir() + "/files-backup-";
  const int32_t rootPairs = r.p->fs.dir.PairCount;
  bool seen = false;
  QTimer reportUp;
  reportUp.setInterval(5);
  QObject::connect(&reportUp, &QTimer::timeout, &r.context, [&] {
    forms::frmMessage* msg = r.w->message.peek();
    if (seen || !msg || !msg->isModalShowing()) return;
    seen = true;
    forms::frmTourMess* tm = r.w->tourMess.peek();
    ASSERT_NE(tm, nullptr);
    EXPECT_TRUE(tm->isVisible());
    EXPECT_EQ(tm->caption(), "Manual Backup Demonstration");
    EXPECT_EQ(tm->topTw(), 2200);
    EXPECT_EQ(tm->heightTw(), 825);
    EXPECT_FALSE(tm->closeCommandEnabled());
    EXPECT_FALSE(r.w->tour.loaded());
    EXPECT_TRUE(m.closeCommandEnabled());  // back on before the report
    // The main window is maximized: the root was read again before the report.
    EXPECT_EQ(r.p->fs.dir.PairCount, rootPairs);
    EXPECT_EQ(r.w->shell.MessageMode, 0);
    EXPECT_EQ(msg->Label1->caption().toStdString().rfind(
                  "VexaCopy checked " + std::to_string(folders) + " directories and " +
                      std::to_string(files) + " files. There were no changes since your last backup. "
                      "Elasped time equals ",
                  0),
              0u)
        << msg->Label1->caption().toStdString();
    tm->grab().save(QString::fromStdString(shots + "message-window.png"));
    msg->grab().save(QString::fromStdString(shots + "report.png"));
    msg->requestClose();
  });
  reportUp.start();
  QTest::mouseClick(m.Command7, Qt::LeftButton);
  reportUp.stop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(seen);
  EXPECT_EQ(r.p->TourPage, TourPage::AutomaticSelect);
  EXPECT_FALSE(r.w->tourMess.loaded());
  ASSERT_NE(r.w->tour.peek(), nullptr);
  EXPECT_TRUE(r.w->tour.peek()->isVisible());
  EXPECT_EQ(r.w->tour.peek()->caption(), "Automatically backing up partitions");
  EXPECT_GT(r.p->Backups[0].LastBackup, 0);
  // Maximized, so the root was loaded again: the pairs are the root's, shown under C:\.
  EXPECT_TRUE(m.Label1->isVisible());
  EXPECT_EQ(r.p->fs.dir.PathText, "C:\\");
  r.w->main.peek()->grab().save(QString::fromStdString(shots + "main-after.png"));
}

TEST(HandOff, OnAnyOtherPageTheControlDoesNothing) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  forms::frmMain& m = *r.w->main.peek();
  for (const HandOffCase& c : kHandOffs) {
    for (int page = 0; page < 12; ++page) {
      if (page == c.page) continue;
      SCOPED_TRACE(std::string(c.name) + " on page " + std::to_string(page));
      r.p->TourPage = int16_t(page);
      forms::frmTour* t = r.w->tour.peek();
      ASSERT_NE(t, nullptr);
      const bool image1 = m.Image1->isVisibleTo(&m);
      const bool image2 = m.Image2->isVisibleTo(&m);
      const bool mode = r.p->fs.OperationModeFlag;
      const uint16_t marks = r.p->Backups[0].Marks;
      press(m, c.control);
      EXPECT_EQ(r.p->TourPage, page);
      EXPECT_EQ(r.w->tour.peek(), t);
      EXPECT_TRUE(t->isVisible());
      EXPECT_EQ(m.Image1->isVisibleTo(&m), image1);
      EXPECT_EQ(m.Image2->isVisibleTo(&m), image2);
      EXPECT_EQ(r.p->fs.OperationModeFlag, mode);
      EXPECT_EQ(r.p->Backups[0].Marks, marks);
      EXPECT_FALSE(r.w->automatic.loaded());
      EXPECT_FALSE(r.w->integrity.loaded());
    }
  }
}

TEST(HandOff, ControlsWithoutActionChangeNothing) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  forms::frmMain& m = *r.w->main.peek();
  for (int page : {1, 3, 4, 7}) {
    r.p->TourPage = int16_t(page);
    const ProgramState s = r.p->State;
    for (QWidget* b : {static_cast<QWidget*>(m.Command4), static_cast<QWidget*>(m.Command3),
                       static_cast<QWidget*>(m.Command6), static_cast<QWidget*>(m.Command8)})
      QTest::mouseClick(b, Qt::LeftButton);
    for (kit::MenuEntry* e : {m.CONFIGURE_DRIVES, m.CONFIGURE_ALIAS, m.SYSTEM_DRIVES, m.SYSTEM_ERRORLOG,
                              m.SYSTEM_RELOCATIONLOG, m.SYSTEM_FILESLOG, m.LOGICAL_DRIVES,
                              m.LOGICAL_BACKUP, m.SELECT_MENU, m.HELP_ABOUTVEXACOPY})
      e->trigger();
    EXPECT_EQ(r.p->TourPage, page);
    EXPECT_EQ(r.p->State.SelectedPartition, s.SelectedPartition);
    EXPECT_EQ(r.p->State.WindowMode, s.WindowMode);
    EXPECT_TRUE(r.w->main.loaded());
    EXPECT_TRUE(r.w->tour.loaded());
    EXPECT_FALSE(r.w->message.loaded());
  }
}

// Exit Tour is on every page and ends the program from each: the dialogs and the main
// window close, the user's colours come back.
TEST(ExitTour, EndsTheProgramFromEveryPage) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (int page = 1; page < 12; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    TourRun r;
    const auto userColours = test::currentColours(*r.w);
    r.startToPage1();
    r.p->TourPage = int16_t(page);
    r.w->tour.peek()->Show();
    r.w->options->Show();
    r.w->boot->Show();
    forms::frmTour* t = r.w->tour.peek();
    ASSERT_TRUE(t->Command3->isVisible());
    QTest::mouseClick(t->Command3, Qt::LeftButton);
    EXPECT_EQ(r.ends, 1);
    EXPECT_TRUE(r.w->ended());
    for (bool loaded : {r.w->main.loaded(), r.w->tour.loaded(), r.w->options.loaded(),
                        r.w->boot.loaded(), r.w->tourMess.loaded()})
      EXPECT_FALSE(loaded);
    EXPECT_EQ(test::currentColours(*r.w), userColours);
  }
}

TEST(HandOff, NextOnTheWelcomePagePreparesPageOneHidden) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::Welcome;
  r.w->tour->Show();
  QPointer<forms::frmTour> welcome = r.w->tour.peek();
  QTest::mouseClick(welcome->Command1, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(welcome.isNull());
  forms::frmTour* next = r.w->tour.peek();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->isVisible());
  EXPECT_EQ(r.p->TourPage, TourPage::InitialBackup);
  EXPECT_EQ(next->caption(), "Initial Verify and Backup");
  // Its marker step made the main window, hidden, to point at Backup.
  ASSERT_TRUE(r.w->main.loaded());
  EXPECT_FALSE(r.w->main.peek()->isVisible());
  EXPECT_TRUE(r.w->main.peek()->Image1->isVisibleTo(r.w->main.peek()));
}

}  // namespace
}  // namespace vexa
