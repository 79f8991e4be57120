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
  const QRect bar(frame_, frame_, width() - 2 * frame_, caption_ - 1);
  const bool active = form->isActiveWindow();
  p.fillRect(bar, active ? vbColor(0x00800000) : vbColor(0x00808080));
  QFont f = arial(8.25, true);
  p.setFont(f);
  p.setPen(active ? Qt::white : vbColor(0x00C0C0C0));
  p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, form->windowTitle());
}

void OwnFrame::mousePressEvent(QMouseEvent* e) {
  // The caption moves the window, as a title bar does.
  if (e->button() == Qt::LeftButton && e->position().y() < frame_ + caption_)
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
}

}  // namespace vexa::kit
