// Menus with numbered entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// Builds a form with a small numbered menu and checks that entries are found by number and report
// a click only when they can be chosen. An entry is run through its own trigger(), through the
// QAction behind it, or by a mouse click on the menu bar. Each test makes its own form, so greyed,
// checked or hidden states don't carry over.
struct MenuForm : Form {
  MenuForm() {
    setBoundsTw(0, 0, 6000, 4500);
    MenuEntry* conf = addMenu("CONFIGURE_MENU", 1000, "Configure");
    addEntry(conf, "CONFIGURE_DRIVES", 1001, "Drives");
    addSeparator(conf);
    addEntry(conf, "CONFIGURE_OPTIONS", 1003, "Options");
    addMenu("SELECT_MENU", 4000, "Select");
    MenuEntry* aut = addMenu("AUTOMATIC_MENU", 5000, "Automatic");
    addEntry(aut, "AUTOMATIC_ENABLE", 5002, "Enable");
  }
};

TEST(Menu, EntriesAreFoundByIndexAndTriggerTheirOwnClick) {
  MenuForm f;
  std::map<int, int> clicks;
  for (int i : {1000, 1001, 1003, 4000, 5000, 5002}) {
    MenuEntry* e = f.menuEntry(i);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->index(), i);
    // The number is captured by value because the loop variable is gone by the time a click
    // arrives.
    QObject::connect(e, &MenuEntry::Click, [&clicks, i] { ++clicks[i]; });
  }
  EXPECT_EQ(f.menuEntry(1002), nullptr);
  EXPECT_EQ(f.menuEntry(1003)->name(), "CONFIGURE_OPTIONS");
  EXPECT_EQ(f.menuEntry(1003)->caption(), "Options");
  EXPECT_NE(f.menuEntry(1000)->menu(), nullptr);
  // A top-level item without entries has no menu of its own and acts as a command.
  EXPECT_EQ(f.menuEntry(4000)->menu(), nullptr);

  f.menuEntry(1003)->trigger();
  f.menuEntry(4000)->trigger();
  // Comparing the whole map also catches stray clicks, since any other entry firing would add its
  // key.
  EXPECT_EQ(clicks, (std::map<int, int>{{1003, 1}, {4000, 1}}));
}

TEST(Menu, GreyedEntriesAndMenusDoNothing) {
  MenuForm f;
  QSignalSpy options(f.menuEntry(1003), &MenuEntry::Click);
  QSignalSpy select(f.menuEntry(4000), &MenuEntry::Click);
  f.menuEntry(1003)->setEnabled(false);
  f.menuEntry(1003)->trigger();
  f.menuEntry(4000)->setEnabled(false);
  f.menuEntry(4000)->trigger();
  EXPECT_EQ(options.count(), 0);
  EXPECT_EQ(select.count(), 0);
  f.menuEntry(1003)->setEnabled(true);
  // Entry 1003 is enabled again here, so only its greyed parent can hold the click back.
  f.menuEntry(1000)->setEnabled(false);  // the whole Configure menu
  f.menuEntry(1003)->trigger();
  EXPECT_EQ(options.count(), 0);
  f.menuEntry(1000)->setEnabled(true);
  f.menuEntry(1003)->trigger();
  EXPECT_EQ(options.count(), 1);
}

TEST(Menu, ChoosingACheckedEntryLeavesTheCheckToTheProgram) {
  MenuForm f;
  MenuEntry* e = f.menuEntry(5002);
  e->setChecked(true);
  e->trigger();
  EXPECT_TRUE(e->checked());
  EXPECT_TRUE(e->action()->isChecked());
  // A checkable QAction flips its mark when triggered, so the entry has to put back what
  // setChecked last set.
  e->action()->trigger();  // as the menu itself would
  EXPECT_TRUE(e->action()->isChecked());
  e->setChecked(false);
  e->action()->trigger();
  EXPECT_FALSE(e->action()->isChecked());
}

TEST(Menu, ClickingAMenuBarItemWithoutEntriesRunsIt) {
  MenuForm f;
  f.Show();
  QSignalSpy select(f.menuEntry(4000), &MenuEntry::Click);
  // The rectangle is in the menu bar's own coordinates, as mouseClick expects; an empty one would
  // leave nothing to hit.
  const QRect r = f.menuBar()->actionGeometry(f.menuEntry(4000)->action());
  ASSERT_FALSE(r.isEmpty());
  QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(select.count(), 1);
}

TEST(Menu, HiddenEntryIsNotShown) {
  MenuForm f;
  f.menuEntry(1001)->setVisible(false);
  EXPECT_FALSE(f.menuEntry(1001)->action()->isVisible());
  QSignalSpy drives(f.menuEntry(1001), &MenuEntry::Click);
  f.menuEntry(1001)->trigger();
  EXPECT_EQ(drives.count(), 0);
}

}  // namespace
