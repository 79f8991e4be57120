// With VEXATOUR_BACKUP_DRIVES naming an older copy of the demo disk, the backup pane shows
// that copy: a file changed since shows the unequal sign on both sides, a file the copy lacks
// leaves a blank row in the backup pane, and one only the copy has a blank row in the system
// pane. The copy is made with mtools at test time.
#include <gtest/gtest.h>

#include "fs/dirmodel.h"
#include "fs/test_fat_image.h"
#include "views/panes.h"
#include "shell/harness.h"

namespace vexa {
namespace {

using test::TourRun;

std::string olderCopy() {
  const std::string dir = test::outputDir() + "/backup-side." + std::to_string(getpid());
  const std::string img = dir + "/older.img";
  test::run("mkdir -p " + test::ShellQuote(dir));
  return test::FatCopyFromRecipe(test::fixture("demo.img"), img, test::FatRecipe("demo-older"))
             ? img
             : std::string();
}

const EntryPair* pairNamed(const DirModel& d, const std::string& name, int* index) {
  for (int32_t i = 0; i < d.PairCount; ++i)
    if (d.Pairs[size_t(i)].Name.rfind(name, 0) == 0) {
      *index = i;
      return &d.Pairs[size_t(i)];
    }
  return nullptr;
}

// Whether `pane` shows `picture` with its top left at (x, y).
bool shows(kit::PictureBox* pane, kit::PictureBox* picture, int x, int y) {
  const QImage& p = picture->picture();
  return pane->picture().copy(x, y, p.width(), p.height()) == p;
}

// Whether the pane's row at y holds nothing but the back colour.
bool blankRow(kit::PictureBox* pane, int y) {
  const QImage row = pane->picture().copy(0, y, pane->picture().width(), 14);
  const QColor back = pane->backColor();
  for (int yy = 0; yy < row.height(); ++yy)
    for (int x = 0; x < row.width(); ++x)
      if (row.pixelColor(x, yy) != back) return false;
  return true;
}

TEST(BackupSide, AnOlderImageShowsItsDifferencesInThePanes) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const std::string older = olderCopy();
  ASSERT_FALSE(older.empty()) << "mtools could not make the copy";
  test::EnvGuard drives("VEXATOUR_DRIVES", test::fixture("demo.img"));
  test::EnvGuard backups("VEXATOUR_BACKUP_DRIVES", older);
  TourRun r;
  r.p->useOpener(std::make_unique<platform::DriveMap>(platform::DriveMap::fromEnvironment()));
  r.startToPage1();
  forms::frmMain& m = *r.w->main.peek();
  // Start-up reads the root before it gives the first partition its backup; the next load
  // (after a backup, or on page 8) reads both sides.
  fs::LoadSelectedPartition(*r.p);
  views::DrawPanes(*r.p, m);
  const DirModel& d = r.p->fs.dir;

  struct Case {
    const char* name;
    uint8_t sides;  // 1 system, 2 backup, 3 both
    bool differ;
  } cases[] = {
      {"NOTES.TXT", 3, true},
      {"CONFIG.SYS", 1, false},
      {"OLDLOG.TXT", 2, false},
      {"AUTOEXEC.BAT", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = -1;
    const EntryPair* pair = pairNamed(d, c.name, &index);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->PairFlags & 3, c.sides);
    EXPECT_EQ((pair->PairFlags & kPairDiffer) != 0, c.differ);
    // The root fits the panes: the pair's row is its index (row 0 is drawn in the bar).
    ASSERT_GT(index, 0);
    ASSERT_LT(index, r.p->view.PaneRows);
    const int y = 14 * index;
    EXPECT_EQ(shows(m.Picture1, m.NotEqual, 2, y), c.differ);
    EXPECT_EQ(shows(m.Picture2, m.NotEqual, 2, y), c.differ);
    EXPECT_EQ(blankRow(m.Picture1, y), c.sides == 2) << "system pane";
    EXPECT_EQ(blankRow(m.Picture2, y), c.sides == 1) << "backup pane";
  }
  test::saveShot(&m, "backup-side-older-image");
}

}  // namespace
}  // namespace vexa
