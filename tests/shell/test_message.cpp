// The message dialog: height by text and mode, the answers, the button lock.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "forms/frmMessage.h"
#include "shell/harness.h"
#include "shell/message.h"

namespace vexa {
namespace {

using test::TourRun;

// Both positions grow by 210 a line: in these cases buttonsTop is 450 + 210 * lines and
// windowHeight is 870 + 210 * lines, plus 315 when the mode shows a button. So 170 characters in
// mode 2 give three lines, buttons at 450 + 630 = 1080 and a window of 870 + 630 + 315 = 1815.
struct HeightCase {
  int characters;
  uint8_t mode;
  int lines;
  int windowHeight;
  int buttonsTop;
  bool abort, yes, no;
};

class MessageHeight : public ::testing::TestWithParam<HeightCase> {};

// ShowMessage returns only once the dialog is closed, so the form is measured from a zero timer
// queued beforehand, which fires inside the dialog's own event loop. The values are copied out to
// locals and compared after the return, when the form is gone.
TEST_P(MessageHeight, LaysOutForTextAndMode) {
  const HeightCase c = GetParam();
  TourRun r(test::kNoDrives);
  // Starting values that no case expects: if the callback never runs, or leaves early, the height
  // checks below fail.
  int height = -1, buttonsTop = -1, labelHeight = -1, frameHeight = -1;
  bool abort = false, yes = false, no = false, closeEnabled = false;
  QTimer::singleShot(0, &r.context, [&] {
    forms::frmMessage* f = r.w->message.peek();
    ASSERT_NE(f, nullptr);
    height = f->heightTw();
    // The buttons are placed by the same rule in mode 0, where all three are hidden, so their tops
    // are compared in every case.
    buttonsTop = kit::topTw(f->Command2);
    EXPECT_EQ(kit::topTw(f->Command1), buttonsTop);
    EXPECT_EQ(kit::topTw(f->Command3), buttonsTop);
    labelHeight = kit::heightTw(f->Label1);
    frameHeight = kit::heightTw(f->Frame1);
    abort = f->Command1->isVisible();
    yes = f->Command2->isVisible();
    no = f->Command3->isVisible();
    closeEnabled = f->closeCommandEnabled();
    test::saveShot(f, "message-" + std::to_string(c.characters) + "-mode" + std::to_string(c.mode));
    // Has to come last: it unloads the form the lines above read from, and it is what lets
    // ShowMessage return.
    f->requestClose();
  });
  shell::ShowMessage(*r.w, QString(c.characters, QChar('x')), c.mode);
  EXPECT_EQ(r.w->shell.MessageLines, c.lines);
  EXPECT_EQ(height, c.windowHeight);
  EXPECT_EQ(buttonsTop, c.buttonsTop);
  // Two lines give a label of 480 and a frame of 825, so the frame is 345 higher than its label
  // whatever the text.
  EXPECT_EQ(labelHeight, c.lines * 210 + 60);
  EXPECT_EQ(frameHeight, c.lines * 210 + 405);
  EXPECT_EQ(abort, c.abort);
  EXPECT_EQ(yes, c.yes);
  EXPECT_EQ(no, c.no);
  EXPECT_TRUE(closeEnabled);
  // Unloading puts the mode back to no buttons.
  EXPECT_EQ(r.w->shell.MessageMode, 0);
}

// 84 and 85 characters sit on either side of a step from two lines to three; the empty text still
// gets one line.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageHeight,
    ::testing::Values(HeightCase{84, 0, 2, 1290, 870, false, false, false},
                      HeightCase{85, 0, 3, 1500, 1080, false, false, false},
                      HeightCase{170, 2, 3, 1815, 1080, false, true, true},
                      HeightCase{10, 1, 1, 1395, 660, true, false, false},
                      HeightCase{0, 2, 1, 1395, 660, false, true, true}));

// The room the height rule makes holds the texts the program shows, wrapped at the label's
// width: no line is cut off at the bottom.
TEST(Message, TheProgramsTextsFitTheirRoom) {
  struct Case {
    const char* name;
    uint8_t mode;
    QString text;
  };
  const std::vector<Case> cases = {
      {"refusal", 0, "This program Is designed specifically for Windows NT."},
      {"restore-notice", 0,
       "In the real program, upon completiton of the Restore operation, the system would be "
       "restarted so that the operating system will detect the changes about to be made to the "
       "DOS drive. To resume the tour click on the Close button."},
      {"restore-question", 2,
       " Logical drive C: is selected for restoration. Are you absolutely sure?"},
      {"files-report", 0,
       "VexaCopy checked 12 directories and 345 files. There were 17 files and/or directories "
       "changed since your last backup. Total data transfered equals 1,234,567 bytes. Select "
       "'Files log' in the System menu to view the files and/or directories that were backed "
       "up. Elasped time equals 3.4 seconds. Click on the Close button to resume the tour."},
      {"integrity-failure", 0,
       "Bad clusters were found on logical drive C: of the backup disk. Perform a Verify on the "
       "logical drives noted to check for futher drive degradation. Backup the logical "
       "drive(s) again to relocate around newly found bad clusters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TourRun r(test::kNoDrives);
    int needed = -1, room = -1, frameBottom = -1, client = -1;
    QTimer::singleShot(0, &r.context, [&] {
      forms::frmMessage* f = r.w->message.peek();
      ASSERT_NE(f, nullptr);
      // The height the wrapped text needs at the label's present width, set against the height the
      // layout gave it. Both are in pixels, unlike the Tw values of the test above.
      needed = f->Label1->heightForWidth(f->Label1->width());
      room = f->Label1->height();
      frameBottom = f->Frame1->geometry().bottom();
      client = f->client()->height();
      test::saveShot(f, std::string("message-text-") + c.name);
      f->requestClose();
    });
    shell::ShowMessage(*r.w, c.text, c.mode);
    EXPECT_LE(needed, room);
    // QRect::bottom() is the last row inside the frame (top + height - 1), hence the strict
    // comparison: a client 100 high has rows 0 to 99. It also fails when the callback never ran,
    // as -1 is not less than -1.
    EXPECT_LT(frameBottom, client);
  }
}

struct AnswerCase {
  const char* name;
  uint8_t mode;
  // Must close the form it is given, or ShowMessage goes on waiting.
  std::function<void(forms::frmMessage&)> act;
  uint8_t answer;
};

// Yes and closing by the command both answer 0, No and Abort both answer 1. A caller therefore
// can't tell a closed question from a Yes.
TEST(Message, AnswersByHowItWasClosed) {
  const std::vector<AnswerCase> cases = {
      {"yes", 2, [](forms::frmMessage& f) { QTest::mouseClick(f.Command2, Qt::LeftButton); }, 0},
      {"no", 2, [](forms::frmMessage& f) { QTest::mouseClick(f.Command3, Qt::LeftButton); }, 1},
      {"close command in mode 2", 2, [](forms::frmMessage& f) { f.requestClose(); }, 0},
      {"abort", 1, [](forms::frmMessage& f) { QTest::mouseClick(f.Command1, Qt::LeftButton); }, 1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TourRun r(test::kNoDrives);
    // A stale answer from an earlier showing must not leak into this one.
    r.w->shell.MessageAnswer = 1;
    QTimer::singleShot(0, &r.context, [&] {
      forms::frmMessage* f = r.w->message.peek();
      ASSERT_NE(f, nullptr);
      c.act(*f);
    });
    EXPECT_EQ(shell::ShowMessage(*r.w, "Are you absolutely sure?", c.mode), c.answer);
    EXPECT_FALSE(r.w->message.loaded());
  }
}

// Loads the form without going through ShowMessage, so that the buttons can be tried while it is
// loaded but not yet shown. The test has to set the mode and the caption itself.
TEST(Message, ClickBeforeLayoutIsIgnored) {
  TourRun r(test::kNoDrives);
  forms::frmMessage& f = r.w->message.get();
  r.w->shell.MessageMode = 2;
  f.Label1->setCaption("Logical drive C: is selected for restoration.");
  // The signals are emitted directly because nothing is on screen yet to take a mouse click.
  emit f.Command2->Click();
  emit f.Command3->Click();
  // Both checks are needed: a No that acted would leave answer 1, but a Yes that acted would leave
  // 0 and show only as an unloaded form.
  EXPECT_FALSE(f.unloaded());
  EXPECT_EQ(r.w->shell.MessageAnswer, 0);
  // Once shown and laid out the buttons act.
  QTimer::singleShot(0, &r.context, [&] { QTest::mouseClick(f.Command3, Qt::LeftButton); });
  // Blocks until the queued click on No closes the form.
  f.ShowModal();
  EXPECT_EQ(r.w->shell.MessageAnswer, 1);
}

TEST(Message, TwoQuickClicksOnNoCloseOnce) {
  TourRun r(test::kNoDrives);
  int unloads = 0;
  int yesAfterNo = -1;
  QTimer::singleShot(0, &r.context, [&] {
    forms::frmMessage* f = r.w->message.peek();
    ASSERT_NE(f, nullptr);
    QObject::connect(f, &kit::Form::Unloading, [&] { ++unloads; });
    // The three signals follow each other within one callback, with no return to the event loop
    // between them, so only the form's own lock can stop the second and third.
    emit f->Command3->Click();
    emit f->Command3->Click();
    // A Yes arriving right after is ignored as well: the answer stays No.
    emit f->Command2->Click();
    // Taken before ShowMessage returns, so it shows the stored answer straight after the late Yes.
    yesAfterNo = r.w->shell.MessageAnswer;
  });
  EXPECT_EQ(shell::ShowMessage(*r.w, "Two clicks", 2), 1);
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(yesAfterNo, 1);
}

TEST(Message, EachShowingStartsWithAnswerYes) {
  TourRun r(test::kNoDrives);
  QTimer::singleShot(0, &r.context, [&] { QTest::mouseClick(r.w->message.peek()->Command3, Qt::LeftButton); });
  EXPECT_EQ(shell::ShowMessage(*r.w, "first", 2), 1);
  // Queued only after the first ShowMessage has returned; any earlier and it could fire in the
  // first dialog and leave the second one open. The first answer, 1, must not show up in the
  // second, which is closed without a button.
  QTimer::singleShot(0, &r.context, [&] { r.w->message.peek()->requestClose(); });
  EXPECT_EQ(shell::ShowMessage(*r.w, "second", 0), 0);
}

}  // namespace
}  // namespace vexa
