// The tour's pages on their window: caption, layout, Next, markers and the lines as drawn.
#include <gtest/gtest.h>

#include <set>

#include <QFontMetrics>
#include <QTest>

#include "fs/dirmodel.h"
#include "fs/test_fat_image.h"
#include "shell/harness.h"
#include "tour/pages.h"
#include "tour/tour.h"

namespace vexa {
namespace {

using test::TourRun;

// Pages whose row in kPages has no caption leave this one standing. It can only be seen on a fresh
// window, because a page reached with Next keeps the caption of the page before it.
constexpr char kLoadCaption[] = "VexaCopy Backup and Restore Strategy for Windows NT";

// What a page does to one control's visibility. Keep means the page leaves the control as it found
// it, which a single run cannot tell from Show or Hide; hence the two runs with opposite starting
// states.
enum class M { Keep, Show, Hide };

// Next and Exit share one top in every layout below, 105 under the text height: 4035 + 105 = 4140
// for kLarge. Exit's left is 60 on every page, so it is checked as a literal and has no field
// here.
struct Geometry {
  int top, left, width, height, textWidth, textHeight, nextTop, nextLeft, exitTop;
};
const Geometry kLarge{1170, 1342, 6915, 4875, 6675, 4035, 4140, 5760, 4140};
const Geometry kSummary{1170, 1342, 6915, 5220, 6675, 4380, 4485, 5760, 4485};
// Here top depends on the system version: with MajorVersion 5 the side layout sits at 2295
// instead, as SideLayoutIsLowerOnOtherVersions checks.
const Geometry kSide4{2115, 4755, 4755, 4635, 4515, 3795, 3900, 3600, 3900};
const Geometry kWide{240, 90, 9420, 2115, 9185, 1260, 1365, 8280, 1365};
const Geometry kNarrow{240, 90, 7620, 2115, 7380, 1260, 1365, 6480, 1365};

struct PageCase {
  int page;
  const char* caption;  // nullptr: the load caption of a fresh window
  Geometry g;
  M next, mainImage1, mainImage2, tourMarker;
  // -1 means the row claims nothing about the position, and the check is skipped. A value of 0 or
  // more is compared with the image's left on the main window.
  int image1Left = -1, image2Left = -1;
};

// One row per page, to be kept in step with the page designs. Page 4, for example, hides Image1
// and shows Image2 at 6660, so only its image2Left is filled in. Page 7 alone shows the tour
// window's own marker, and page 8 hides it again.
const PageCase kPages[] = {
    {0, nullptr, kLarge, M::Show, M::Keep, M::Keep, M::Keep},
    {1, "Initial Verify and Backup", kSide4, M::Hide, M::Show, M::Keep, M::Keep, 420},
    {2, nullptr, kSide4, M::Show, M::Keep, M::Keep, M::Keep},
    {3, "Restoring Disks and Partitions", kSide4, M::Hide, M::Show, M::Keep, M::Keep, 1380},
    {4, "Maintaining a frequent Backup schedule", kSide4, M::Hide, M::Hide, M::Show, M::Keep, -1, 6660},
    {5, "Automatically backing up partitions", kSide4, M::Hide, M::Keep, M::Keep, M::Keep},
    {6, "Automatically backing up partitions", kSide4, M::Show, M::Keep, M::Keep, M::Keep},
    {7, "Understanding the Directory Panes", kWide, M::Keep, M::Keep, M::Hide, M::Show},
    {8, "Restoring Files and Folders", kNarrow, M::Keep, M::Keep, M::Show, M::Hide, -1, 8340},
    {9, "Integrity Check", kSide4, M::Hide, M::Keep, M::Hide, M::Keep},
    {10, "Summary", kSummary, M::Show, M::Keep, M::Keep, M::Keep},
    {11, nullptr, kLarge, M::Hide, M::Keep, M::Keep, M::Keep},
};

// Keep yields the state set beforehand; otherwise the result is true just for Show. Page 5 keeps
// Image1, so it is expected hidden in the run that starts hidden and visible in the run that
// starts shown.
bool expected(M m, bool before) { return m == M::Keep ? before : m == M::Show; }

class TourPageTable : public ::testing::TestWithParam<bool> {};

// Every page on a fresh window, once with every marker hidden beforehand and once with
// every marker shown, so that a page's hiding and its leaving alone are both seen.
TEST_P(TourPageTable, CaptionLayoutNextAndMarkers) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const bool before = GetParam();
  for (const PageCase& c : kPages) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    // A new run for each page, so that no caption, position or visibility left by the previous row
    // can satisfy this one.
    TourRun r;
    r.readDisk();
    forms::frmMain& m = r.w->main.get();
    forms::frmTour& t = r.w->tour.get();
    // The starting states must be set before Show, which applies the page's own changes on top of
    // them. Setting them afterwards would overwrite what is being tested.
    m.Image1->setVisible(before);
    m.Image2->setVisible(before);
    t.Image1->setVisible(before);
    t.Label1->setVisible(before);
    t.Command1->setVisible(before);
    r.p->TourPage = int16_t(c.page);
    t.Show();

    EXPECT_EQ(t.caption().toStdString(), c.caption ? c.caption : kLoadCaption);
    EXPECT_TRUE(t.topmost());
    EXPECT_EQ(t.topTw(), c.g.top);
    EXPECT_EQ(t.leftTw(), c.g.left);
    EXPECT_EQ(t.widthTw(), c.g.width);
    EXPECT_EQ(t.heightTw(), c.g.height);
    EXPECT_EQ(kit::widthTw(t.Picture1), c.g.textWidth);
    EXPECT_EQ(kit::heightTw(t.Picture1), c.g.textHeight);
    EXPECT_EQ(kit::topTw(t.Command1), c.g.nextTop);
    EXPECT_EQ(kit::leftTw(t.Command1), c.g.nextLeft);
    EXPECT_EQ(kit::topTw(t.Command3), c.g.exitTop);
    EXPECT_EQ(kit::leftTw(t.Command3), 60);
    EXPECT_EQ(t.Command1->isVisibleTo(&t), expected(c.next, before));
    EXPECT_TRUE(t.Command3->isVisibleTo(&t));
    // isVisibleTo asks whether the widget would be visible if its window were, so the markers can
    // be checked although this test never shows the main window.
    EXPECT_EQ(m.Image1->isVisibleTo(&m), expected(c.mainImage1, before));
    EXPECT_EQ(m.Image2->isVisibleTo(&m), expected(c.mainImage2, before));
    EXPECT_EQ(t.Image1->isVisibleTo(&t), expected(c.tourMarker, before));
    EXPECT_EQ(t.Label1->isVisibleTo(&t), expected(c.tourMarker, before));
    if (c.image1Left >= 0) {
      EXPECT_EQ(kit::leftTw(m.Image1), c.image1Left);
      EXPECT_EQ(kit::topTw(m.Image1), 60);
    }
    if (c.image2Left >= 0) {
      EXPECT_EQ(kit::leftTw(m.Image2), c.image2Left);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MarkersBefore, TourPageTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "shown" : "hidden"; });

// Each page as a fresh window shows it, for looking at.
TEST(TourPage, Screenshots) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (int page = 0; page < tour::kPageCount; ++page) {
    TourRun r;
    r.readDisk();
    r.p->TourPage = int16_t(page);
    r.w->tour->Show();
    forms::frmTour* t = r.w->tour.peek();
    EXPECT_TRUE(t->isVisible()) << page;
    EXPECT_TRUE(test::saveShot(t, "tour-page" + std::to_string(page))) << page;
  }
}

TEST(TourPage, SideLayoutIsLowerOnOtherVersions) {
  TourRun r(test::kNoDrives);
  // The version and the page are both set before Show, which lays the window out from them. The
  // expected top is 180 more than the 2115 of kSide4.
  r.p->MajorVersion = 5;
  r.p->TourPage = TourPage::Restore;
  r.w->tour->Show();
  EXPECT_EQ(r.w->tour.peek()->topTw(), 2295);
}

// Each line's band of rows holds ink starting at its x; every other row is blank.
void expectLinesDrawn(forms::frmTour& t, const std::vector<tour::PageLine>& lines) {
  const QImage img = t.Picture1->picture();
  const QColor back = t.Picture1->backColor();
  const std::vector<bool> ink = test::inkRows(img, back);
  std::vector<bool> inBand(ink.size(), false);
  std::set<int> rows;
  for (const tour::PageLine& l : lines) {
    SCOPED_TRACE(l.text);
    ASSERT_LT(l.y + 12, img.height()) << "line below the text area";
    const int x = test::firstInkColumn(img, back, l.y, l.y + 16);
    // A piece beside another on the same row (a value beside its name, the help key's line).
    if (!rows.insert(l.y).second) continue;
    EXPECT_GE(x, l.x);
    EXPECT_LE(x, l.x + 6);  // a leading blank or the side bearing of the first letter
    for (int y = l.y; y < l.y + 16 && y < int(ink.size()); ++y) inBand[size_t(y)] = true;
  }
  for (size_t y = 0; y < ink.size(); ++y)
    if (!inBand[y]) {
      EXPECT_FALSE(ink[y]) << "ink on row " << y;
    }
}

TEST(TourPage, LinesAreDrawnAtTheirRows) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  // Page 11 is not in this list because its lines depend on the drives and come from
  // closingPageLines; ClosingPageDrawnFromTheDrivesFound draws it.
  for (int page : {0, 1, 5, 6, 8, 10}) {
    SCOPED_TRACE("page " + std::to_string(page));
    TourRun r;
    r.readDisk();
    r.p->TourPage = int16_t(page);
    r.w->tour->Show();
    expectLinesDrawn(*r.w->tour.peek(), tour::pageLines(page));
  }
}

// Every line ends inside the text area its page's layout gives it, in the area's own font.
TEST(TourPage, LinesFitTheWidthOfTheirTextArea) {
  TourRun r(test::kNoDrives);
  forms::frmTour& t = r.w->tour.get();
  const QFontMetrics fm(t.Picture1->fontV());
  // The closing page with the widest numbers four drives can give.
  const std::vector<int> widest(4, 2147483647);
  for (int page = 0; page < tour::kPageCount; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const auto g = tour::geometryOf(tour::pageDesign(page).layout, 4);
    // No page is shown here. The text area is given the width of each page's layout in turn, and
    // its usable width is read after that, so the limit belongs to this page and not to the one
    // before.
    kit::setWidthTw(t.Picture1, g.textWidth);
    const int area = t.Picture1->areaSize().width();
    const auto lines = page == 11 ? tour::closingPageLines(4, widest) : tour::pageLines(page);
    for (const tour::PageLine& l : lines)
      EXPECT_LE(l.x + fm.horizontalAdvance(QString::fromStdString(l.text)), area) << l.text;
  }
}

TEST(TourPage, TextsKeepTheirBlanks) {
  // Leading and trailing blanks are part of the stored text, so the literals here and for page 8
  // must keep theirs; trimming either side would fail the comparison.
  EXPECT_EQ(tour::pageLines(6).front().text, " If you have set a backup schedule,");
  EXPECT_EQ(tour::pageLines(6).front().x, 44);
  const auto p8 = tour::pageLines(8);
  ASSERT_GE(p8.size(), 3u);
  EXPECT_EQ(p8[2].text, "differ between the system and backup disks. Sufficient information is given about ");
  // Openings of pages 1 to 10 are indented; page 5 has a second indented paragraph.
  for (int page = 1; page <= 10; ++page) EXPECT_EQ(tour::pageLines(page).front().x, 44) << page;
  // Each line at x = 44 adds one. The opening line is among them, so 2 means the opening and one
  // further indented paragraph.
  int indented5 = 0;
  for (const auto& l : tour::pageLines(5)) indented5 += l.x == 44;
  EXPECT_EQ(indented5, 2);
  EXPECT_EQ(tour::pageLines(0).front().x, 4);
}

// The thanks row follows from the drives listed: 48 + 16 for each, at most four. One drive gives
// 64, and the five sizes of the last case give 48 + 4 * 16 = 112, with the fifth size, 99999,
// appearing nowhere.
struct ClosingCase {
  int major;
  std::vector<int> sizes;
  std::vector<std::string> requirements;
  int thanksRow;
};

TEST(TourPage, ClosingPageListsAtMostFourDrives) {
  const std::vector<ClosingCase> cases = {
      {4, {}, {}, 48},
      {4, {195}, {"2. A Backup disk disk equal to or larger than 195 megaBytes"}, 64},
      {5,
       {4000, 20000, 300, 7, 99999},
       {"2. A Backup disk disk equal to or larger than 4000 megaBytes",
        "3. A Backup disk disk equal to or larger than 20000 megaBytes",
        "4. A Backup disk disk equal to or larger than 300 megaBytes",
        "5. A Backup disk disk equal to or larger than 7 megaBytes"},
       112},
  };
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    const auto lines = tour::closingPageLines(c.major, c.sizes);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "To configure your system to use VexaCopy you require the following:");
    EXPECT_EQ(lines[0].y, 0);
    EXPECT_EQ(lines[1].text, c.major == 4 ? "1. VexaCopy for Windows 95" : "1. VexaCopy for Windows 3.1");
    EXPECT_EQ(lines[1].y, 24);
    for (size_t i = 0; i < c.requirements.size(); ++i) {
      ASSERT_LT(i + 2, lines.size());
      EXPECT_EQ(lines[i + 2].text, c.requirements[i]);
      // Requirements start at 40 and step by 16, so four of them end at 88. The thanks line stands
      // 24 below the last line of the list, which is the version line at 24 when there are no
      // drives.
      EXPECT_EQ(lines[i + 2].y, 40 + 16 * int(i));
    }
    const auto& thanks = lines[c.requirements.size() + 2];
    EXPECT_EQ(thanks.text, "We thank you for taking the time to view this demonstration, If you have");
    EXPECT_EQ(thanks.y, c.thanksRow);
    // How far the listed drives push everything below them down. With four drives it is 64, which
    // puts the Email row at 184 + 64 = 248.
    const int d = c.thanksRow - 48;
    // The contact block below, each at its row; the numbers beside their names at x = 80.
    std::map<int, std::vector<tour::PageLine>> byRow;
    // Lines keep their order within a row, so the name comes out as element 0 and its value as
    // element 1.
    for (const auto& l : lines) byRow[l.y].push_back(l);
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // the prefix; the rest of the line is left unchecked.
    EXPECT_EQ(byRow[64 + d][0].text.rfind("any further questions please see our website at ", 0), 0u);
    EXPECT_EQ(byRow[80 + d][0].text, "or contact us at:");
    // Indexing the map with a missing row creates an empty list, and at(0) then throws instead of
    // reading past its end.
    for (int row : {104, 120, 136}) EXPECT_FALSE(byRow[row + d].at(0).text.empty()) << row;
    for (auto [row, name] : {std::pair{152, "Telephone"}, {168, "Fax"}, {184, "Email"}}) {
      ASSERT_EQ(byRow[row + d].size(), 2u) << name;
      EXPECT_EQ(byRow[row + d][0].text, name);
      EXPECT_EQ(byRow[row + d][1].x, 80);
      EXPECT_FALSE(byRow[row + d][1].text.empty());
    }
    EXPECT_EQ(lines.back().y, 184 + d);
  }
}

TEST(TourPage, ClosingPageDrawnFromTheDrivesFound) {
  // No drive, one drive, and more than the four the page lists.
  for (int drives : {0, 1, 5}) {
    SCOPED_TRACE(drives);
    TourRun r(test::kNoDrives);
    // The drive list and DriveCount are separate fields and must be set to agree before the page
    // is drawn.
    r.p->disk.PhysicalDrives.assign(size_t(drives), PhysicalDrive{});
    for (int i = 0; i < drives; ++i) r.p->disk.PhysicalDrives[size_t(i)].SizeMB = 100 * (i + 1);
    r.p->disk.DriveCount = int16_t(drives);
    r.p->TourPage = TourPage::Closing;
    r.w->tour->Show();
    std::vector<int> sizes;
    for (int i = 0; i < drives; ++i) sizes.push_back(100 * (i + 1));
    // Only the positions of these lines matter: the helper looks for ink and uses the text just to
    // label failures. With five drives, the size 500 gets no line.
    expectLinesDrawn(*r.w->tour.peek(), tour::closingPageLines(4, sizes));
    if (drives == 5) test::saveShot(r.w->tour.peek(), "tour-page11-five-drives");
  }
}

TEST(TourPage, NextFromSummaryKeepsItsCaptionAndLeavesOnlyExit) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::Summary;
  r.w->tour->Show();
  forms::frmTour* t = r.w->tour.peek();
  QTest::mouseClick(t->Command1, Qt::LeftButton);
  EXPECT_EQ(r.p->TourPage, TourPage::Closing);
  // Next redraws the same window object, so the pointer taken before the click stays valid for the
  // checks below.
  EXPECT_EQ(r.w->tour.peek(), t);
  EXPECT_EQ(t->caption(), "Summary");
  EXPECT_FALSE(t->Command1->isVisibleTo(t));
  // The text height has gone from the summary's 4380 to the large layout's 4035, which shows that
  // the click laid the window out again and did not merely change the page number.
  EXPECT_EQ(kit::heightTw(t->Picture1), 4035);
}

// The pairs of the first partition's root as a fresh load leaves them.
std::vector<uint8_t> rootFlags(Program& p) {
  // Loading the partition again also discards flags changed since, so the page 7 test calls this a
  // second time to wipe the marks as well as to read the flags.
  p.State.SelectedPartition = 0;
  fs::LoadSelectedPartition(p);
  std::vector<uint8_t> f;
  for (int i = 0; i < p.fs.dir.PairCount; ++i) f.push_back(p.fs.dir.Pairs[size_t(i)].PairFlags);
  return f;
}

TEST(TourPage, PageSevenMarksTheFirstThreeFilesOnEveryActivation) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.readDisk();
  const std::vector<uint8_t> fresh = rootFlags(*r.p);
  ASSERT_GE(fresh.size(), 7u);
  forms::frmMain& m = r.w->main.get();
  m.Show();
  // Starts on another partition, so that the check for partition 0 proves the page itself selects
  // the first one.
  r.p->State.SelectedPartition = 1;
  r.p->TourPage = TourPage::DirectoryPanes;
  r.w->tour->Show();

  auto check = [&] {
    const DirModel& d = r.p->fs.dir;
    ASSERT_EQ(size_t(d.PairCount), fresh.size());
    EXPECT_EQ(r.p->State.SelectedPartition, 0);
    // The expectation starts from the fresh flags and changes only the marked files, so folders
    // and all later files must still hold what the load gave them.
    std::vector<uint8_t> want = fresh;
    // Given in list order to the first three pairs whose entry lacks the directory attribute 0x10.
    // If two folders came first, pairs 2, 3 and 4 would get 1, 19 and 2.
    const uint8_t marks[] = {1, 19, 2};
    int files = 0;
    for (size_t i = 0; i < want.size() && files < 3; ++i)
      if (!(d.Entries[size_t(d.Pairs[i].SystemEntry)].Attributes & 0x10)) want[i] = marks[files++];
    EXPECT_EQ(files, 3);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(d.Pairs[i].PairFlags, want[i]) << d.Pairs[i].Name;
  };
  check();
  test::saveShot(&m, "main-page7-marks");
  // Elsewhere meanwhile (another folder, other flags); a click back on the tour window
  // brings the root with its marks again.
  rootFlags(*r.p);
  // Pair 0 is a folder, as asserted further down, so it gets no mark. Its stray flag can disappear
  // only if the page reloads the list, not if it merely writes the three marks again.
  r.p->fs.dir.Pairs[0].PairFlags = 0x33;
  m.Show();
  r.w->tour.peek()->Show();
  check();
  // Into the first folder from the pane, as the user does on this page; activating the
  // tour window again brings the root back with its marks.
  ASSERT_TRUE(r.p->fs.dir.Entries[size_t(r.p->fs.dir.Pairs[0].SystemEntry)].Attributes & 0x10);
  // The double click carries no position, so the row comes from the last mouse position; this one
  // falls on the first pair, the folder checked above.
  r.p->view.LastMouseY = 3;
  emit m.Picture1->DblClick();
  ASSERT_EQ(r.p->fs.dir.PathDepth, 1);
  m.Show();
  r.w->tour.peek()->Show();
  EXPECT_EQ(r.p->fs.dir.PathDepth, 0);
  check();

  // Page 8 drops the marks.
  QTest::mouseClick(r.w->tour.peek()->Command1, Qt::LeftButton);
  EXPECT_EQ(r.p->TourPage, TourPage::RestoreFiles);
  // Compared with the flags taken before page 7 was first shown, so neither a mark nor any other
  // change may remain.
  std::vector<uint8_t> now;
  for (int i = 0; i < r.p->fs.dir.PairCount; ++i) now.push_back(r.p->fs.dir.Pairs[size_t(i)].PairFlags);
  EXPECT_EQ(now, fresh);
}

// The strips of pages 7 and 8 end above the first row of the panes wherever the main window
// puts them: where a thinner title bar than the design's (an unscaled one on a scaled screen,
// or none) lifts the panes into the strip, the strip moves up by as much.
TEST(TourPage, TheTopStripsCoverNoRowOfThePanes) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (int16_t page : {TourPage::DirectoryPanes, TourPage::RestoreFiles}) {
    TourRun r;
    r.readDisk();
    forms::frmMain& m = r.w->main.get();
    m.Show();
    // Well below the strip first: the strip at its design place shows where it ends.
    m.setTopTw(4500);
    r.p->TourPage = page;
    forms::frmTour& t = r.w->tour.get();
    t.Show();
    ASSERT_EQ(t.topTw(), 240);
    const int bottom = t.frameGeometry().bottom() + 1;
    const int paneBelowTop = m.Picture1->mapToGlobal(QPoint(0, 0)).y() - m.geometry().top();
    for (int gap : {8, -10, -40}) {
      SCOPED_TRACE("page " + std::to_string(page) + ", panes " + std::to_string(gap) +
                   " px from the strip's end");
      m.setTopTw((bottom + gap - paneBelowTop) * kit::kTwipsPerPixel);
      const int paneTop = m.Picture1->mapToGlobal(QPoint(0, 0)).y();
      ASSERT_EQ(paneTop < bottom, gap < 0) << paneTop;
      tour::ShowTourPage(*r.w);
      // Up by the overlap, as far as the screen's top; the size stays.
      const int up = std::min(std::max(0, bottom - paneTop), kit::px(240));
      EXPECT_EQ(t.topTw(), 240 - up * kit::kTwipsPerPixel);
      EXPECT_EQ(t.frameGeometry().bottom() + 1, bottom - up);
      EXPECT_EQ(t.heightTw(), 2115);
    }
  }
}

// Roots with fewer than three files: as many marks as there are files, folders never.
TEST(TourPage, PageSevenMarksOnlyTheFilesThereAre) {
  struct Case {
    const char* name;
    // Shell commands handed to MakeFatDisk to fill the image. The case named nothing runs just
    // true, which copies no files and leaves the root empty.
    const char* fill;
    std::vector<uint8_t> fileMarks;  // in the order the files are listed
  };
  const std::vector<Case> cases = {
      {"folders only", "mkdir src/ALPHA src/BETA; mcopy -s -m -i \"$IMG\" src/* ::/", {}},
      {"two files", "mkdir src/ALPHA; echo a > src/one.txt; echo b > src/two.txt; "
                    "mcopy -s -m -i \"$IMG\" src/* ::/",
       {1, 19}},
      {"nothing", "true", {}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // The images are made here, so this test does not depend on the fixtures. The index in the
    // name keeps the cases from sharing one image.
    const std::string img = test::MakeFatDisk("page7-root" + std::to_string(k), c.fill);
    ASSERT_FALSE(img.empty());
    TourRun r(std::vector<std::string>{img});
    r.readDisk();
    ASSERT_EQ(r.p->disk.PartitionCount, 1);
    const std::vector<uint8_t> fresh = rootFlags(*r.p);
    r.w->main.get().Show();
    r.p->TourPage = TourPage::DirectoryPanes;
    r.w->tour->Show();
    const DirModel& d = r.p->fs.dir;
    ASSERT_EQ(size_t(d.PairCount), fresh.size());
    // Takes the flags of every file, marked or not, so a file the page failed to mark would show
    // up here too. With two files the result is 1 and 19, and the third mark goes unused; an empty
    // root leaves the list empty.
    std::vector<uint8_t> marks;
    for (size_t i = 0; i < fresh.size(); ++i) {
      const bool folder = d.Entries[size_t(d.Pairs[i].SystemEntry)].Attributes & 0x10;
      if (folder)
        EXPECT_EQ(d.Pairs[i].PairFlags, fresh[i]) << d.Pairs[i].Name;
      else
        marks.push_back(d.Pairs[i].PairFlags);
    }
    EXPECT_EQ(marks, c.fileMarks);
  }
}

}  // namespace
}  // namespace vexa
