/*
 * Switches the integrity dialog between choosing a schedule and showing a check, and stores the
 * chosen frequency in the program's state. Activation and the option clicks share DialogReady,
 * which separates a user's choice from the dialog's own setup. The check's text comes in through
 * DialogIntegrityView, which peeks at the lazily held dialog on each call and drops the text when
 * there is none.
 */
#include "views/integrity_view.h"

#include <array>

#include "forms/frmInt.h"
#include "model/program.h"
#include "ops/integrity.h"
#include "views/text.h"

namespace vexa::views {

namespace {
void setScheduleShown(forms::frmInt& f, bool on) {
  for (QWidget* w : {static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2),
                     static_cast<QWidget*>(f.Option3), static_cast<QWidget*>(f.Option4),
                     static_cast<QWidget*>(f.Label1), static_cast<QWidget*>(f.Command1)})
    w->setVisible(on);
  // Label2 takes the opposite state to the six controls, so the result line never shows together
  // with the schedule.
  f.Label2->setVisible(!on);
}
}  // namespace

void ShowScheduleView(forms::frmInt& f) {
  kit::setTopTw(f.Frame1, 600);
  kit::setHeightTw(f.Frame1, 1815);
  setScheduleShown(f, true);
}

void ShowCheckView(forms::frmInt& f) {
  kit::setTopTw(f.Frame1, 1080);
  kit::setHeightTw(f.Frame1, 1335);
  setScheduleShown(f, false);
}

void ShowNextCheckText(const Program& p, forms::frmInt& f) {
  f.Text1->setTextValue(ProgramText(ops::NextCheckText(p)));
}

void ConnectIntegrityDialog(Program& p, forms::frmInt& f) {
  const std::array<kit::OptionButton*, 4> options = {f.Option1, f.Option2, f.Option3, f.Option4};
  static constexpr std::array<uint16_t, 4> kFrequencies = {ops::kCheckMonthly, ops::kCheckWeekly,
                                                           ops::kCheckDaily, ops::kCheckAlways};
  for (size_t i = 0; i < options.size(); ++i) {
    // The handler copies options because the local array is gone by the time a click arrives;
    // kFrequencies is static and needs no capture. A click on Option2 has i = 1: it clears entries
    // 0, 2 and 3 and stores kCheckWeekly.
    QObject::connect(options[i], &kit::OptionButton::Click, &f, [&p, &f, options, i] {
      // One choice of the four: the one set clears the others.
      for (size_t j = 0; j < options.size(); ++j)
        if (j != i) options[j]->setValue(false);
      if (p.DialogReady) {
        p.State.IntegrityFrequency = kFrequencies[i];
        // The date kept for the earlier frequency is dropped before the text below is rebuilt from
        // the state.
        p.State.NextIntegrityCheck = 0;
      }
      ShowNextCheckText(p, f);
    });
  }
  QObject::connect(&f, &kit::Form::Activate, &f, [&p, &f] {
    // This must come before Option3 is set: a Click raised by that would otherwise store Daily
    // over the saved frequency and clear the next check.
    p.DialogReady = false;
    f.Option3->setValue(true);
    ShowScheduleView(f);
    ShowNextCheckText(p, f);
    p.DialogReady = true;
  });
  // It closes the dialog and starts no check.
  QObject::connect(f.Command1, &kit::Button::Click, &f, [&f] { f.Unload(); });
}

void DialogIntegrityView::showCheckView() {
  if (forms::frmInt* d = dialog_.peek()) ShowCheckView(*d);
}

void DialogIntegrityView::setProgressLine(const std::string& s) {
  forms::frmInt* d = dialog_.peek();
  if (!d) return;
  d->Text1->setTextValue(ProgramText(s));
  d->Text1->Refresh();
}

namespace {
void writeLabel(kit::Label* l, const std::string& s) {
  l->setCaption(ProgramText(s));
  l->Refresh();
}
}  // namespace

void DialogIntegrityView::setResult(const std::string& s) {
  if (forms::frmInt* d = dialog_.peek()) writeLabel(d->Label2, s);
}

void DialogIntegrityView::setEstimate(const std::string& s) {
  if (forms::frmInt* d = dialog_.peek()) writeLabel(d->Label4, s);
}

void DialogIntegrityView::setElapsed(const std::string& s) {
  if (forms::frmInt* d = dialog_.peek()) writeLabel(d->Label6, s);
}

}  // namespace vexa::views
