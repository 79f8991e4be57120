#include "forms/frmFilesLog.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmFilesLog::frmFilesLog(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmFilesLog");
  setFont(defaultFont());
  setCaption("Files log");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setDesignBoundsTw(1080, 1500, 8355, 4500);

  QWidget* c = client();
  Frame1 = frame(c, "Frame1", 60, 0, 8235, 4095);
  Label1 = autoLabel(Frame1, "Label1", 120, 240, QString());
  List1 = listView(Frame1, "List1", 120, 480, 7995, 3495,
                   {"Name", "Change", "Size", "Date", "Time"}, {3150, 1200, 900, 1050},
                   "Files log");
  Command1 = button(c, "Command1", 3780, 4140, 795, 315, "Close");
  Command1->setCancelButton(true);
  // The list is named by the line above it: which backup it shows, or that there was none.
  Label1->names(List1);
  setTabOrder(List1, Command1);
}

}  // namespace vexa::forms
