// The small window toolkit over Qt Widgets: forms with design geometry in twips, controls
// with the events the program uses, picture boxes that keep their drawing. This header
// brings in all of it.
#pragma once

#include "kit/application.h"
#include "kit/controls.h"
#include "kit/form.h"
#include "kit/geometry.h"
#include "kit/listview.h"
#include "kit/menu.h"
#include "kit/picturebox.h"
#include "kit/timer.h"
#include "kit/worker.h"
