// Checks of a form's design against a table of its controls' design values.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "kit/kit.h"

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vexa::test {

// A control's size that follows its text (automatic size).
constexpr int kAuto = -1;

struct ControlRow {
  const char* name;
  QWidget* widget;
  QWidget* parent;
  int left, top, width, height;     // twips; width and height kAuto for auto-size labels
  std::optional<QString> caption;   // caption or text; none for controls without one
  bool visible;                     // shown at design (not explicitly hidden)
  std::optional<uint32_t> back = std::nullopt;  // &H00BBGGRR&
  std::optional<uint32_t> fore = std::nullopt;
  std::optional<bool> border = std::nullopt;    // picture boxes
};

// Every row: name, parent, place, size, caption, visibility, colours and border.
void checkControls(const std::vector<ControlRow>& rows);

struct FormRow {
  QString caption;
  int left, top, width, height;
  kit::BorderStyle border;
  bool controlBox, minButton, maxButton, taskbar;
  std::optional<uint32_t> back = std::nullopt;
};

void checkForm(const kit::Form& f, const FormRow& row);

// The caption or text of a control that has one.
std::optional<QString> captionOf(const QWidget* w);

// Every widget of the form is in the table: no control without its design row.
void checkAllListed(const kit::Form& f, const std::vector<ControlRow>& rows);

}  // namespace vexa::test
