// What the kit's windows and controls tell assistive technology: forms are frames or
// dialogs named by their captions, hidden controls are left out, option buttons are radio
// buttons, and picture boxes say what their drawing holds (a graphic, a text, a list of rows
// or a progress bar), since the pixels themselves say nothing to a screen reader.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace vexa::kit {

class Form;

// Installs the kit's interfaces (once; the application's set-up, forms and picture boxes
// call it).
void InstallAccessibility();

// Tells assistive technology an active window anew, as when it was activated: a reader reads
// its caption, its description and its focused control again (what it shows changed in
// place, as a new page in a window that stays open).
void TellWindowAnew(Form* f);

}  // namespace vexa::kit
