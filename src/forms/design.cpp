/*
 * Builds the individual controls of a form from literal design values. Each helper allocates one
 * kit control under the given parent, names it, applies its text and colours, places it in twips
 * and returns the bare pointer for the form to keep. Positions count from the parent's own corner,
 * so a control inside a frame is placed relative to that frame. Nothing here connects signals or
 * deletes a control; its lifetime is left to the parent handed to its constructor.
 */
#include "forms/design.h"

namespace vexa::forms::design {

using kit::kTwipsPerPixel;

// Takes the font from the parent at the moment of the call, so the form has to set its own font
// before it creates labels; a later change does not redo the size computed here.
kit::Label* autoLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
  return autoLabel(parent, name, left, top, caption, parent->font());
}

kit::Label* autoLabel(QWidget* parent, const char* name, int left, int top, const QString& caption,
                      const QFont& font) {
  auto* l = new kit::Label(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(font);
  l->setCaption(caption);
  // The hint is measured with the font and caption already in place. Setting either of them after
  // this line would leave the bounds fitted to other text.
  const QSize fit = l->sizeHint();
  // The position is already in twips but the hint is in pixels, so only the two sizes are
  // multiplied.
  kit::setBoundsTw(l, left, top, fit.width() * kTwipsPerPixel, fit.height() * kTwipsPerPixel);
  l->setAutoSize(true);
  return l;
}

kit::Label* label(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption, bool wrap) {
  auto* l = new kit::Label(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrapOn(wrap);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l->setCaption(caption);
  kit::setBoundsTw(l, left, top, width, height);
  return l;
}

kit::Button* button(QWidget* parent, const char* name, int left, int top, int width, int height,
                    const QString& caption) {
  auto* b = new kit::Button(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setCaption(caption);
  kit::setBoundsTw(b, left, top, width, height);
  return b;
}

// The shown forms pass one width fewer than headings, for example five widths for six columns,
// which leaves the last column's width to setColumns. The object name and the accessible name are
// separate arguments; only the latter is meant for a reader.
kit::ListView* listView(QWidget* parent, const char* name, int left, int top, int width,
                        int height, const QStringList& headings, const std::vector<int>& widthsTw,
                        const QString& accessibleName) {
  auto* l = new kit::ListView(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setColumns(headings, widthsTw);
  l->setAccessibleName(accessibleName);
  kit::setBoundsTw(l, left, top, width, height);
  return l;
}

kit::Frame* frame(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption) {
  auto* f = new kit::Frame(parent);
  f->setObjectName(QString::fromLatin1(name));
  // Classic frames are opaque: a frame laid over other controls hides them.
  f->setAutoFillBackground(true);
  f->setCaption(caption);
  kit::setBoundsTw(f, left, top, width, height);
  return f;
}

kit::TextBox* textBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                      const QString& text, uint32_t back, uint32_t fore) {
  auto* t = new kit::TextBox(parent);
  t->setObjectName(QString::fromLatin1(name));
  // Colours arrive with blue in the high byte and red in the low one: 0x0000FFFF is full red and
  // green, hence yellow.
  t->setBackColor(kit::vbColor(back));
  t->setForeColor(kit::vbColor(fore));
  t->setTextValue(text);
  kit::setBoundsTw(t, left, top, width, height);
  return t;
}

kit::OptionButton* option(QWidget* parent, const char* name, int left, int top, int width,
                          int height, const QString& caption) {
  auto* o = new kit::OptionButton(parent);
  o->setObjectName(QString::fromLatin1(name));
  // Fills its own rectangle, so whatever lies beneath does not show through around the text.
  o->setAutoFillBackground(true);
  o->setCaption(caption);
  kit::setBoundsTw(o, left, top, width, height);
  return o;
}

kit::CheckBox* checkBox(QWidget* parent, const char* name, int left, int top, int width,
                        int height, const QString& caption) {
  auto* c = new kit::CheckBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setAutoFillBackground(true);
  c->setCaption(caption);
  kit::setBoundsTw(c, left, top, width, height);
  return c;
}

kit::VScrollBar* vscroll(QWidget* parent, const char* name, int left, int top, int width,
                         int height) {
  auto* s = new kit::VScrollBar(parent);
  s->setObjectName(QString::fromLatin1(name));
  kit::setBoundsTw(s, left, top, width, height);
  return s;
}

kit::PictureBox* pictureBox(QWidget* parent, const char* name, int left, int top, int width,
                            int height, uint32_t back, bool border) {
  auto* p = new kit::PictureBox(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setBorder(border);
  p->setBackColor(kit::vbColor(back));
  p->setForeColor(kit::vbColor(kBlack));
  p->setFontV(defaultFont());
  kit::setBoundsTw(p, left, top, width, height);
  // The clear runs last, when the colours, font and bounds have their final values.
  p->Cls();
  return p;
}

kit::PictureBox* pictureHolder(QWidget* parent, const char* name, const QImage& picture) {
  auto* p = new kit::PictureBox(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setBorder(false);
  kit::setBoundsTw(p, 0, 0, picture.width() * kTwipsPerPixel, picture.height() * kTwipsPerPixel);
  p->setPicture(picture);
  // Hidden explicitly, because a child that is merely not shown yet would appear together with its
  // parent.
  p->hide();
  return p;
}

kit::Image* image(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QImage& picture) {
  auto* i = new kit::Image(parent);
  i->setObjectName(QString::fromLatin1(name));
  kit::setBoundsTw(i, left, top, width, height);
  i->setPicture(picture);
  return i;
}

}  // namespace vexa::forms::design
