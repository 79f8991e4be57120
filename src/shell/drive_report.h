// Before the tour: what the drive map names that the program cannot read, said where the user
// sees it, so that the empty panes that would follow are not taken for empty disks.
#pragma once

#include <QString>

#include "disk/device_check.h"

namespace vexa::shell {

class Windows;

// The message shown when no drive can be read at all; empty when one can.
QString NoDriveMessage(const disk::MapCheck& check);

// Says on standard error each file or device of the map that cannot be read, and why; when no
// drive can be read at all, says so in one message as well (the tour then starts with empty
// panes, as it does on a machine without disks).
void SayUnreadableDrives(Windows& w, const disk::MapCheck& check);

}  // namespace vexa::shell
