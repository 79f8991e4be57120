// What the kit's windows and controls tell assistive technology: forms are frames or
// dialogs named by their captions, hidden controls are left out, option buttons are radio
// buttons, and picture boxes say what their drawing holds (a graphic, a text, a list of rows
// or a progress bar), since the pixels themselves say nothing to a screen reader.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace vexa::kit {

// Installs the kit's interfaces (once; forms and picture boxes call it when created).
void InstallAccessibility();

}  // namespace vexa::kit
