// The tour's pages by name. Program::TourPage keeps the page's number (0 to 11), which Next
// counts up; these name the numbers where a control acts only on its page.
#pragma once

#include <cstdint>

namespace vexa {

struct TourPage {
  enum Page : int16_t {
    Welcome = 0,
    InitialBackup = 1,    // the Backup button: verify, copy and check
    BackedUp = 2,
    Restore = 3,          // the Restore button
    FilesBackup = 4,      // the Files Backup button: the manual files backup
    AutomaticSelect = 5,  // the Automatic menu's Select entry: the scheduler dialog
    AutomaticDemo = 6,    // Next runs the automatic backup demonstration
    DirectoryPanes = 7,   // folders open in the panes
    RestoreFiles = 8,
    IntegrityCheck = 9,   // the Integrity menu
    Summary = 10,
    Closing = 11,
  };
};

}  // namespace vexa
