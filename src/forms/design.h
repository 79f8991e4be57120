// Small helpers the form designs share: each creates one control with its name and its
// design values, so that a form's constructor reads like its design table.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "kit/kit.h"

namespace vexa::forms::design {

// The colours the designs name, as &H00BBGGRR& values.
constexpr uint32_t kGrey = 0x00C0C0C0;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kNavy = 0x00800000;
constexpr uint32_t kYellow = 0x0000FFFF;
constexpr uint32_t kLightYellow = 0x00C0FFFF;

// The designs' default font.
inline QFont defaultFont() { return kit::arial(8.25); }

// A label sized to its text (automatic size): its design left and top, its size from the
// caption in its font.
kit::Label* autoLabel(QWidget* parent, const char* name, int left, int top, const QString& caption);
// The same in a font of its own (set before the label is sized).
kit::Label* autoLabel(QWidget* parent, const char* name, int left, int top, const QString& caption,
                      const QFont& font);
// A label of a fixed design size; `wrap` makes it word-wrap its caption.
kit::Label* label(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption, bool wrap = false);
kit::Button* button(QWidget* parent, const char* name, int left, int top, int width, int height,
                    const QString& caption);
kit::Frame* frame(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption = QString());
kit::TextBox* textBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                      const QString& text, uint32_t back, uint32_t fore = kBlack);
kit::OptionButton* option(QWidget* parent, const char* name, int left, int top, int width,
                          int height, const QString& caption);
kit::CheckBox* checkBox(QWidget* parent, const char* name, int left, int top, int width,
                        int height, const QString& caption);
kit::VScrollBar* vscroll(QWidget* parent, const char* name, int left, int top, int width,
                         int height);
// A picture box: back colour, border, the design font for what is printed into it.
kit::PictureBox* pictureBox(QWidget* parent, const char* name, int left, int top, int width,
                            int height, uint32_t back, bool border = true);
// A hidden picture box that only holds a picture for others to paint from: borderless, the
// picture's own size, the picture as its kept drawing.
kit::PictureBox* pictureHolder(QWidget* parent, const char* name, const QImage& picture);
// A report list with its headings and their widths in twips; `name` is also what assistive
// technology reads for it.
kit::ListView* listView(QWidget* parent, const char* name, int left, int top, int width,
                        int height, const QStringList& headings, const std::vector<int>& widthsTw,
                        const QString& accessibleName);
kit::Image* image(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QImage& picture);

}  // namespace vexa::forms::design
