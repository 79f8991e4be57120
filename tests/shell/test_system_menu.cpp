// The System menu: Files log lists the last files backup's changes as the inspector finds
// them, each with its folder; System drives lists the drives and the partition tables as the
// inspector's drives and partitions commands do; both close by Close and by Escape.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "forms/frmDrives.h"
#include "forms/frmFilesLog.h"
#include "fs/dirmodel.h"
#include "platform/dates.h"
#include "shell/harness.h"
#include "shell/system_menu.h"

namespace vexa {
namespace {

using test::TourRun;

std::string inspector() { return std::getenv("VEXATOUR_INSPECT"); }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The value of field `name` of an inspector line: a quoted text unquoted (\\, \" and \xHH),
// or the word up to the next blank.
std::string field(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return {};
  size_t i = at + name.size() + 2;
  if (line[i] != '"') return line.substr(i, line.find(' ', i) - i);
  std::string out;
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\') {
      out += line[i];
    } else if (line[i + 1] == 'x') {
      out += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += line[++i];
    }
  }
  return out;
}

std::vector<QStringList> shownRows(const kit::ListView& list) { return list.rows(); }

// The files backup of the tour's page 4; its report.
std::string runFilesBackup(TourRun& r) {
  r.startToPage1();
  r.p->TourPage = TourPage::FilesBackup;
  r.w->tour->Show();
  test::MessageAnswers answers(r, {"Close"});
  QTest::mouseClick(r.w->main.peek()->Command7, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(answers.allGiven());
  return answers.texts.empty() ? std::string() : answers.texts[0];
}

TEST(FilesLog, AfterAFilesBackupItListsTheInspectorsChangesEachWithItsFolder) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const std::string demo = test::fixture("demo.img"), backup = test::fixture("aligned.img");
  // The backup side is another disk's image, which holds none of C:'s folders where C: has
  // them: its folders and files are new to it.
  TourRun r;
  r.p->useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{demo},
                                                      std::map<char, std::string>{},
                                                      std::vector<std::string>{backup}));
  ASSERT_NE(runFilesBackup(r).find("Select 'Files log' in the System menu"), std::string::npos);
  forms::frmMain& m = *r.w->main.peek();
  m.SYSTEM_FILESLOG->trigger();
  forms::frmFilesLog* log = r.w->filesLog.peek();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isVisible());
  test::saveShot(log, "files-log");
  const std::vector<QStringList> rows = shownRows(*log->List1);

  // The inspector's files backup of the same disks: the same changes in the same order.
  int status = 0;
  const std::vector<std::string> out = test::lines(test::run(
      quoted(inspector()) + " -d " + quoted(demo) + " -b " + quoted(backup) + " files-backup", &status));
  ASSERT_EQ(status, 0);
  std::vector<std::string> changes;
  for (const std::string& line : out)
    if (line.rfind("Change ", 0) == 0) changes.push_back(line);
  ASSERT_GT(changes.size(), 100u);
  ASSERT_EQ(rows.size(), changes.size());
  EXPECT_EQ(log->Label1->caption().toStdString(),
            "Changes found by the files backup of " +
                platform::FormatDate(r.p->ops.files.LastRun, "dddd - mmmm d, yyyy") + " at " +
                platform::FormatDate(r.p->ops.files.LastRun, "h:mm am/pm") + ": " +
                std::to_string(changes.size()));
  // The longest heading a date can give fits the frame.
  EXPECT_LE(log->Label1->x() + log->Label1->fontMetrics().horizontalAdvance(QString::fromStdString(
                "Changes found by the files backup of Wednesday - September 30, 2027 at 12:59 pm: 1234567")),
            log->Frame1->width() - 8);

  // Where make-fixtures.sh put each entry of C:, by its 8.3 path.
  std::set<std::string> paths{"C:\\"};
  for (const std::string& line : test::lines(test::run("cat " + quoted(test::fixture("demo-manifest.txt"))))) {
    std::vector<std::string> cols;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      cols.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (cols.size() < 10 || cols[0] != "entry" || cols[1] != "1" || cols[2] == "X") continue;
    std::string path = "C:\\" + cols[9];
    for (char& c : path)
      if (c == '/') c = '\\';
    paths.insert(path);
  }
  const std::map<std::string, QString> kinds{{"content", "Changed"}, {"access", "Accessed"},
                                             {"deletion", "Deleted"}};
  std::set<std::string> deep;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(changes[i]);
    const std::string shown = rows[i][0].toStdString();
    const std::string name = fs::TrimRight(field(changes[i], "Name"));
    EXPECT_EQ(shown.substr(shown.size() - name.size()), name);
    EXPECT_TRUE(paths.count(shown)) << shown << " is no entry of C:";
    EXPECT_EQ(rows[i][1], kinds.at(field(changes[i], "Kind")));
    const std::string size = field(changes[i], "Size");
    EXPECT_EQ(rows[i][2].toStdString(), rows[i][2].isEmpty() ? "" : size);
    EXPECT_FALSE(rows[i][3].isEmpty());
    EXPECT_FALSE(rows[i][4].isEmpty());
    if (std::count(shown.begin(), shown.end(), '\\') >= 4) deep.insert(shown);
  }
  // A file four folders down is named by its whole path.
  EXPECT_TRUE(deep.count("C:\\DOCS\\LETTERS\\2024\\JANUARY\\README.TXT")) << deep.size();
  EXPECT_EQ(rows[0], (QStringList{"C:\\AUTOEXEC.BAT", "Changed", "412", "8/1/97", "8:00 am"}));

  // The keys scroll it: End takes the last row, Home the first.
  log->List1->setFocus();
  QTest::keyClick(log->List1, Qt::Key_End);
  EXPECT_EQ(log->List1->currentItem(), log->List1->topLevelItem(int(rows.size()) - 1));
  QTest::keyClick(log->List1, Qt::Key_PageUp);
  QTest::keyClick(log->List1, Qt::Key_Home);
  EXPECT_EQ(log->List1->currentItem(), log->List1->topLevelItem(0));
  // Escape from the list closes it.
  QTest::keyClick(log->List1, Qt::Key_Escape);
  EXPECT_FALSE(r.w->filesLog.loaded());
}

TEST(FilesLog, BeforeAnyFilesBackupItSaysThereIsNoneAndCloseClosesIt) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  r.w->main.peek()->SYSTEM_FILESLOG->trigger();
  forms::frmFilesLog* log = r.w->filesLog.peek();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isVisible());
  EXPECT_EQ(log->Label1->caption(), "No files backup has been made yet.");
  EXPECT_EQ(log->List1->topLevelItemCount(), 0);
  EXPECT_EQ(log->List1->accessibleName(), "No files backup has been made yet.");
  test::saveShot(log, "files-log-none");
  QTest::mouseClick(log->Command1, Qt::LeftButton);
  EXPECT_FALSE(r.w->filesLog.loaded());
  // The other entries of the menu do nothing.
  for (kit::MenuEntry* e : {r.w->main.peek()->SYSTEM_ERRORLOG, r.w->main.peek()->SYSTEM_RELOCATIONLOG}) {
    const auto before = QApplication::topLevelWidgets().size();
    e->trigger();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
  }
}

// A files backup of a disk at rest: the log says when it ran, and that it found nothing.
TEST(FilesLog, AfterAFilesBackupWithoutChangesItListsNone) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  ASSERT_NE(runFilesBackup(r).find("There were no changes since your last backup."), std::string::npos);
  r.w->main.peek()->SYSTEM_FILESLOG->trigger();
  forms::frmFilesLog* log = r.w->filesLog.peek();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->Label1->caption().toStdString(),
            "Changes found by the files backup of " +
                platform::FormatDate(r.p->ops.files.LastRun, "dddd - mmmm d, yyyy") + " at " +
                platform::FormatDate(r.p->ops.files.LastRun, "h:mm am/pm") + ": none");
  EXPECT_EQ(log->List1->topLevelItemCount(), 0);
}

TEST(SystemDrives, ListsTheDrivesAndPartitionsAsTheInspectorDoes) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const std::vector<std::string> drives{test::fixture("demo.img"), test::fixture("gpt.img")};
  TourRun r(drives);
  r.startToPage1();
  r.w->main.peek()->SYSTEM_DRIVES->trigger();
  forms::frmDrives* f = r.w->drives.peek();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  test::saveShot(f, "system-drives");
  const std::string map = " -d " + quoted(drives[0]) + " -d " + quoted(drives[1]);

  std::vector<std::string> driveLines;
  for (const std::string& line : test::lines(test::run(quoted(inspector()) + map + " drives")))
    if (line.rfind("PhysicalDrive", 0) == 0) driveLines.push_back(line);
  const std::vector<QStringList> driveRows = f->List1->rows();
  ASSERT_EQ(driveRows.size(), 2u);
  ASSERT_EQ(driveRows.size(), driveLines.size());
  for (size_t i = 0; i < driveRows.size(); ++i) {
    SCOPED_TRACE(driveLines[i]);
    const std::string& l = driveLines[i];
    EXPECT_EQ(driveRows[i][0].toStdString(), l.substr(0, l.find(' ')));
    EXPECT_EQ(driveRows[i][1], field(l, "MediaType") == "11" ? "Removable" : "Fixed");
    EXPECT_EQ(driveRows[i][2].toStdString(), field(l, "Cylinders"));
    EXPECT_EQ(driveRows[i][3].toStdString(), field(l, "TracksPerCylinder"));
    EXPECT_EQ(driveRows[i][4].toStdString(), field(l, "SectorsPerTrack"));
    EXPECT_EQ(driveRows[i][5].toStdString(), field(l, "SizeMB"));
  }

  std::vector<std::string> partLines;
  for (const std::string& line : test::lines(test::run(quoted(inspector()) + map + " partitions")))
    if (line.rfind("raw ", 0) == 0) partLines.push_back(line);
  const std::vector<QStringList> partRows = f->List2->rows();
  ASSERT_GE(partRows.size(), 4u);
  ASSERT_EQ(partRows.size(), partLines.size());
  std::set<QString> tables;
  for (size_t i = 0; i < partRows.size(); ++i) {
    SCOPED_TRACE(partLines[i]);
    const std::string& l = partLines[i];
    EXPECT_EQ(partRows[i][0].toStdString(), l.substr(4, l.find(' ', 4) - 4));
    EXPECT_EQ(partRows[i][1].toStdString(),
              "PhysicalDrive" + std::to_string(std::stoi(field(l, "DriveNumber")) - 1));
    EXPECT_EQ(partRows[i][2].toStdString(), field(l, "Table"));
    EXPECT_EQ(partRows[i][3].split(' ')[0].toStdString(), field(l, "FsType"));
    EXPECT_EQ(partRows[i][4].toStdString(), field(l, "StartSector"));
    EXPECT_EQ(partRows[i][5].toStdString(), field(l, "SectorCount"));
    tables.insert(partRows[i][2]);
  }
  EXPECT_EQ(tables, (std::set<QString>{"MBR", "GPT"}));
  // Escape from the button closes it as Close does.
  f->Command1->setFocus();
  QTest::keyClick(f->Command1, Qt::Key_Escape);
  EXPECT_FALSE(r.w->drives.loaded());
}

}  // namespace
}  // namespace vexa
