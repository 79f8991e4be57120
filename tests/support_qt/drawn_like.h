// A reference drawing: a picture box of the same size, border, font and colours as one of the
// program's, drawn by the test, to compare with what the program drew pixel for pixel.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "kit/picturebox.h"

namespace vexa::test {

template <class Draw>
QImage drawnLike(const kit::PictureBox& like, Draw draw) {
  QWidget parent;
  auto* box = new kit::PictureBox(&parent);
  box->setBorder(like.border());
  box->resize(like.size());
  box->setFontV(like.fontV());
  box->setBackColor(like.backColor());
  box->setForeColor(like.foreColor());
  box->Cls();
  draw(*box);
  return box->picture().copy();
}

// The same box with `lines` printed at their pixel places.
inline QImage drawnLike(const kit::PictureBox& like,
                        const std::vector<std::pair<QPoint, QString>>& lines) {
  return drawnLike(like, [&lines](kit::PictureBox& b) {
    for (const auto& [at, text] : lines) b.Print(at.x(), at.y(), text);
  });
}

}  // namespace vexa::test
