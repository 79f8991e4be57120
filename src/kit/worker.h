// The window thread never waits on a disk. Work that reads one runs on the program's one
// worker thread, and the handler that starts it waits for it in a local event loop, so that
// its steps keep their order: meanwhile the windows repaint, move, minimize and restore and
// answer the window manager, while what the user does to them is dropped. The work reaches
// the windows through steps it queues for the window thread.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace vexa::kit {

// Runs `work` on the worker thread and returns when it and every step it queued are done.
// While it waits: the kit timers skip their ticks, an activation fires no form's Activate,
// input to the program's windows (keys, clicks, the wheel) is discarded, not replayed, a
// close request from the window manager is refused and forgotten, and the pointer shows the
// hourglass. One work at a time: one handed over while another runs (from an event the wait
// lets through) runs after it. Called off the window thread, from a step that the worker waits
// for (CallOnWindowThread), or without an application, the work runs at once where it was
// called. What the work threw is thrown here.
void RunOffWindowThread(const std::function<void()>& work);

// From the work: `step` runs on the window thread, after every step queued before it.
// PostToWindowThread returns at once (the step must take what it needs with it, and must not
// read what the work goes on writing meanwhile); CallOnWindowThread returns once the step has
// run (a step that reads the work's state, or whose answer the work needs). Called on the
// window thread, both run the step at once.
void PostToWindowThread(std::function<void()> step);
void CallOnWindowThread(const std::function<void()>& step);

// The step `(to.*method)(args...)`, the arguments copied into it (a view's call passed on).
template <class T, class... Params, class... Args>
void PostToWindowThread(T& to, void (T::*method)(Params...), Args&&... args) {
  PostToWindowThread([&to, method, ... a = std::decay_t<Params>(std::forward<Args>(args))] {
    (to.*method)(a...);
  });
}
template <class T, class... Params, class... Args>
void CallOnWindowThread(T& to, void (T::*method)(Params...), Args&&... args) {
  CallOnWindowThread([&to, method, &args...] { (to.*method)(std::forward<Args>(args)...); });
}

// Handles the window system's events other than input until `done` holds or `mostMs`
// milliseconds have passed (a window's frame that the window manager is about to put round
// it); the input that comes meanwhile waits for the event loop.
void AwaitWindowSystem(const std::function<bool()>& done, int mostMs);

// True on the window thread while it waits, for work or for the window system.
bool WindowThreadWaits();

// Handles the pending window events once, input included (the demonstrations' waits loop on
// this); with none pending it waits briefly for one, so that such a loop does not spin.
void DoEvents();

}  // namespace vexa::kit
