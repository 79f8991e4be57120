// The program's one message box: modal, sized to its text, with no button, Abort, or Yes
// and No by MessageMode; the answer is left in MessageAnswer.
#pragma once

#include <QString>
#include <cstdint>

namespace vexa::forms {
class frmMessage;
}

namespace vexa::shell {

class Windows;

// Text lines the layout makes room for: a line per 85 characters, one more without buttons.
int MessageLinesFor(int characters, int mode);

// Load, activation, button and unload steps of the dialog (connected when it loads).
void ConnectMessage(Windows& w, forms::frmMessage& f);

// Fills the text, sets the mode, shows the dialog modally and returns MessageAnswer once it
// has closed (0 Yes or the Close command, 1 No or Abort).
uint8_t ShowMessage(Windows& w, const QString& text, uint8_t mode = 0);

}  // namespace vexa::shell
