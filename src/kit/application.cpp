#include "kit/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>

#include "kit/accessible.h"

namespace vexa::kit {

namespace {

// The device pixels per unscaled pixel of the screens the windows go to (the largest).
qreal ScreenRatio() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

}  // namespace

void SetupApplication(QApplication& app) {
  if (QStyle* s = QStyleFactory::create("Windows")) app.setStyle(s);
  QApplication::setFont(arial(8.25));
  // Before a reader first asks for the application, which then lists the shown windows only.
  InstallAccessibility();
}

QColor vbColor(uint32_t bbggrr) {
  return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

uint32_t toVb(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

QFont arial(double pointSize, bool bold, bool italic) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  f.setStyleStrategy(QFont::NoAntialias);
  // Fontconfig's default slight hinting keeps the outline's fractional advances; one-bit glyphs
  // placed at those positions snap left or right of them and words show uneven gaps. Full
  // hinting gives whole-pixel advances on every platform plugin (offscreen and xcb alike).
  // On a scaled screen the text is laid out at the font's unscaled size and drawn at the
  // screen's: full hinting would place the glyphs by the advances hinted for the small size
  // (each rounded up or down to a whole unscaled pixel, then doubled) while their images are
  // drawn from the outline at the large one, and words show gaps ("of w hich"). There the
  // outline's own advances, scaled with the glyphs, keep the letters evenly spaced.
  f.setHintingPreference(ScreenRatio() == 1.0 ? QFont::PreferFullHinting : QFont::PreferNoHinting);
  return f;
}

}  // namespace vexa::kit
