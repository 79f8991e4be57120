// A list of rows in columns with headings (a report list), read only: plain texts, scrolled
// by the wheel, the scroll bars and the keys (arrows, Page Up and Down, Home, End), one row
// at a time chosen. A row may hold rows of its own (a drive and its partitions).
#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <vector>

namespace vexa::kit {

class ListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent);
  // The headings and each column's width in twips; the last column takes the room left.
  void setColumns(const QStringList& headings, const std::vector<int>& widthsTw);
  // Appends a row of texts, under `parent` when one is given (the list then shows its tree);
  // columns on the right of the headings' are dropped.
  QTreeWidgetItem* addRow(const QStringList& texts, QTreeWidgetItem* parent = nullptr);
  void clearRows() { clear(); }
  // The rows, each as its column texts, in list order, rows held by a row after it.
  std::vector<QStringList> rows() const;
};

}  // namespace vexa::kit
