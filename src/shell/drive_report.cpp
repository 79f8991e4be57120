/*
 * Reports the outcome of a drive map check twice: line by line on standard error, then in a
 * message box if no drive is readable.
 */
#include "shell/drive_report.h"

#include <cstdio>
#include <string>

#include "shell/message.h"
#include "shell/windows.h"

namespace vexa::shell {

QString NoDriveMessage(const disk::MapCheck& check) {
  if (!check.noDriveReadable()) return {};
  std::string text = "VexaTour cannot read any disk, and its panes will stay empty. ";
  if (!check.noDrive.empty()) text += "There is no drive to read: " + check.noDrive + ".";
  // Takes only the first check.drives entries of paths, whereas the standard error loop walks them
  // all.
  for (size_t n = 0; n < check.drives; ++n) {
    const disk::DeviceCheck& c = check.paths[n];
    text += (n ? " " : "") + c.path + ": " + c.problem + ".";
  }
  return QString::fromStdString(text);
}

void SayUnreadableDrives(Windows& w, const disk::MapCheck& check) {
  if (!check.noDrive.empty())
    std::fprintf(stderr, "vexatour: no drive to read: %s\n", check.noDrive.c_str());
  for (const disk::DeviceCheck& c : check.paths)
    if (!c.problem.empty()) std::fprintf(stderr, "vexatour: %s\n", disk::ProblemLine(c).c_str());
  // Flushed first because the modal box below holds this call until the user closes it.
  std::fflush(stderr);
  if (const QString message = NoDriveMessage(check); !message.isEmpty()) ShowMessage(w, message, 0);
}

}  // namespace vexa::shell
