/*
 * Shows a modal message whose mode picks the buttons: none for 0, Command1 for 1, Command2 and
 * Command3 for 2. ShowMessage stores text and mode, the Activate handler sizes the window from
 * them, and the buttons leave their result in MessageAnswer, which ShowMessage returns.
 */
#include "shell/message.h"

#include <memory>

#include "forms/frmMessage.h"
#include "shell/windows.h"

namespace vexa::shell {

int MessageLinesFor(int characters, int mode) {
  // Integer division always leaves at least one line: 84 characters give 1, 85 give 2, and mode 0
  // adds one more.
  int lines = characters / 85 + 1;
  if (mode == 0) ++lines;
  return lines;
}

namespace {

void layOut(Windows& w, forms::frmMessage& f, bool& locked) {
  const int mode = w.shell.MessageMode;
  f.Command1->setVisible(mode == 1);
  f.Command2->setVisible(mode == 2);
  f.Command3->setVisible(mode == 2);
  w.shell.MessageLines = uint8_t(MessageLinesFor(int(f.Label1->caption().size()), mode));
  f.setCloseCommandEnabled(true);
  const int rows = w.shell.MessageLines * 210;
  kit::setHeightTw(f.Label1, rows + 60);
  kit::setHeightTw(f.Frame1, rows + 405);
  for (QWidget* b : {static_cast<QWidget*>(f.Command1), static_cast<QWidget*>(f.Command2),
                     static_cast<QWidget*>(f.Command3)})
    kit::setTopTw(b, rows + 450);
  // Mode 0 has no button row, so it is 315 twips shorter.
  f.setHeightTw(mode == 0 ? rows + 870 : rows + 1185);
  // Clicks count only from here, once the layout is done.
  locked = false;
}

}  // namespace

void ConnectMessage(Windows& w, forms::frmMessage& f) {
  // Stays 0 unless Command1 or Command3 is clicked, so closing the window any other way answers
  // like Command2.
  w.shell.MessageAnswer = 0;
  // Each showing is a fresh window with its own lock: a late click meant for a closed
  // window never reaches the next one.
  auto locked = std::make_shared<bool>(true);
  auto* form = &f;
  QObject::connect(&f, &kit::Form::Activate, &f, [&w, form, locked] { layOut(w, *form, *locked); });
  QObject::connect(f.Command2, &kit::Button::Click, &f, [form, locked] {
    if (*locked) return;
    *locked = true;
    form->Unload();
  });
  auto answerOne = [&w, form, locked] {
    if (*locked) return;
    w.shell.MessageAnswer = 1;
    *locked = true;
    form->Unload();
  };
  QObject::connect(f.Command3, &kit::Button::Click, &f, answerOne);
  QObject::connect(f.Command1, &kit::Button::Click, &f, answerOne);
  QObject::connect(&f, &kit::Form::Unloading, &f, [&w, form] {
    w.shell.MessageMode = 0;
    form->Command1->hide();
    form->Command2->hide();
    form->Command3->hide();
  });
}

uint8_t ShowMessage(Windows& w, const QString& text, uint8_t mode) {
  forms::frmMessage& f = w.message.get();
  f.Label1->setCaption(text);
  // Must come before ShowModal, because layOut reads the mode on activation and unloading resets
  // it to 0.
  w.shell.MessageMode = mode;
  f.ShowModal();
  return w.shell.MessageAnswer;
}

}  // namespace vexa::shell
