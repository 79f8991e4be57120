// The integrity check dialog: from the Integrity menu on page 9 it shows its schedule view
// with Daily selected and the next check's date; the options store their frequency; Check Now
// closes it and starts no check. During a backup's check it shows its check view.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "ops/integrity.h"
#include "platform/dates.h"
#include "shell/harness.h"
#include "tour/operation_spy.h"

namespace vexa {
namespace {

using test::TourRun;

// Null both when the dialog is not loaded and when it is up without being modal, so a caller
// holding a pointer knows the dialog is waiting in its own event loop. The test of the backup's
// check peeks at the window directly, because there it is not modal.
forms::frmInt* modalDialog(TourRun& r) {
  forms::frmInt* d = r.w->integrity.peek();
  return d && d->isModalShowing() ? d : nullptr;
}

// The layout for choosing a schedule, in twips. Label2 must be hidden: the check view shows it and
// hides the six controls listed here, so the two views cannot pass for one another.
void expectScheduleView(forms::frmInt& d) {
  EXPECT_EQ(kit::topTw(d.Frame1), 600);
  EXPECT_EQ(kit::heightTw(d.Frame1), 1815);
  for (QWidget* shown : {static_cast<QWidget*>(d.Option1), static_cast<QWidget*>(d.Option2),
                         static_cast<QWidget*>(d.Option3), static_cast<QWidget*>(d.Option4),
                         static_cast<QWidget*>(d.Label1), static_cast<QWidget*>(d.Command1)})
    EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
  EXPECT_FALSE(d.Label2->isVisible());
}

// In the order Monthly, Weekly, Daily, Always, so {false, false, true, false} means Daily.
std::vector<bool> optionValues(forms::frmInt& d) {
  return {d.Option1->value(), d.Option2->value(), d.Option3->value(), d.Option4->value()};
}

// Opens the dialog from the Integrity menu on page 9 and runs `look` on it while it is up
// modally; the dialog is closed by Check Now (a click on it once `look` closed it changes
// nothing).
void withDialogFromTheMenu(TourRun& r, const std::function<void(forms::frmInt&)>& look) {
  // The menu acts on this page only, so the page is set here whatever the test did before.
  r.p->TourPage = TourPage::IntegrityCheck;
  r.w->tour->Show();
  bool seen = false;
  // Queued before the menu is triggered, because trigger() does not return until the modal dialog
  // closes; the timer fires inside the dialog's event loop. That also keeps the captured
  // references valid while the lambda runs.
  QTimer::singleShot(0, &r.context, [&] {
    forms::frmInt* d = modalDialog(r);
    if (!d) {
      ADD_FAILURE() << "the dialog is not up modally";
      return;
    }
    seen = true;
    look(*d);
    // `look` must leave the dialog open, as this click is what closes it and lets trigger()
    // return.
    QTest::mouseClick(d->Command1, Qt::LeftButton);  // Check Now
  });
  r.w->main.peek()->INTEGRITY_MENU->trigger();
  // Deletions put off with deleteLater are carried out now, so the caller does not meet windows
  // that are already closed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Without this, a dialog that never came up would skip the expectations in `look` unnoticed.
  EXPECT_TRUE(seen);
}

TEST(IntegrityDialog, FromTheMenuDailyIsSelectedAndEachOptionStoresItsFrequency) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  ASSERT_EQ(r.p->State.IntegrityFrequency, ops::kCheckDaily);
  withDialogFromTheMenu(r, [&](forms::frmInt& d) {
    EXPECT_EQ(d.caption(), "Backup Integrity Check");
    expectScheduleView(d);
    EXPECT_EQ(optionValues(d), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(d.Text1->text(), " Next Backup");
    EXPECT_TRUE(r.p->DialogReady);
    test::saveShot(&d, "integrity-dialog-schedule");

    // Daily comes last because the dialog opens with it selected: this way every click moves the
    // selection, Daily to Weekly to Monthly to Always and back to Daily.
    struct Choice {
      kit::OptionButton* option;
      uint16_t frequency;
      std::vector<bool> values;
    } choices[] = {
        {d.Option2, ops::kCheckWeekly, {false, true, false, false}},
        {d.Option1, ops::kCheckMonthly, {true, false, false, false}},
        {d.Option4, ops::kCheckAlways, {false, false, false, true}},
        {d.Option3, ops::kCheckDaily, {false, false, true, false}},
    };
    for (const Choice& c : choices) {
      SCOPED_TRACE(c.option->text().toStdString());
      // A date is put in before each click; otherwise the field would still be 0 from the previous
      // round and the clearing could not be seen.
      r.p->State.NextIntegrityCheck = platform::DateSerial(1997, 7, 21);
      QTest::mouseClick(c.option, Qt::LeftButton);
      EXPECT_EQ(r.p->State.IntegrityFrequency, c.frequency);
      EXPECT_EQ(r.p->State.NextIntegrityCheck, 0) << "the date is cleared";
      EXPECT_EQ(d.Text1->text(), " Next Backup");
      EXPECT_EQ(optionValues(d), c.values);
    }
  });
  // Check Now closed it and started no check; the tour went on.
  EXPECT_FALSE(r.w->integrity.loaded());
  EXPECT_EQ(r.p->ops.CheckReads, 0u);
  EXPECT_EQ(r.p->TourPage, TourPage::Summary);
}

// Check Now is the dialog's default button: Enter presses it wherever the keyboard is, the
// date box it opens in included, and the choice made stays.
TEST(IntegrityDialog, EnterFromAnyControlPressesCheckNow) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const struct {
    const char* name;
    QWidget* (*control)(forms::frmInt&);
  } cases[] = {
      {"the date box", [](forms::frmInt& d) -> QWidget* { return d.Text1; }},
      {"an option", [](forms::frmInt& d) -> QWidget* { return d.Option2; }},
      {"Check Now", [](forms::frmInt& d) -> QWidget* { return d.Command1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TourRun r;
    r.startToPage1();
    bool closedByEnter = false;
    withDialogFromTheMenu(r, [&](forms::frmInt& d) {
      QTest::mouseClick(d.Option1, Qt::LeftButton);  // Monthly
      QWidget* target = c.control(d);
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Return);
      closedByEnter = !r.w->integrity.loaded();
    });
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(r.p->State.IntegrityFrequency, ops::kCheckMonthly);
    EXPECT_EQ(r.p->ops.CheckReads, 0u) << "Check Now starts no check";
    EXPECT_EQ(r.p->TourPage, TourPage::Summary);
  }
}

struct DateCase {
  const char* name;
  uint16_t frequency;
  bool dated;        // July 21, 1997, or no date
  const char* text;  // UTF-8
};

// July 21, 1997 was a Monday. The last row has a date stored too, yet under Always the text is the
// one for no date.
const DateCase kDateCases[] = {
    {"a date under Weekly", ops::kCheckWeekly, true, "  Monday - July 21, 1997"},
    {"no date", ops::kCheckWeekly, false, " Next Backup"},
    {"a date under Always", ops::kCheckAlways, true, " Next Backup"},
};

// The activation selects Daily without storing it: the stored schedule is what Text1 shows.
TEST(IntegrityDialog, TheActivationStoresNothingAndShowsTheStoredDate) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(c.name);
    TourRun r;
    r.startToPage1();
    r.p->State.IntegrityFrequency = c.frequency;
    // 0 stands for no date.
    const double next = c.dated ? platform::DateSerial(1997, 7, 21) : 0;
    r.p->State.NextIntegrityCheck = next;
    withDialogFromTheMenu(r, [&](forms::frmInt& d) {
      EXPECT_TRUE(d.Option3->value());
      EXPECT_EQ(d.Text1->text(), QString::fromUtf8(c.text));
    });
    // Compared after Check Now has closed the dialog, so neither opening nor closing it may write
    // Daily or touch the date.
    EXPECT_EQ(r.p->State.IntegrityFrequency, c.frequency);
    EXPECT_EQ(r.p->State.NextIntegrityCheck, next);
  }
}

// The day and month names are the locale's.
TEST(IntegrityDialog, TheDateInTheLocalesWords) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  // A default-constructed QLocale copies the current default, which is put back once the French
  // names have been taken, so that later tests do not run in French.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  r.p->dateNames = platform::LocaleDateNames();
  QLocale::setDefault(before);
  r.p->State.IntegrityFrequency = ops::kCheckMonthly;
  r.p->State.NextIntegrityCheck = platform::DateSerial(1997, 8, 7);
  withDialogFromTheMenu(r, [&](forms::frmInt& d) {
    // August 7, 1997 was a Thursday. Only the names are translated; the order month, day, year
    // stays. The two escaped bytes are the UTF-8 form of the accented u.
    EXPECT_EQ(d.Text1->text(), QString::fromUtf8("  jeudi - ao\xC3\xBBt 7, 1997"));
  });
}

TEST(IntegrityDialog, DuringTheBackupsCheckItShowsItsCheckViewAndAfterItTheNextDay) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  // Half an hour before midnight: the next daily check must be July 15 with no time of day, not 24
  // hours later at 23:30.
  r.p->useClock(std::make_unique<ManualClock>(
      platform::DateSerial(1997, 7, 14) + platform::TimeSerial(23, 30, 0), 1000));
  r.startToPage1();
  ASSERT_EQ(r.p->State.IntegrityFrequency, ops::kCheckDaily);
  forms::frmMain& m = *r.w->main.peek();
  test::OperationSpy spy(r);
  bool looked = false;
  // A failed ASSERT in this lambda leaves only the lambda, so the flag is set after it and checked
  // once the backup is over.
  spy.duringCheck = [&] {
    forms::frmInt* d = r.w->integrity.peek();
    ASSERT_NE(d, nullptr);
    looked = true;
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModalShowing());
    // Shown, its activation ran: the schedule view, until the check puts up its own.
    expectScheduleView(*d);
  };
  bool checkView = false;
  spy.onCheckLine = [&] {
    forms::frmInt* d = r.w->integrity.peek();
    ASSERT_NE(d, nullptr);
    checkView = true;
    // The frame's top moves down while its bottom edge stays: 1080 + 1335 = 2415, as 600 + 1815 in
    // the schedule view.
    EXPECT_EQ(kit::topTw(d->Frame1), 1080);
    EXPECT_EQ(kit::heightTw(d->Frame1), 1335);
    for (QWidget* hidden : {static_cast<QWidget*>(d->Option1), static_cast<QWidget*>(d->Option2),
                            static_cast<QWidget*>(d->Option3), static_cast<QWidget*>(d->Option4),
                            static_cast<QWidget*>(d->Label1), static_cast<QWidget*>(d->Command1)})
      EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(d->Label2->isVisible());
    EXPECT_EQ(d->Text1->text(), " Checking logical Backup drive C:");
    EXPECT_EQ(d->Label4->caption(), "00:00:00");
    EXPECT_FALSE(r.p->DialogReady);
    test::expectClear(d->Label3, d->Label4);
    test::expectClear(d->Label5, d->Label6);
    test::saveShot(d, "integrity-dialog-check");
  };
  // The click returns after the backup and its check have run, so the hooks above must be in place
  // first.
  QTest::mouseClick(m.Command1, Qt::LeftButton);
  EXPECT_TRUE(looked);
  EXPECT_TRUE(checkView);
  EXPECT_EQ(r.p->ops.IntegrityResult, " No Errors found");
  EXPECT_EQ(r.p->State.NextIntegrityCheck, platform::DateSerial(1997, 7, 15));

  // The backup left the tour on another page; the helper sets page 9 again and opens the dialog
  // modally, now with the date the check stored.
  withDialogFromTheMenu(r, [&](forms::frmInt& d) {
    EXPECT_EQ(d.Text1->text(), "  Tuesday - July 15, 1997");
  });
}

}  // namespace
}  // namespace vexa
