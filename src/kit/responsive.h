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

// Before an operation starts: lets the windows just shown, hidden or moved be drawn by the
// same pump (input held as above), so that a window the operation then writes into is on the
// screen and what a closed window covered is drawn again. It waits until every visible window
// is exposed and the window manager's answers have come in, for at most `mostMs`. Nothing to
// wait for without a window server (offscreen).
void PaintShownWindows(int mostMs = 1000);

// At an operation's end, before control goes back to an event loop: the window-system events
// that came in meanwhile are handled by the pump once more, so that a close request made
// while the operation ran is refused there rather than carried out afterwards (the toolkit
// keeps such requests queued apart from the other events). Nothing to do offscreen.
void EndOperationEvents();

// One round of the same pump, now (not throttled): paint and window-manager events, input
// held as above.
void HandleWindowEvents();

// While one lives, an operation or a load holds the window thread: KeepPaintingWhileHeld
// pumps. They nest.
class HoldThread {
 public:
  HoldThread();
  ~HoldThread();
  HoldThread(const HoldThread&) = delete;
  HoldThread& operator=(const HoldThread&) = delete;
};

// KeepPainting while a HoldThread lives; nothing otherwise (a folder opened by a click keeps
// its close request for afterwards, as the event loop would).
void KeepPaintingWhileHeld();

// True while KeepPainting handles events (the kit timers skip their ticks then).
bool InsidePaintPump();

// Input events held back and not yet delivered.
int HeldInputCount();

}  // namespace vexa::kit
