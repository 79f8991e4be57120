// The composition of the program: which subsystem connects to which form's events when that
// form loads. This is the one place that knows every subsystem; the subsystems know only the
// layers below them.
#pragma once

namespace vexa::shell {
class Windows;
}

namespace vexa::app {

// Sets the load step of every form holder of `w`.
void Wire(shell::Windows& w);

}  // namespace vexa::app
