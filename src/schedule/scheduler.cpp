#include "schedule/scheduler.h"

#include <QKeyEvent>
#include <algorithm>

#include "forms/frmAuto.h"
#include "forms/design.h"
#include "forms/frmMain.h"
#include "forms/pictures.h"
#include "model/program.h"
#include "ops/schedule_times.h"
#include "shell/windows.h"
#include "views/status_text.h"
#include "views/text.h"

namespace vexa::schedule {

namespace {

constexpr int kRowPx = 14;

// The dialog's controls by what each holds; the form keeps the design's names.
struct Controls {
  explicit Controls(forms::frmAuto& f)
      : nextBackupText(f.Text1),
        dayCaption(f.Label2),
        hourCaption(f.Label3),
        dayText(f.Text2),
        hourText(f.Text3),
        minuteText(f.Text4),
        daySpin(f.Scroll2),
        hourSpin(f.Scroll3),
        minuteSpin(f.Scroll4),
        monthly(f.Option1),
        weekly(f.Option2),
        daily(f.Option3),
        hourly(f.Option4),
        enabledSwitch(f.Check1),
        filesSwitch(f.Check2),
        list(f.Selectbox),
        listBar(f.Indexbox),
        listScroll(f.Selectscroll),
        setButton(f.Command1),
        backupNow(f.Command2) {}
  kit::TextBox* nextBackupText;
  kit::Label* dayCaption;   // " Day" or " Weekday"
  kit::Label* hourCaption;
  kit::TextBox* dayText;    // the day of the month or the weekday
  kit::TextBox* hourText;
  kit::TextBox* minuteText;
  kit::VScrollBar* daySpin;
  kit::VScrollBar* hourSpin;
  kit::VScrollBar* minuteSpin;
  kit::OptionButton* monthly;
  kit::OptionButton* weekly;
  kit::OptionButton* daily;
  kit::OptionButton* hourly;
  kit::CheckBox* enabledSwitch;
  kit::CheckBox* filesSwitch;
  kit::PictureBox* list;    // the partition list
  kit::PictureBox* listBar; // its selection bar
  kit::VScrollBar* listScroll;
  kit::Button* setButton;
  kit::Button* backupNow;
};

uint16_t frequencyOf(const Program& p) { return p.State.ScheduleFlags & kFrequencyMask; }

void setFrequency(Program& p, uint16_t frequency) {
  p.State.ScheduleFlags = uint16_t((p.State.ScheduleFlags & 0xFFF0) | frequency);
}

int partitionCount(const Program& p) {
  return std::clamp<int>(p.disk.PartitionCount, 0, int(p.disk.VolumeList.size()));
}

// The day a monthly schedule is on: the chosen day while the spin shows the day the schedule
// falls on (the 31st stays chosen while a shorter month shows its last day), else the spin's.
int monthlyDay(const Program& p, forms::frmAuto& f) {
  const int shown = f.Scroll2->value();
  if (platform::SplitDate(p.State.NextBackup).day != shown) return shown;
  return ops::MonthlyDayOf(p.State.NextBackup, p.schedule.MonthlyDay);
}

// The next backup for the set frequency from the three spins, a period on when it is not
// later than now.
double recomputed(Program& p, forms::frmAuto& f) {
  const Controls c(f);
  const uint16_t freq = frequencyOf(p);
  const int day = freq == kMonthly ? monthlyDay(p, f) : c.daySpin->value();
  return ops::NextTime(freq, p.Now(), day, c.hourSpin->value(), c.minuteSpin->value());
}

bool isFrequency(uint16_t f) { return f == kMonthly || f == kWeekly || f == kDaily || f == kHourly; }

void minuteStep(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  if (!p.DialogReady) return;
  const Controls c(f);
  int v = c.minuteSpin->value();
  // Past either end the spin wraps round; the wrap runs this step again, and this run goes on
  // with the wrapped value to the same result.
  if (v == -1) {
    c.minuteSpin->setValueV(59);
    v = 59;
  } else if (v == 60) {
    c.minuteSpin->setValueV(0);
    v = 0;
  }
  c.minuteText->setTextValue(views::ProgramText(ops::MinuteText(v)));
  if (isFrequency(frequencyOf(p))) p.State.NextBackup = recomputed(p, f);
  ShowNextBackupText(w, f);
}

void hourStep(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  if (!p.DialogReady) return;
  const Controls c(f);
  int v = c.hourSpin->value();
  if (v == -1) {
    c.hourSpin->setValueV(23);
    v = 23;
  } else if (v == 24) {
    c.hourSpin->setValueV(0);
    v = 0;
  }
  c.hourText->setTextValue(views::ProgramText(ops::HourText(v)));
  // An hourly schedule takes the present hour: the hour spin does not move it.
  const uint16_t freq = frequencyOf(p);
  if (freq == kMonthly || freq == kWeekly || freq == kDaily) p.State.NextBackup = recomputed(p, f);
  ShowNextBackupText(w, f);
}

void dayStep(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  if (!p.DialogReady) return;
  const Controls c(f);
  int v = c.daySpin->value();
  const double now = p.Now();
  if (frequencyOf(p) == kMonthly) {
    const int hour = c.hourSpin->value(), minute = c.minuteSpin->value();
    // The month the schedule falls in gives the days to wrap at: past its last day the spin
    // comes round to the 1st; below the 1st it goes to the last day of the month the schedule
    // then falls in (this month's while that day is still ahead, else the next month's).
    int wrapped = v;
    if (v == 0) {
      double last = ops::CandidateTime(kMonthly, now, 31, hour, minute);
      if (last < now) last = ops::NextMonthly(last, 31);
      wrapped = platform::SplitDate(last).day;
    } else if (v > ops::DaysInMonthOf(p.State.NextBackup)) {
      wrapped = 1;
    }
    double next = ops::CandidateTime(kMonthly, now, wrapped, hour, minute);
    if (next < now) next = ops::NextMonthly(next, wrapped);
    p.State.NextBackup = next;
    p.schedule.MonthlyDay = int16_t(wrapped);
    // The wrap runs this step again with the schedule already in the month of the wrapped
    // day, to the same result.
    if (wrapped != v) c.daySpin->setValueV(wrapped);
    c.dayText->setTextValue(views::ProgramText(ops::DayText(wrapped)));
  } else {
    if (v == 0) {
      c.daySpin->setValueV(7);
      v = 7;
    } else if (v == 8) {
      c.daySpin->setValueV(1);
      v = 1;
    }
    c.dayText->setTextValue(views::ProgramText(ops::WeekdayText(v)));
    double next = ops::CandidateTime(kWeekly, now, v, c.hourSpin->value(), c.minuteSpin->value());
    if (!(next > now)) next += 7;
    p.State.NextBackup = next;
  }
  ShowNextBackupText(w, f);
}

void optionStep(shell::Windows& w, forms::frmAuto& f, uint16_t frequency) {
  Program& p = w.p;
  if (!p.DialogReady) return;
  setFrequency(p, frequency);
  // To the second: the steps that ShowSchedule starts build the time from the spins.
  const platform::DateParts n = platform::SplitDate(p.Now());
  p.State.NextBackup = platform::DateSerial(n.year, n.month, n.day) +
                       platform::TimeSerial(n.hour, n.minute, n.second);
  ShowSchedule(w, f);
}

void setEnabledCaption(forms::frmAuto& f, bool on) {
  Controls(f).enabledSwitch->setCaption(on ? "Enabled" : "Disabled");
}
void setFilesCaption(forms::frmAuto& f, bool on) { Controls(f).filesSwitch->setCaption(on ? "Files" : "Full"); }

void enabledStep(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  if (!p.DialogReady) return;
  p.State.ScheduleFlags ^= kScheduleEnabled;
  const bool on = p.State.ScheduleFlags & kScheduleEnabled;
  if (forms::frmMain* m = w.main.peek()) m->AUTOMATIC_ENABLE->setChecked(on);
  setEnabledCaption(f, on);
}

void filesStep(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  if (!p.DialogReady) return;
  p.State.ScheduleFlags ^= kScheduleFiles;
  const bool on = p.State.ScheduleFlags & kScheduleFiles;
  if (forms::frmMain* m = w.main.peek()) m->AUTOMATIC_FILES->setChecked(on);
  setFilesCaption(f, on);
}

// The partition at visible row `row`, or -1 for a row that holds none.
int partitionAtRow(shell::Windows& w, forms::frmAuto& f, int row) {
  if (row < 0 || row >= ScheduleListRows(w)) return -1;
  const int pi = row + Controls(f).listScroll->value();
  return pi < partitionCount(w.p) ? pi : -1;
}

// A click or double-click on a row: it becomes the selected row.
int chooseRow(shell::Windows& w, forms::frmAuto& f) {
  const int row = w.p.view.LastMouseY / kRowPx;
  const int pi = partitionAtRow(w, f, row);
  if (pi < 0) return -1;
  w.p.State.ScheduleListRow = int16_t(row);
  return pi;
}

void listKey(shell::Windows& w, forms::frmAuto& f, int key) {
  ProgramState& s = w.p.State;
  kit::VScrollBar* sb = Controls(f).listScroll;
  const int rows = ScheduleListRows(w);
  switch (key) {
    case Qt::Key_Home:
      sb->setValueV(0);
      s.ScheduleListRow = 0;
      break;
    case Qt::Key_End:
      sb->setValueV(sb->max());
      s.ScheduleListRow = 0;
      break;
    case Qt::Key_Down:
      if (s.ScheduleListRow > 3) {
        if (sb->value() < sb->max()) sb->setValueV(sb->value() + 1);
      } else if (s.ScheduleListRow + 1 < rows) {
        // With every partition in view, Down stops at the last one.
        ++s.ScheduleListRow;
      }
      break;
    case Qt::Key_Up:
      if (s.ScheduleListRow > 0)
        --s.ScheduleListRow;
      else if (sb->value() > 0)
        sb->setValueV(sb->value() - 1);
      break;
    default:
      break;
  }
  DrawScheduleList(w, f);
}

// The list's size for n partitions: all of them up to five, else five and the scroll bar.
void sizeList(shell::Windows& w, forms::frmAuto& f) {
  const Controls c(f);
  const int n = partitionCount(w.p);
  if (n < 6) {
    c.listScroll->setMax(0);
    c.listScroll->setValueV(0);
    c.listScroll->hide();
    kit::setHeightTw(c.list, n * 210 + 60);
    kit::setTopTw(c.backupNow, n * 210 + 2670);
    f.setHeightTw(n * 210 + 3435);
  } else {
    // A value above the new maximum comes down to it.
    c.listScroll->setMin(0);
    c.listScroll->setMax(n - 5);
    c.listScroll->show();
  }
}

}  // namespace

int ScheduleListRows(shell::Windows& w) { return std::min(partitionCount(w.p), 5); }

void ShowNextBackupText(shell::Windows& w, forms::frmAuto& f) {
  Controls(f).nextBackupText->setTextValue(
      views::ProgramText(ops::NextBackupText(w.p.State.NextBackup, w.p.dateNames)));
}

void ShowSchedule(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  const Controls c(f);
  // Each line reads NextBackup afresh: the steps of the lines before may have moved it.
  auto next = [&p] { return platform::SplitDate(p.State.NextBackup); };
  const std::initializer_list<QWidget*> dayAndHour = {c.dayCaption, c.hourCaption, c.dayText,
                                                      c.hourText,   c.daySpin,     c.hourSpin};
  for (QWidget* control : dayAndHour) control->hide();
  c.hourSpin->setValueV(next().hour);
  const uint16_t freq = frequencyOf(p);
  if (freq == kMonthly) {
    c.monthly->setValue(true);
    c.dayCaption->setCaption(" Day");
    const int day = next().day;
    c.dayText->setTextValue(views::ProgramText(ops::DayText(day)));
    c.daySpin->setValueV(day);
    for (QWidget* control : dayAndHour) control->show();
  } else {
    c.monthly->setValue(false);
  }
  if (freq == kWeekly) {
    c.weekly->setValue(true);
    c.dayCaption->setCaption(" Weekday");
    const int weekday = next().weekday;
    c.daySpin->setValueV(weekday);
    c.dayText->setTextValue(views::ProgramText(ops::WeekdayText(weekday)));
    for (QWidget* control : dayAndHour) control->show();
  } else {
    c.weekly->setValue(false);
  }
  if (freq == kDaily) {
    c.daily->setValue(true);
    for (QWidget* control : {static_cast<QWidget*>(c.hourCaption), static_cast<QWidget*>(c.hourText),
                             static_cast<QWidget*>(c.hourSpin)})
      control->show();
  } else {
    c.daily->setValue(false);
  }
  c.hourly->setValue(freq == kHourly);
  if (c.monthly->value() || c.weekly->value() || c.daily->value())
    c.hourText->setTextValue(views::ProgramText(ops::HourText(next().hour)));
  const int minute = next().minute;
  c.minuteText->setTextValue(views::ProgramText(ops::MinuteText(minute)));
  c.minuteSpin->setValueV(minute);
  p.schedule.DaysInMonth = int16_t(ops::DaysInMonthOf(p.Now()));
}

void DrawScheduleList(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  const Controls c(f);
  c.list->Cls();
  c.listBar->Cls();
  // The main window's logo; the same heart when the dialog is up on its own.
  forms::frmMain* m = w.main.peek();
  const QImage logo = m ? m->Kalvori->picture() : forms::pictures::heart(kit::vbColor(forms::design::kWhite));
  const int rows = ScheduleListRows(w);
  for (int r = 0; r < rows; ++r) {
    const int pi = r + c.listScroll->value();
    if (pi >= partitionCount(p)) break;
    const uint16_t marks = size_t(pi) < p.Backups.size() ? p.Backups[size_t(pi)].Marks : 0;
    // Left of the bar, so it shows on the selected row too.
    if (marks & kMarkAutomatic) c.list->PaintImage(logo, 2, kRowPx * r);
    const QString drive = QString(QChar(DriveLetter(pi))) + ":\\";
    const QString status = views::ProgramText(views::PartitionStatusText(p, pi));
    if (r == p.State.ScheduleListRow) {
      c.listBar->Print(4, 0, drive);
      c.listBar->Print(28, 0, status);
    } else {
      c.list->Print(24, kRowPx * r, drive);
      c.list->Print(48, kRowPx * r, status);
    }
  }
  kit::setTopTw(c.listBar, kRowPx * p.State.ScheduleListRow * kit::kTwipsPerPixel);
  c.list->setListRows(std::clamp(partitionCount(p) - c.listScroll->value(), 0, rows), kRowPx);
  c.list->Refresh();
  c.listBar->Refresh();
}

void ConnectScheduler(shell::Windows& w, forms::frmAuto& f) {
  Program& p = w.p;
  auto* form = &f;

  const Controls c(f);
  QObject::connect(c.minuteSpin, &kit::VScrollBar::Change, &f, [&w, form] { minuteStep(w, *form); });
  QObject::connect(c.hourSpin, &kit::VScrollBar::Change, &f, [&w, form] { hourStep(w, *form); });
  QObject::connect(c.daySpin, &kit::VScrollBar::Change, &f, [&w, form] { dayStep(w, *form); });
  const std::pair<kit::OptionButton*, uint16_t> options[] = {
      {c.monthly, kMonthly}, {c.weekly, kWeekly}, {c.daily, kDaily}, {c.hourly, kHourly}};
  for (const auto& o : options) {
    const uint16_t frequency = o.second;
    QObject::connect(o.first, &kit::OptionButton::Click, &f,
                     [&w, form, frequency] { optionStep(w, *form, frequency); });
  }
  QObject::connect(c.enabledSwitch, &kit::CheckBox::Click, &f, [&w, form] { enabledStep(w, *form); });
  QObject::connect(c.filesSwitch, &kit::CheckBox::Click, &f, [&w, form] { filesStep(w, *form); });

  // The line of the next backup only shows it: no caret, no tab stop. The day, hour and minute
  // boxes take digits only.
  c.nextBackupText->setReadOnly(true);
  c.nextBackupText->setFocusPolicy(Qt::NoFocus);
  for (kit::TextBox* box : {c.dayText, c.hourText, c.minuteText}) box->setDigitsOnly(true);

  // The list: the pointer's place, clicks, double-clicks and keys; Tab reaches it too.
  f.Selectbox->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(f.Selectbox, &kit::PictureBox::MouseMove, &f, [&p](int x, int y) {
    p.view.LastMouseX = x;
    p.view.LastMouseY = y;
  });
  QObject::connect(f.Selectbox, &kit::PictureBox::MouseDown, &f, [&p](int x, int y) {
    p.view.LastMouseX = x;
    p.view.LastMouseY = y;
  });
  QObject::connect(f.Selectbox, &kit::PictureBox::Click, &f, [&w, form] {
    if (chooseRow(w, *form) >= 0) DrawScheduleList(w, *form);
  });
  QObject::connect(f.Selectbox, &kit::PictureBox::DblClick, &f, [&w, form] {
    const int pi = chooseRow(w, *form);
    if (pi < 0) return;
    if (w.p.disk.VolumeList[size_t(pi)].PartitionFlags & kPartitionMarkable) {
      if (size_t(pi) >= w.p.Backups.size()) w.p.Backups.resize(size_t(pi) + 1);
      w.p.Backups[size_t(pi)].Marks ^= kMarkAutomatic;
    }
    DrawScheduleList(w, *form);
  });
  QObject::connect(f.Indexbox, &kit::PictureBox::DblClick, &f, [&w, form] { DrawScheduleList(w, *form); });
  QObject::connect(f.Selectbox, &kit::PictureBox::KeyDown, &f,
                   [&w, form](int key) { listKey(w, *form, key); });
  QObject::connect(f.Selectscroll, &kit::VScrollBar::Scroll, &f, [&w, form] { DrawScheduleList(w, *form); });
  QObject::connect(f.Selectscroll, &kit::VScrollBar::Change, &f, [&w, form] {
    if (w.p.DialogReady) DrawScheduleList(w, *form);
  });

  // Set keeps the time for the minimized main window; every way of closing keeps the list's
  // scroll position.
  QObject::connect(c.setButton, &kit::Button::Click, &f, [&p, form] {
    p.schedule.MinimizedCaption = ops::MinimizedCaptionOf(p.State.NextBackup, p.dateNames);
    form->Unload();
  });
  QObject::connect(c.backupNow, &kit::Button::Click, &f, [form] { form->Unload(); });
  QObject::connect(&f, &kit::Form::Unloading, &f,
                   [&p, form] { p.State.ScheduleListTop = int16_t(form->Selectscroll->value()); });

  // The load, in its order.
  p.DialogReady = false;
  p.ScheduleWatch = kWatchIdle;
  const bool enabled = p.State.ScheduleFlags & kScheduleEnabled;
  c.enabledSwitch->setValue(enabled ? 1 : 0);
  setEnabledCaption(f, enabled);
  const bool files = p.State.ScheduleFlags & kScheduleFiles;
  c.filesSwitch->setValue(files ? 1 : 0);
  setFilesCaption(f, files);
  if (p.State.NextBackup == 0) {
    p.State.NextBackup = p.Now();
    setFrequency(p, kDaily);
  }
  ShowSchedule(w, f);
  c.listScroll->setValueV(p.State.ScheduleListTop);
  sizeList(w, f);
  ShowNextBackupText(w, f);
  DrawScheduleList(w, f);
  p.DialogReady = true;
}

}  // namespace vexa::schedule
