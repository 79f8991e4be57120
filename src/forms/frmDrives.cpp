/*
 * Lays out the dialog with two report lists, drives above and partition entries below, and a Close
 * button. Only headings and widths are set here; the rows are left to whoever opens the form.
 */
#include "forms/frmDrives.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmDrives::frmDrives(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmDrives");
  setFont(defaultFont());
  setCaption("System drives");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setDesignBoundsTw(1080, 1200, 8355, 5040);

  QWidget* c = client();
  Frame1 = frame(c, "Frame1", 60, 0, 8235, 1695, "Physical drives");
  // The five widths add up to 6000 of the list's 7995 twips, leaving 1995 for the size column.
  List1 = listView(Frame1, "List1", 120, 240, 7995, 1335,
                   {"Drive", "Media", "Cylinders", "Heads", "Sectors per track", "Size (MB)"},
                   {1500, 1050, 1050, 900, 1500}, "Physical drives");
  Frame2 = frame(c, "Frame2", 60, 1740, 8235, 2895, "Partitions");
  List2 = listView(Frame2, "List2", 120, 240, 7995, 2535,
                   {"Entry", "Drive", "Table", "Type", "First sector", "Sectors"},
                   {1050, 1500, 750, 1350, 1500}, "Partitions");
  Command1 = button(c, "Command1", 3780, 4680, 795, 315, "Close");
  Command1->setCancelButton(true);
  // Each call continues from the widget the previous one ended with, so their order matters.
  setTabOrder(List1, List2);
  setTabOrder(List2, Command1);
}

}  // namespace vexa::forms
