#include "tour/demos.h"

#include "shell/windows.h"

namespace vexa::tour {

// The operations behind these land with their subsystems; until then each demonstration
// is an empty step and the tour simply moves on.
void RunBackupDemo(shell::Windows&) {}
void RunRestoreDemo(shell::Windows&) {}
void RunFilesBackupDemo(shell::Windows&) {}
void RunAutomaticBackupDemo(shell::Windows&) {}

}  // namespace vexa::tour
