#include "kit/own_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <qdrawutil.h>

#include "kit/application.h"

namespace vexa::kit {

OwnFrame::OwnFrame(QWidget* form, int frame, int caption)
    : QWidget(form), frame_(frame), caption_(caption) {
  setObjectName(QStringLiteral("ownFrame"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void OwnFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QWidget* form = window();
  p.fillRect(rect(), form->palette().color(QPalette::Window));
  qDrawWinPanel(&p, rect(), form->palette(), false);
  // The caption bar: the active caption's navy, or grey while another window is active, with
  // the title in bold white.
  const QRect bar = captionBar();
  const bool active = form->isActiveWindow();
  p.fillRect(bar, active ? vbColor(0x00800000) : vbColor(0x00808080));
  QFont f = arial(8.25, true);
  p.setFont(f);
  p.setPen(active ? Qt::white : vbColor(0x00C0C0C0));
  const QRect text = captionTextRect();
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, CaptionText(p.fontMetrics(), form->windowTitle(), text.width()));
}

QRect OwnFrame::captionBar() const {
  return QRect(frame_, frame_, width() - 2 * frame_, caption_ - 1);
}

QRect OwnFrame::captionTextRect() const { return captionBar().adjusted(2, 0, -2, 0); }

QString CaptionText(const QFontMetrics& fm, const QString& title, int width) {
  // A caption too long for its bar ends in an ellipsis after the last whole letter that fits,
  // as a classic caption does; it is never cut through a letter.
  if (fm.horizontalAdvance(title) <= width) return title;
  const QString dots = QStringLiteral("...");
  qsizetype n = title.size();
  while (n > 0 && fm.horizontalAdvance(title.left(n) + dots) > width) --n;
  // Not between the halves of a surrogate pair.
  if (n > 0 && title.at(n - 1).isHighSurrogate()) --n;
  return title.left(n) + dots;
}

void OwnFrame::mousePressEvent(QMouseEvent* e) {
  // The caption moves the window, as a title bar does.
  if (e->button() == Qt::LeftButton && e->position().y() < frame_ + caption_)
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
}

}  // namespace vexa::kit
