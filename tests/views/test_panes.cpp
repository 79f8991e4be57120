// The directory panes and the selection list on the real main window form, with a model
// filled by hand (the readers have their own tests) and, for opening folders, the demo disk.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLocale>
#include <QKeySequence>
#include <QTest>

#include "forms/frmMain.h"
#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "model/program.h"
#include "platform/dates.h"
#include "support_qt/drawn_like.h"
#include "platform/qt/system.h"
#include "support/fixtures.h"
#include "views/panes.h"
#include "views/selection_list.h"
#include "views/status_text.h"

namespace vexa {
namespace {

using test::drawnLike;

struct Row {
  const char* name;
  uint8_t flags;
  bool folder;
  double size;
};

// Counts pixels of `img` inside the rectangle that are not `background`.
int inked(const QImage& img, QRect r, QColor background) {
  int n = 0;
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) != background) ++n;
  return n;
}

int count(const QImage& img, QRect r, QColor c) {
  int n = 0;
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) == c) ++n;
  return n;
}

class PanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.disk.VolumeList.assign(3, Partition{});
    p.Backups.assign(3, PartitionBackupState{});
    p.disk.PartitionCount = 3;
    p.disk.VolumeList[0].FsType = 6;
    p.disk.VolumeList[0].PartitionFlags = 2;
    p.disk.VolumeList[1].FsType = 7;
    p.disk.VolumeList[2].FsType = 1;
    p.fs.dir.levelAt(0) = PathLevel{"C:", 0, 0, 0, 0};
    views::ConnectPanes(p, f);
    views::ConnectSelectionList(p, f);
  }

  void fill(const std::vector<Row>& rows) {
    DirModel& d = p.fs.dir;
    d.PairCount = d.EntryCount = 0;
    for (const Row& r : rows) {
      EntryPair& pair = d.pairAt(d.PairCount++);
      pair = EntryPair{};
      pair.Name = r.name;
      pair.PairFlags = r.flags;
      for (int side = 0; side < 2; ++side) {
        DirEntry& e = d.entryAt(d.EntryCount);
        e = DirEntry{};
        e.Attributes = r.folder ? 0x10 : 0x20;
        e.DateText = "    1/9/3";
        e.TimeText = "12:05 am";
        e.Size = r.size;
        (side == 0 ? pair.SystemEntry : pair.BackupEntry) = d.EntryCount++;
      }
    }
  }

  std::vector<Row> files(int n) {
    names.clear();
    for (int i = 0; i < n; ++i) names.push_back("FILE" + std::to_string(i) + ".TXT");
    std::vector<Row> rows;
    for (auto& s : names) rows.push_back({s.c_str(), 3, false, 10});
    return rows;
  }

  // The demo disk's first partition as start-up leaves it: volume list, backup flag on C:,
  // its root loaded and drawn.
  bool loadDemoRoot() {
    p.useOpener(std::make_unique<platform::DriveMap>(
        std::vector<std::string>{vexa::test::fixture("demo.img")}, std::map<char, std::string>{}));
    fs::LoadSystemDisks(p);
    if (p.disk.PartitionCount <= 0) return false;
    p.disk.VolumeList[0].PartitionFlags |= 2;
    p.State.SelectedPartition = 0;
    fs::LoadSelectedPartition(p);
    views::DrawPanes(p, f);
    return true;
  }

  Program p;
  forms::frmMain f;
  std::vector<std::string> names;
};

TEST_F(PanesTest, FewPairsHideTheScrollBarAndAClickBelowSelectsTheLast) {
  fill(files(5));
  views::DrawPanes(p, f);
  EXPECT_TRUE(f.Scroll->isHidden());
  EXPECT_EQ(p.view.VisibleRows, 5);

  p.view.LastMouseY = 14 * 12 + 3;  // row 12, below the last pair
  emit f.Picture1->Click();
  EXPECT_EQ(p.fs.dir.Path[0].Row, 12) << "the level keeps the clicked row";
  EXPECT_EQ(p.view.PaneRow, 4) << "the drawing limits the row to the last visible one";
  EXPECT_EQ(kit::topTw(f.Indexbox1), 14 * 4 * 15);
  EXPECT_EQ(kit::topTw(f.Indexbox2), 14 * 4 * 15);
}

// A click at y selects row y / 14: every y of a row's 14 pixels, its first and its last,
// picks that row, in either pane.
TEST_F(PanesTest, ClickSelectsTheRowItsPixelsBelongTo) {
  fill(files(50));
  views::DrawPanes(p, f);
  ASSERT_GT(p.view.PaneRows, 10);
  struct Case {
    int y, row;
  } cases[] = {{0, 0},  {6, 0},  {7, 0},  {13, 0}, {14, 1},  {20, 1},  {21, 1},
               {27, 1}, {28, 2}, {34, 2}, {35, 2}, {41, 2},  {42, 3},  {55, 3},
               {56, 4}, {69, 4}, {70, 5}, {139, 9}, {140, 10}, {153, 10}};
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (pane == f.Picture1 ? "system" : "backup")
                                      << " pane, y " << c.y);
      p.view.PaneRow = -1;  // a row no click gives, so that every click selects anew
      p.view.LastMouseY = c.y;
      emit pane->Click();
      EXPECT_EQ(p.fs.dir.Path[0].Row, c.row);
      EXPECT_EQ(p.view.PaneRow, c.row);
      EXPECT_EQ(kit::topTw(f.Indexbox1), 14 * c.row * 15);
    }
  }
}

TEST_F(PanesTest, ManyPairsScrollBothPanesTogether) {
  fill(files(50));
  views::DrawPanes(p, f);
  EXPECT_FALSE(f.Scroll->isHidden());
  EXPECT_EQ(f.Scroll->max(), 50 - p.view.PaneRows);

  f.Scroll->setValueV(7);
  EXPECT_EQ(p.fs.dir.Path[0].Top, 7);
  // The bar of row 0 now shows pair 7's name: the bar is drawn, the pane row 0 is not.
  QImage bar = f.Indexbox1->picture();
  EXPECT_GT(count(bar, QRect(4, 0, 60, 14), QColor(255, 255, 0)), 10);
  EXPECT_EQ(inked(f.Picture1->picture(), QRect(24, 0, 150, 13), Qt::white), 0)
      << "the selected row is drawn in the bar only";
  EXPECT_GT(inked(f.Picture1->picture(), QRect(24, 14, 150, 13), Qt::white), 10);
}

TEST_F(PanesTest, EmptyDirectoryDrawsNothingAndParksTheBarsAboveTheTop) {
  fill({});
  views::DrawPanes(p, f);
  EXPECT_EQ(inked(f.Picture1->picture(), f.Picture1->picture().rect(), Qt::white), 0);
  EXPECT_EQ(p.view.PaneRow, -1);
  EXPECT_EQ(kit::topTw(f.Indexbox1), -14 * 15);
}

TEST_F(PanesTest, PartitionWithoutBackupGreysTheBackupPane) {
  fill(files(3));
  p.State.SelectedPartition = 1;
  views::DrawPanes(p, f);
  EXPECT_TRUE(f.Indexbox2->isHidden());
  EXPECT_EQ(f.Picture2->backColor(), QColor(192, 192, 192));
  EXPECT_EQ(kit::leftTw(f.Scroll), 4460);
  EXPECT_EQ(inked(f.Picture2->picture(), f.Picture2->picture().rect(), QColor(192, 192, 192)), 0);

  p.State.SelectedPartition = 0;
  views::DrawPanes(p, f);
  EXPECT_FALSE(f.Indexbox2->isHidden());
  EXPECT_EQ(kit::leftTw(f.Scroll), 9120);
}

TEST_F(PanesTest, IconsAndOneSidedRows) {
  fill({{"DIR", 3, true, 0}, {"SAME.TXT", 3, false, 1}, {"DIFF.TXT", 0x13, false, 2},
        {"SYS.TXT", 1, false, 3}, {"BAK.TXT", 2, false, 4}});
  p.fs.dir.Path[0].Row = 0;
  views::DrawPanes(p, f);
  QImage sys = f.Picture1->picture(), bak = f.Picture2->picture();
  auto icon = [](int row) { return QRect(2, 14 * row, 13, 13); };
  auto text = [](int row) { return QRect(24, 14 * row, 200, 13); };
  // Row 0 is the folder (in the bar's row); its icon stays left of the bar.
  EXPECT_GT(inked(sys, icon(0), Qt::white), 10);
  EXPECT_EQ(inked(sys, icon(1), Qt::white), 0) << "equal files carry no icon";
  EXPECT_GT(count(sys, icon(2), QColor(255, 0, 0)) + count(sys, icon(2), QColor(128, 0, 0)), 3);
  EXPECT_GT(count(bak, icon(2), QColor(255, 0, 0)) + count(bak, icon(2), QColor(128, 0, 0)), 3);
  EXPECT_GT(inked(sys, text(3), Qt::white), 10);
  EXPECT_EQ(inked(bak, text(3), Qt::white), 0) << "system-only pair leaves the backup row blank";
  EXPECT_EQ(inked(sys, text(4), Qt::white), 0) << "backup-only pair leaves the system row blank";
  EXPECT_GT(inked(bak, text(4), Qt::white), 10);
}

TEST_F(PanesTest, FolderIconCoversTheUnequalIcon) {
  fill({{"DIR", 3, true, 0}, {"DIFF", 0x13, true, 0}, {"FILE", 0x13, false, 0}});
  p.fs.dir.Path[0].Row = 2;
  views::DrawPanes(p, f);
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    QImage img = pane->picture();
    EXPECT_EQ(img.copy(2, 14, 13, 13), img.copy(2, 0, 13, 13)) << "the folder drawn last, over it";
    EXPECT_NE(img.copy(2, 28, 13, 13), img.copy(2, 0, 13, 13));
  }
}

TEST_F(PanesTest, Fat12PartitionDrawsNothing) {
  fill(files(3));
  p.State.SelectedPartition = 2;
  views::DrawPanes(p, f);
  for (kit::PictureBox* box : {f.Picture1, f.Indexbox1}) {
    QImage img = box->picture();
    EXPECT_EQ(inked(img, img.rect(), img.pixelColor(0, 0)), 0);
  }
  EXPECT_EQ(f.Picture2->backColor(), QColor(192, 192, 192));
}

// Opening needs a folder on the side clicked, on a row that holds a pair.
TEST_F(PanesTest, DoubleClickOnAFileOrAOneSidedFolderOpensNothing) {
  fill({{"SYSONLY", 1, true, 0}, {"BAKONLY", 2, true, 0}, {"FILE.TXT", 3, false, 5}});
  views::DrawPanes(p, f);
  p.TourPage = TourPage::DirectoryPanes;
  struct Case {
    const char* what;
    kit::PictureBox* pane;
    int row;
  } cases[] = {
      {"system-only folder in the backup pane", f.Picture2, 0},
      {"backup-only folder in the system pane", f.Picture1, 1},
      {"file in the system pane", f.Picture1, 2},
      {"file in the backup pane", f.Picture2, 2},
      {"below the last pair", f.Picture1, 5},
  };
  for (const Case& c : cases) {
    p.view.LastMouseY = 14 * c.row + 3;
    emit c.pane->DblClick();
    EXPECT_EQ(p.fs.dir.PathDepth, 0) << c.what;
    EXPECT_EQ(p.fs.dir.Path.size(), 1u) << c.what;
  }
}

TEST_F(PanesTest, FoldersShowNoSize) {
  fill({{"DIR", 3, true, 123456}, {"A.TXT", 3, false, 123456}});
  // The folder in the bar, the file in the pane; then the other way round.
  p.fs.dir.Path[0].Row = 0;
  views::DrawPanes(p, f);
  EXPECT_EQ(inked(f.Indexbox1->picture(), QRect(200, 0, 80, 14), kit::vbColor(0x800000)), 0);
  EXPECT_GT(inked(f.Picture1->picture(), QRect(220, 14, 80, 13), Qt::white), 5);
  p.fs.dir.Path[0].Row = 1;
  views::DrawPanes(p, f);
  EXPECT_EQ(inked(f.Picture1->picture(), QRect(220, 0, 80, 13), Qt::white), 0);
  EXPECT_GT(inked(f.Indexbox1->picture(), QRect(200, 0, 80, 14), kit::vbColor(0x800000)), 5);
}

// A name wider than its column (a record named by its long name alone) is cut before the
// date, in the pane and in the bar; a name that fits is drawn whole.
TEST_F(PanesTest, ANameWiderThanItsColumnStopsBeforeTheDate) {
  const std::string wide = "A file name far wider than the name column of the pane.txt";
  fill({{wide.c_str(), 3 | 4, false, 10}, {wide.c_str(), 3 | 4, false, 10}, {"SHORT.TXT", 3, false, 10}});
  for (int32_t e = 0; e < p.fs.dir.EntryCount; ++e) {  // nothing of the row's own at the date
    p.fs.dir.Entries[size_t(e)].DateText.clear();
    p.fs.dir.Entries[size_t(e)].TimeText.clear();
  }
  p.fs.dir.Path[0].Row = 0;  // the first in the bar, the second and third in the panes
  views::DrawPanes(p, f);
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    const QImage img = pane->picture();
    EXPECT_GT(inked(img, QRect(24, 14, 112 - 24, 13), Qt::white), 20);
    EXPECT_EQ(inked(img, QRect(112 - 2, 14, 220 - 112 + 2, 13), Qt::white), 0)
        << "the name runs into the date's column";
  }
  for (kit::PictureBox* bar : {f.Indexbox1, f.Indexbox2}) {
    const QImage img = bar->picture();
    EXPECT_EQ(inked(img, QRect(92 - 2, 0, 200 - 92 + 2, 14), kit::vbColor(0x800000)), 0)
        << "the name runs into the bar's date";
  }
  // What was printed: a start of the name, and the short name whole.
  const QStringList lines = f.Picture1->printedLines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(QString::fromLatin1(wide.c_str()).startsWith(lines[0].section(' ', 0, 0)));
  EXPECT_LT(lines[0].size(), qsizetype(wide.size()));
  EXPECT_GT(lines[0].size(), 5);
  EXPECT_TRUE(lines[1].startsWith("SHORT.TXT")) << lines[1].toStdString();
}

// Every short name of the demo disk's root fits its column at the design's size, and is
// drawn whole at any scale (the test runs again at QT_SCALE_FACTOR 1.5 and 2), without ink
// in the date's column.
TEST_F(PanesTest, NamesThatFitTheirColumnAreWholeAtAnyScale) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  ASSERT_TRUE(loadDemoRoot());
  const DirModel& d = p.fs.dir;
  ASSERT_GT(d.PairCount, 5);
  QStringList shown;
  for (kit::PictureBox* box : {f.Picture1, f.Indexbox1, f.Picture2, f.Indexbox2})
    for (const QString& line : box->printedLines()) shown.push_back(line.section(' ', 0, 0));
  const int rows = std::min<int>(d.PairCount, p.view.VisibleRows);
  for (int32_t i = 0; i < rows; ++i) {
    const QString name = QString::fromStdString(fs::TrimRight(d.Pairs[size_t(i)].Name));
    EXPECT_EQ(shown.count(name), 2) << name.toStdString() << " is not drawn whole in both panes";
  }
  EXPECT_TRUE(shown.contains("COMMAND.COM"));
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    const QImage img = pane->picture().scaled(pane->picture().size() / pane->picture().devicePixelRatio());
    EXPECT_EQ(inked(img, QRect(112 - 1, 14, 1, 14 * (rows - 1)), Qt::white), 0)
        << "a name runs into the date's column";
  }
}

TEST_F(PanesTest, BarDoubleClickTogglesTheLongNameOnlyWhenThereIsOne) {
  fill({{"PROGRA~1", 3 | 4, true, 0}, {"PLAIN.TXT", 3, false, 1}});
  p.fs.dir.Pairs[0].SystemLongName = "Program Files";
  views::DrawPanes(p, f);
  QImage before = f.Indexbox1->picture();
  emit f.Indexbox1->DblClick();
  EXPECT_TRUE(p.view.LongNameShown);
  EXPECT_NE(f.Indexbox1->picture(), before);
  emit f.Indexbox1->DblClick();
  EXPECT_FALSE(p.view.LongNameShown);

  p.view.LastMouseY = 14 + 2;
  emit f.Picture1->Click();  // select the pair without a long name
  emit f.Indexbox1->DblClick();
  EXPECT_FALSE(p.view.LongNameShown);
}

// Names are drawn as the texts they are: a long name in any script (held in UTF-8, padded to
// 256 characters), and a short name whose byte above 0x7F is the character of its code.
TEST_F(PanesTest, NamesAreDrawnAsTheirCharacters) {
  fill({{"_____(~1.TXT", 3 | 4, false, 10}, {"CAF\u00C9.TXT    ", 3, false, 1}});
  const QString longName = QString::fromUtf8("\u041A\u043E\u043F\u0438\u044F (10) \u65E5\U0001F600.txt");
  const qsizetype chars = longName.toUcs4().size();  // 17: the pair is one character
  p.fs.dir.Pairs[0].SystemLongName = (longName + QString(256 - chars, ' ')).toStdString();
  views::DrawPanes(p, f);
  emit f.Indexbox1->DblClick();
  ASSERT_TRUE(p.view.LongNameShown);
  ASSERT_FALSE(f.Indexbox1->printedLines().isEmpty());
  EXPECT_EQ(f.Indexbox1->printedLines().first().trimmed(), longName);
  EXPECT_TRUE(f.Picture1->printedLines().join(' ').contains(QString::fromUtf8("CAF\u00C9.TXT")));
}

TEST_F(PanesTest, DoubleClickOpensFoldersOnlyOnPageSeven) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  ASSERT_TRUE(loadDemoRoot());
  // Folders sort first: pair 0 is a folder on both sides.
  ASSERT_GT(p.fs.dir.PairCount, 0);
  const EntryPair first = p.fs.dir.Pairs[0];
  ASSERT_TRUE(p.fs.dir.Entries[size_t(first.SystemEntry)].Attributes & 0x10);

  p.view.LastMouseY = 3;
  for (int page : {6, 8}) {
    p.TourPage = int16_t(page);
    emit f.Picture1->DblClick();
    EXPECT_EQ(p.fs.dir.PathDepth, 0) << "page " << page;
  }
  p.TourPage = TourPage::DirectoryPanes;
  emit f.Picture1->DblClick();
  ASSERT_EQ(p.fs.dir.PathDepth, 1);
  std::string name = first.Name.substr(0, first.Name.find_last_not_of(' ') + 1);
  EXPECT_EQ(p.fs.dir.Path[1].Name, name);
  EXPECT_EQ(p.fs.dir.PathText, "C:\\" + name + "\\");
  EXPECT_EQ(p.fs.dir.Path[1].SystemStart, p.fs.dir.Entries[size_t(first.SystemEntry)].Start);
  EXPECT_EQ(p.fs.dir.Path[1].BackupStart, p.fs.dir.Path[1].SystemStart);
  EXPECT_EQ(p.io.openHandles(), 0u);
}

// A double-click as the window system delivers it: press, release, press (the double-click),
// release. Only the first release is a click; the folder opened by the double-click keeps its
// first row selected.
TEST_F(PanesTest, TheReleaseEndingADoubleClickSelectsNothing) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  ASSERT_TRUE(loadDemoRoot());
  // The demo root starts with four folders; open the one on row 3 by its icon, left of the
  // bar that the first click moves there.
  ASSERT_GT(p.fs.dir.PairCount, 3);
  ASSERT_TRUE(p.fs.dir.Entries[size_t(p.fs.dir.Pairs[3].SystemEntry)].Attributes & 0x10);
  const std::string name = p.fs.dir.Pairs[3].Name.substr(0, p.fs.dir.Pairs[3].Name.find(' '));
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  p.TourPage = TourPage::DirectoryPanes;
  QWidget* top = f.Picture1->window();
  QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {},
                     f.Picture1->mapTo(top, QPoint(8, 14 * 3 + 8)));
  ASSERT_EQ(p.fs.dir.PathDepth, 1);
  EXPECT_EQ(p.fs.dir.Path[1].Name, name);
  EXPECT_EQ(p.fs.dir.Path[0].Row, 3) << "the first click selected the row";
  EXPECT_EQ(p.fs.dir.Path[1].Row, 0);
  EXPECT_EQ(p.view.PaneRow, 0);
  // The next click is a click again.
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, f.Picture1->mapTo(top, QPoint(60, 3)));
  EXPECT_EQ(p.view.PaneRow, 0);
  if (p.fs.dir.PairCount > 1) {
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      f.Picture1->mapTo(top, QPoint(60, 14 + 8)));
    EXPECT_EQ(p.fs.dir.Path[1].Row, 1);
  }
}

// A double-click opens the folder of row y / 14, at both edges of a row.
TEST_F(PanesTest, DoubleClickOpensTheFolderOfTheRowItsPixelsBelongTo) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  struct Case {
    int y, row;
  } cases[] = {{0, 0}, {13, 0}, {14, 1}, {27, 1}, {28, 2}, {41, 2}, {42, 3}, {55, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y);
    ASSERT_TRUE(loadDemoRoot());
    ASSERT_EQ(p.fs.dir.PathDepth, 0);
    // The demo root starts with four folders, on both sides.
    ASSERT_GT(p.fs.dir.PairCount, 3);
    const EntryPair pair = p.fs.dir.Pairs[size_t(c.row)];
    ASSERT_TRUE(p.fs.dir.Entries[size_t(pair.SystemEntry)].Attributes & 0x10);
    p.TourPage = TourPage::DirectoryPanes;
    p.view.LastMouseY = c.y;
    emit f.Picture1->DblClick();
    ASSERT_EQ(p.fs.dir.PathDepth, 1);
    EXPECT_EQ(p.fs.dir.Path[0].Row, c.row);
    EXPECT_EQ(p.fs.dir.Path[1].Name, pair.Name.substr(0, pair.Name.find_last_not_of(' ') + 1));
  }
}

TEST_F(PanesTest, DoubleClickInTheBackupPaneOpensTheBackupFolder) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  ASSERT_TRUE(loadDemoRoot());
  ASSERT_GT(p.fs.dir.PairCount, 1);
  const EntryPair second = p.fs.dir.Pairs[1];
  ASSERT_EQ(second.PairFlags & 3, 3);
  ASSERT_TRUE(p.fs.dir.Entries[size_t(second.BackupEntry)].Attributes & 0x10);
  // Only the backup side: the system folder is not read.
  p.fs.dir.Pairs[1].PairFlags &= uint8_t(~1u);
  p.TourPage = TourPage::DirectoryPanes;
  p.view.LastMouseY = 14 + 3;
  emit f.Picture2->DblClick();
  ASSERT_EQ(p.fs.dir.PathDepth, 1);
  EXPECT_EQ(p.fs.dir.Path[0].Row, 1);
  EXPECT_EQ(p.fs.dir.Path[1].Name, second.Name.substr(0, second.Name.find(' ')));
  EXPECT_EQ(p.fs.dir.Path[1].SystemStart, 0);
  EXPECT_EQ(p.fs.dir.Path[1].BackupStart, p.fs.dir.Entries[size_t(second.BackupEntry)].Start);
  ASSERT_GT(p.fs.dir.PairCount, 0);
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    EXPECT_EQ(p.fs.dir.Pairs[size_t(i)].PairFlags & 3, 2) << p.fs.dir.Pairs[size_t(i)].Name;
}

TEST_F(PanesTest, SelectionListTexts) {
  struct Case {
    int scroll;
    const char* status;
    bool bar;
  } cases[] = {{0, "INI data not available", true},
               {1, "Backup data not available", false},
               {2, "FAT12 format not supported", false}};
  for (auto& c : cases) {
    EXPECT_EQ(views::PartitionStatusText(p, c.scroll), c.status);
    f.Selectscroll->setMax(2);
    f.Selectscroll->setValueV(c.scroll);
    views::DrawSelectionList(p, f);
    EXPECT_EQ(f.SelectIndex->isVisible() || !f.SelectIndex->isHidden(), c.bar) << c.scroll;
  }
  p.Backups[0].LastBackup = 35627 + 22.5 / 24;  // Wednesday, July 16, 1997, 10:30 pm
  EXPECT_EQ(views::PartitionStatusText(p, 0), "Last Backup - Wednesday - July 16, 1997 at 10:30 pm");
}

// A volume whose file system the program does not read says what it holds where the others
// say how their backup stands, and loads no folder: type-7 entries of NTFS, exFAT and an
// encrypted volume (make-system-disks.sh), the NTFS one with a backup.
TEST(SelectionList, VolumesItDoesNotReadSayWhy) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  Program p;
  p.useOpener(std::make_unique<platform::DriveMap>(
      std::vector<std::string>{vexa::test::fixture("type7.img")}, std::map<char, std::string>{}));
  fs::LoadSystemDisks(p);
  ASSERT_EQ(p.disk.PartitionCount, 3);
  p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  const char* status[] = {"INI data not available", "exFAT format not supported",
                          "Encrypted format not supported"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(views::PartitionStatusText(p, i), status[i]);
    p.State.SelectedPartition = int16_t(i);
    fs::LoadSelectedPartition(p);
    EXPECT_EQ(p.fs.dir.PairCount > 0, i == 0) << status[i];
  }
}

// The status of a last backup names its day and month in the locale's words; the row draws
// them as those characters, in the bar (the selected partition) and in the list.
TEST_F(PanesTest, SelectionListDrawsTheLocalesDayAndMonthNames) {
  struct Case {
    QLocale locale;
    double when;
    const char* status;  // UTF-8
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany),
       platform::DateSerial(2003, 3, 3) + platform::TimeSerial(9, 5, 0),
       "Last Backup - Montag - M\xC3\xA4rz 3, 2003 at 9:05 am"},
      {QLocale(QLocale::French, QLocale::France),
       platform::DateSerial(2003, 3, 6) + platform::TimeSerial(22, 30, 0),
       "Last Backup - jeudi - mars 6, 2003 at 10:30 pm"},
      {QLocale(QLocale::French, QLocale::France),
       platform::DateSerial(1997, 8, 7) + platform::TimeSerial(14, 5, 0),
       "Last Backup - jeudi - ao\xC3\xBBt 7, 1997 at 2:05 pm"},
  };
  const QLocale before;
  f.Selectscroll->setMax(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // As the program starts: the names come from the locale it runs in.
    QLocale::setDefault(c.locale);
    p.dateNames = platform::LocaleDateNames();
    QLocale::setDefault(before);
    p.Backups[0].LastBackup = c.when;
    EXPECT_EQ(views::PartitionStatusText(p, 0), c.status);
    const QString shown = QString::fromUtf8(c.status);

    // The bar.
    p.State.SelectedPartition = 0;
    f.Selectscroll->setValueV(1);
    f.Selectscroll->setValueV(0);
    views::DrawSelectionList(p, f);
    const QImage bar = f.SelectIndex->picture();
    EXPECT_TRUE(bar == drawnLike(*f.SelectIndex, {{{4, 2}, "C:"}, {{24, 2}, shown}}));
    // The comparison sees the difference a byte-wise decoding makes, where there is one.
    const QString bytewise = QString::fromLatin1(c.status);
    if (bytewise != shown) {
      EXPECT_FALSE(bar == drawnLike(*f.SelectIndex, {{{4, 2}, "C:"}, {{24, 2}, bytewise}}));
    }

    // The list, with another partition selected: the status right of the letter.
    p.State.SelectedPartition = 1;
    views::DrawSelectionList(p, f);
    const QRect statusArea(40, 0, f.Selectbox->picture().width() - 40, 14);
    EXPECT_TRUE(f.Selectbox->picture().copy(statusArea) ==
                drawnLike(*f.Selectbox, {{{44, 0}, shown}}).copy(statusArea));
  }
  p.State.SelectedPartition = 0;
}

// The row's two forms: the selected partition in the bar, any other in the list itself; the
// logo for a partition marked for backup, and for the selected one while a scheduled backup
// runs.
TEST_F(PanesTest, SelectionListRowFormsAndLogo) {
  struct Case {
    int scroll;
    uint16_t marks;
    uint8_t watch;
    bool logo, bar;
  } cases[] = {
      {0, 4, kWatchIdle, true, true},     {0, 0, kWatchIdle, false, true},
      {0, 0, kWatchRunning, true, true},  {1, 4, kWatchIdle, true, false},
      {1, 0, kWatchRunning, false, false}, {2, 0, kWatchIdle, false, false},
  };
  const QColor black(0, 0, 0), yellow(255, 255, 0), white(255, 255, 255);
  f.Selectscroll->setMax(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.scroll << " marks " << c.marks << " watch "
                                    << int(c.watch));
    p.Backups.assign(3, PartitionBackupState{});
    p.Backups[size_t(c.scroll)].Marks = c.marks;
    p.ScheduleWatch = c.watch;
    f.Selectscroll->setValueV(c.scroll);
    views::DrawSelectionList(p, f);
    QImage box = f.Selectbox->picture(), bar = f.SelectIndex->picture();
    EXPECT_EQ(inked(box, QRect(2, 2, 16, 16), white) > 20, c.logo);
    EXPECT_EQ(!f.SelectIndex->isHidden(), c.bar);
    if (c.bar) {
      EXPECT_GT(count(bar, QRect(4, 2, 16, 12), yellow), 5) << "letter at 4 in the bar";
      EXPECT_GT(count(bar, QRect(24, 2, 100, 12), yellow), 20) << "status at 24 in the bar";
      EXPECT_EQ(count(box, QRect(20, 0, 300, 16), black), 0) << "nothing under the bar";
    } else {
      EXPECT_GT(count(box, QRect(24, 0, 16, 14), black), 5) << "letter at 24";
      EXPECT_EQ(count(box, QRect(40, 0, 4, 14), black), 0) << "a gap between letter and status";
      EXPECT_GT(count(box, QRect(44, 0, 100, 14), black), 20) << "status at 44";
      EXPECT_EQ(count(bar, bar.rect(), yellow), 0);
    }
  }
}

TEST_F(PanesTest, SelectionListDoubleClicks) {
  f.Selectscroll->setMax(2);
  p.disk.VolumeList[0].PartitionFlags |= 1;
  p.Backups[0].Marks = 4;
  // The bar: only once a dialog has finished loading, and only for a partition with flag 1.
  p.DialogReady = false;
  emit f.SelectIndex->DblClick();
  EXPECT_EQ(p.Backups[0].Marks, 4);
  p.DialogReady = true;
  emit f.SelectIndex->DblClick();
  EXPECT_EQ(p.Backups[0].Marks, 0);
  emit f.SelectIndex->DblClick();
  EXPECT_EQ(p.Backups[0].Marks, 4);
  p.disk.VolumeList[0].PartitionFlags &= uint16_t(~1u);
  emit f.SelectIndex->DblClick();
  EXPECT_EQ(p.Backups[0].Marks, 4);

  // The list: selects the partition shown; loads its root only in the maximized window. The
  // partition shown here is FAT12, which a load leaves alone, so a load shows only as the
  // focus that the redraw of a maximized window gives the list.
  f.Selectscroll->setValueV(2);
  emit f.Selectbox->DblClick();
  EXPECT_EQ(p.State.SelectedPartition, 2);
  EXPECT_TRUE(!f.SelectIndex->isHidden()) << "the row now shows the selected partition";
  EXPECT_NE(f.focusWidget(), f.Selectbox);
}

TEST_F(PanesTest, ChoosingAPartitionLoadsItsRootOnlyWhenMaximized) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  ASSERT_TRUE(loadDemoRoot());
  ASSERT_GT(p.disk.PartitionCount, 1);
  const int32_t rootPairs = p.fs.dir.PairCount;
  f.Selectscroll->setMax(p.disk.PartitionCount - 1);
  f.Selectscroll->setValueV(1);

  f.setWindowStateV(kit::WindowState::Normal);
  emit f.Selectbox->DblClick();
  EXPECT_EQ(p.State.SelectedPartition, 1);
  EXPECT_EQ(p.fs.dir.PathText, "C:\\") << "not maximized: the directory stays";
  EXPECT_EQ(p.fs.dir.PairCount, rootPairs);
  EXPECT_NE(f.focusWidget(), f.Selectbox);

  f.setWindowStateV(kit::WindowState::Maximized);
  emit f.Selectbox->DblClick();
  EXPECT_EQ(p.fs.dir.PathText, "D:\\");
  EXPECT_EQ(p.fs.dir.CurrentPartition, 1);
  EXPECT_EQ(f.focusWidget(), f.Selectbox) << "the maximized window's list takes the focus";
  // D: has no backup: the backup pane is grey.
  EXPECT_EQ(f.Picture2->backColor(), QColor(192, 192, 192));
}

TEST_F(PanesTest, ScrollingToAPartitionWithoutBackupDisablesTheFileButtons) {
  f.Selectscroll->setMax(2);
  f.Selectscroll->setValueV(1);
  EXPECT_FALSE(f.Command7->isEnabled());
  EXPECT_FALSE(f.Command8->isEnabled());
  f.Selectscroll->setValueV(0);
  EXPECT_TRUE(f.Command7->isEnabled());
  EXPECT_TRUE(f.Command8->isEnabled());
}


// The keys of a focused pane move the selection as clicks and the scroll bar would: the
// pair selected (row + top) and the top after each key, from the first pair of 50.
TEST_F(PanesTest, KeysMoveTheSelectionAndScrollAsTheScrollBarWould) {
  fill(files(50));
  views::DrawPanes(p, f);
  const int rows = p.view.PaneRows;
  ASSERT_GT(rows, 5);
  struct Step {
    Qt::Key key;
    int pair, top;
  } steps[] = {
      {Qt::Key_Up, 0, 0},                       // nothing above the first
      {Qt::Key_Down, 1, 0},
      {Qt::Key_PageDown, 1 + rows, 2},          // a page on: the list scrolls to show it
      {Qt::Key_End, 49, 50 - rows},
      {Qt::Key_Down, 49, 50 - rows},            // nothing below the last
      {Qt::Key_PageUp, 49 - rows, 49 - rows},
      {Qt::Key_Up, 48 - rows, 48 - rows},
      {Qt::Key_Home, 0, 0},
  };
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    p.fs.dir.Path[0].Row = 0;
    f.Scroll->setValueV(0);
    for (const Step& st : steps) {
      SCOPED_TRACE(testing::Message() << (pane == f.Picture1 ? "system" : "backup") << " pane, "
                                      << QKeySequence(st.key).toString().toStdString());
      QTest::keyClick(pane, st.key);
      EXPECT_EQ(p.view.PaneRow + f.Scroll->value(), st.pair);
      EXPECT_EQ(f.Scroll->value(), st.top);
      EXPECT_EQ(p.fs.dir.Path[0].Row, p.view.PaneRow) << "the level keeps the row, as a click";
      EXPECT_EQ(p.fs.dir.Path[0].Top, f.Scroll->value());
      EXPECT_EQ(kit::topTw(f.Indexbox1), 14 * p.view.PaneRow * 15);
    }
  }
}

TEST_F(PanesTest, SpaceIsTheBarsDoubleClick) {
  fill({{"PROGRA~1", 3 | 4, true, 0}, {"PLAIN.TXT", 3, false, 1}});
  p.fs.dir.Pairs[0].SystemLongName = "Program Files";
  views::DrawPanes(p, f);
  QTest::keyClick(f.Picture1, Qt::Key_Space);
  EXPECT_TRUE(p.view.LongNameShown);
  // Moving the selection clears it, as a click does.
  QTest::keyClick(f.Picture1, Qt::Key_Down);
  EXPECT_FALSE(p.view.LongNameShown);
  QTest::keyClick(f.Picture1, Qt::Key_Space);
  EXPECT_FALSE(p.view.LongNameShown) << "the pair without a long name";
}

TEST_F(PanesTest, EnterOpensTheSelectedFolderOnlyOnPageSeven) {
  if (vexa::test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  ASSERT_TRUE(loadDemoRoot());
  ASSERT_GT(p.fs.dir.PairCount, 1);
  const EntryPair second = p.fs.dir.Pairs[1];
  ASSERT_TRUE(p.fs.dir.Entries[size_t(second.SystemEntry)].Attributes & 0x10);
  QTest::keyClick(f.Picture1, Qt::Key_Down);
  for (int page : {6, 8}) {
    p.TourPage = int16_t(page);
    QTest::keyClick(f.Picture1, Qt::Key_Return);
    EXPECT_EQ(p.fs.dir.PathDepth, 0) << "page " << page;
  }
  p.TourPage = 7;
  QTest::keyClick(f.Picture2, Qt::Key_Enter);
  ASSERT_EQ(p.fs.dir.PathDepth, 1);
  EXPECT_EQ(p.fs.dir.Path[1].Name, second.Name.substr(0, second.Name.find_last_not_of(' ') + 1));
  EXPECT_EQ(p.fs.dir.Path[0].Row, 1) << "the root remembers the row the folder was on";
  EXPECT_EQ(p.view.PaneRow, 0);
  EXPECT_EQ(p.io.openHandles(), 0u);
}

// To a reader each pane is a list of the rows it shows, named by their texts, with the bar's
// row selected; the backup pane of a partition without a backup shows none.
TEST_F(PanesTest, EachPaneIsAListOfItsRows) {
  fill({{"DIR", 3, true, 0}, {"SAME.TXT", 3, false, 1}, {"SYS.TXT", 1, false, 3}});
  p.fs.dir.Path[0].Row = 1;
  views::DrawPanes(p, f);
  QAccessibleInterface* sys = QAccessible::queryAccessibleInterface(f.Picture1);
  QAccessibleInterface* bak = QAccessible::queryAccessibleInterface(f.Picture2);
  ASSERT_EQ(sys->role(), QAccessible::List);
  EXPECT_EQ(sys->text(QAccessible::Name), "System directory");
  EXPECT_EQ(bak->text(QAccessible::Name), "Backup directory");
  auto row = [](QAccessibleInterface* list, int r) { return list->child(r); };
  ASSERT_GE(sys->childCount(), 3);
  EXPECT_EQ(row(sys, 0)->role(), QAccessible::ListItem);
  EXPECT_EQ(row(sys, 0)->text(QAccessible::Name), "DIR 1/9/3 12:05 am");
  EXPECT_EQ(row(sys, 1)->text(QAccessible::Name), "SAME.TXT 1/9/3 12:05 am 1");
  EXPECT_TRUE(row(sys, 1)->state().selected);
  EXPECT_FALSE(row(sys, 0)->state().selected);
  EXPECT_EQ(row(bak, 2)->text(QAccessible::Name), "(blank)") << "system side only";
  EXPECT_EQ(sys->indexOfChild(row(sys, 2)), 2);
  // The bars are no items of their own.
  for (int i = 0; i < sys->childCount(); ++i) EXPECT_NE(sys->child(i)->object(), f.Indexbox1);

  p.State.SelectedPartition = 1;  // no backup: the grey pane shows nothing
  views::DrawPanes(p, f);
  int items = 0;
  for (int i = 0; i < bak->childCount(); ++i) items += bak->child(i)->role() == QAccessible::ListItem;
  EXPECT_EQ(items, 0);
}

TEST_F(PanesTest, SelectionListKeysStepThroughThePartitionsAndEnterChoosesOne) {
  f.Selectscroll->setMax(2);
  f.Selectscroll->setValueV(0);
  views::DrawSelectionList(p, f);
  QTest::keyClick(f.Selectbox, Qt::Key_Down);
  EXPECT_EQ(f.Selectscroll->value(), 1);
  EXPECT_FALSE(f.Command7->isEnabled()) << "the scroll bar's change step ran";
  QTest::keyClick(f.Selectbox, Qt::Key_End);
  EXPECT_EQ(f.Selectscroll->value(), 2);
  QTest::keyClick(f.Selectbox, Qt::Key_Home);
  EXPECT_EQ(f.Selectscroll->value(), 0);
  QTest::keyClick(f.Selectbox, Qt::Key_Down);
  EXPECT_EQ(p.State.SelectedPartition, 0);
  QTest::keyClick(f.Selectbox, Qt::Key_Return);
  EXPECT_EQ(p.State.SelectedPartition, 1) << "Enter is the row's double-click";
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.Selectbox);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_GE(list->childCount(), 1);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "D: Backup data not available");
  EXPECT_TRUE(list->child(0)->state().selected);
}

TEST_F(PanesTest, SpaceInTheSelectionListIsTheBarsDoubleClick) {
  p.disk.VolumeList[0].PartitionFlags = 2 | 1;  // has a backup, can be marked
  p.Backups[0].Marks = 4;
  views::DrawSelectionList(p, f);
  QTest::keyClick(f.Selectbox, Qt::Key_Space);
  EXPECT_EQ(p.Backups[0].Marks, 4) << "nothing before a dialog has loaded";
  p.DialogReady = true;
  QTest::keyClick(f.Selectbox, Qt::Key_Space);
  EXPECT_EQ(p.Backups[0].Marks, 0);
}

}  // namespace
}  // namespace vexa
