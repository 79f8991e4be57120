// The report list: rows of plain texts in columns, rows under rows shown as a tree, and the
// keys and the wheel that move through a list longer than its window.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

TEST(ListView, RowsKeepTheirTextsAndOrderWithRowsUnderRowsAfterThem) {
  Form form;
  form.setBoundsTw(600, 600, 6000, 3000);
  ListView list(form.client());
  list.setColumns({"Name", "Size"}, {1500});
  EXPECT_EQ(list.columnWidth(0), 100);
  QTreeWidgetItem* drive = list.addRow({"PhysicalDrive0", "197", "a column too many"});
  EXPECT_FALSE(list.rootIsDecorated());
  list.addRow({"<b>C:</b>"}, drive);
  list.addRow({"PhysicalDrive1", "82"});
  EXPECT_TRUE(list.rootIsDecorated());
  EXPECT_TRUE(drive->isExpanded());
  EXPECT_EQ(list.rows(), (std::vector<QStringList>{
                             {"PhysicalDrive0", "197"}, {"<b>C:</b>", ""}, {"PhysicalDrive1", "82"}}));
  list.clearRows();
  EXPECT_TRUE(list.rows().empty());
}

TEST(ListView, TheKeysAndTheWheelMoveThroughALongList) {
  Form form;
  form.setBoundsTw(600, 600, 6000, 3000);
  ListView list(form.client());
  list.setGeometry(0, 0, 300, 120);
  list.setColumns({"Name"}, {});
  for (int i = 0; i < 200; ++i) list.addRow({QString("row %1").arg(i)});
  form.Show();
  list.setFocus();
  list.setCurrentItem(list.topLevelItem(0));
  QScrollBar* bar = list.verticalScrollBar();
  EXPECT_EQ(bar->value(), 0);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentItem(), list.topLevelItem(1));
  QTest::keyClick(&list, Qt::Key_PageDown);
  EXPECT_GT(list.indexOfTopLevelItem(list.currentItem()), 2);
  QTest::keyClick(&list, Qt::Key_End);
  EXPECT_EQ(list.currentItem(), list.topLevelItem(199));
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(&list, Qt::Key_Home);
  EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
  EXPECT_EQ(bar->value(), 0);
  // A turn of the wheel scrolls without moving the current row.
  const QPointF at(50, 50);
  QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list.viewport(), &wheel);
  EXPECT_GT(bar->value(), 0);
  EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
}

}  // namespace
