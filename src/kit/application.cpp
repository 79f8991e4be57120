#include "kit/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QStyleFactory>
#include <QTimer>

namespace vexa::kit {

void SetupApplication(QApplication& app) {
  if (QStyle* s = QStyleFactory::create("Windows")) app.setStyle(s);
  QApplication::setFont(arial(8.25));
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
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

void DoEvents() {
  // Handles what is pending; when nothing is, waits briefly for something to arrive so that
  // a wait loop built on this does not spin the processor.
  QEventLoop loop;
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(10);
  loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace vexa::kit
