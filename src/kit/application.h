// The program-wide look (style and application font), and the font and colour values the
// forms are built from.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

class QApplication;

namespace vexa::kit {

// The classic look for the whole program: the "Windows" style and the application font
// Arial 8.25 (a font set on one window does not reach the other top-level windows); and the
// kit's accessibility, before a reader first asks for the application.
void SetupApplication(QApplication& app);

// A VB colour value &H00BBGGRR& as a QColor.
QColor vbColor(uint32_t bbggrr);
uint32_t toVb(const QColor& c);

// "Arial" at a point size, without antialiasing (crisp and stable for pixel tests); "Arial"
// resolves to Liberation Sans through fontconfig. Glyphs are fully hinted, so each advances a
// whole number of pixels and the letters of a word sit evenly.
QFont arial(double pointSize, bool bold = false, bool italic = false);

}  // namespace vexa::kit
