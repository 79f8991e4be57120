// The pictures the forms hold at design time: the progress map's cells, the bar's slice,
// the pane icons, the heart logo and markers, the back arrow, the product icon and the
// splash banner. Each function returns a fresh image; all are drawn in code.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace vexa::forms::pictures {

// The window grey the markers and the top bar's pictures sit on.
inline QColor windowGrey() { return QColor(192, 192, 192); }

// Progress map cells, 8 x 8: a raised blank cell, and sunken cells in the operation colours.
QImage blankCell();
QImage verifyCell();   // green (0, 128, 0)
QImage backupCell();   // blue (0, 0, 255)
QImage restoreCell();  // yellow (255, 255, 0)
// A sunken cell in any colour (the three above are this with their colours).
QImage sunkenCell(QColor fill);

// The progress bar's slice: 1 x 14, red (255, 0, 0).
QImage progressSlice();

// Pane icons, 13 x 13 on the panes' white: a yellow folder and a red unequal sign.
QImage folderIcon();
QImage notEqualIcon();

// The red heart, 16 x 16, on the given background: the logo of the selection lists (on
// white) and the tour's marker pictures (on the window grey).
QImage heart(QColor background = windowGrey());

// The arrow on the selection row's small button, 16 x 16 on the window grey.
QImage backArrow();

// The product icon of the top bar (36 x 36 at design) and the splash banner (201 x 61 at
// design); both scale their drawing to the size asked for.
QImage productIcon(QSize size = QSize(36, 36));
QImage productBanner(QSize size = QSize(201, 61));

}  // namespace vexa::forms::pictures
