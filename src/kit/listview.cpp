/*
 * Sets up a tree widget as a flat table that shows branches once a row gets a child. setColumns
 * comes before addRow, because the column count limits the texts a row stores and rows() reads
 * back.
 */
#include "kit/listview.h"

#include <QHeaderView>

#include "kit/geometry.h"

namespace vexa::kit {

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(true);
}

void ListView::setColumns(const QStringList& headings, const std::vector<int>& widthsTw) {
  setColumnCount(int(headings.size()));
  setHeaderLabels(headings);
  for (size_t i = 0; i < widthsTw.size() && int(i) < headings.size(); ++i)
    setColumnWidth(int(i), px(widthsTw[i]));
}

QTreeWidgetItem* ListView::addRow(const QStringList& texts, QTreeWidgetItem* parent) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  for (int c = 0; c < texts.size() && c < columnCount(); ++c) item->setText(c, texts[c]);
  if (parent) {
    // Switched on by the first child row, so a flat list has no branch indent; clearRows does not
    // switch it off again.
    setRootIsDecorated(true);
    parent->setExpanded(true);
  }
  return item;
}

std::vector<QStringList> ListView::rows() const {
  std::vector<QStringList> out;
  // The lambda receives itself as self in order to recurse, which needs the explicit void return
  // type. Rows A (holding 1 and 2) and B come out as A, 1, 2, B.
  const auto add = [&](const QTreeWidgetItem* item, auto&& self) -> void {
    QStringList texts;
    for (int c = 0; c < columnCount(); ++c) texts.push_back(item->text(c));
    out.push_back(texts);
    for (int k = 0; k < item->childCount(); ++k) self(item->child(k), self);
  };
  for (int i = 0; i < topLevelItemCount(); ++i) add(topLevelItem(i), add);
  return out;
}

}  // namespace vexa::kit
