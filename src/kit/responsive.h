// Keeping the windows alive while an operation holds the window thread. An operation runs to
// its end inside the event that started it; between its steps it calls KeepPainting, which
// now and then lets the windows repaint and answer the window manager, and nothing else: the
// user's input waits until the operation is over, and the kit timers do not tick inside it.
#pragma once

namespace vexa::kit {

// At most every kPaintPumpMs milliseconds (cheap in between): handles the pending paint and
// window-manager events. Mouse, key and wheel events that turn up meanwhile are held back and
// delivered, in their order, once control is back in an event loop outside the operation
// (while a modal window is up, only those meant for it); a close request from the window
// manager is refused and dropped; a kit Timer tick that falls due meanwhile is skipped, and
// an activation fires no form's Activate.
void KeepPainting();
constexpr int kPaintPumpMs = 100;

// True while KeepPainting handles events (the kit timers skip their ticks then).
bool InsidePaintPump();

// Input events held back and not yet delivered.
int HeldInputCount();

}  // namespace vexa::kit
