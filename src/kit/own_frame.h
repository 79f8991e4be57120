// The classic frame and caption a form draws itself where the window manager draws none: a
// window without a control box gets no title bar from a window manager that cannot leave the
// close button off one (it is shown without decorations instead), so the form shows its
// caption, without buttons, as the design does.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>

namespace vexa::kit {

// The caption as its bar of `width` pixels shows it: whole, or cut after the last whole letter
// that leaves room for "...".
QString CaptionText(const QFontMetrics& fm, const QString& title, int width);

class OwnFrame : public QWidget {
  Q_OBJECT
 public:
  OwnFrame(QWidget* form, int frame, int caption);
  int frame() const { return frame_; }
  int caption() const { return caption_; }
  // Where the caption's text goes: the bar less two pixels at either end, as a classic
  // caption without an icon starts its text just inside the bar.
  QRect captionTextRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QRect captionBar() const;
  int frame_, caption_;
};

}  // namespace vexa::kit
