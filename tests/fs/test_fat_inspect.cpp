// The inspector's dir command on FAT16 drives, compared with mtools on the same images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "fs/dirmodel.h"
#include "test_fat_image.h"

namespace vexa {
namespace {

using test::ShellQuote;
using test::TrimRight;

// One pair line of `dir`, its fields unquoted.
struct Row {
  std::map<std::string, std::string> f;  // PairFlags, Name, SystemLongName, BackupLongName
  // Fields of the System[...] group and of the other group, kept apart from f because both sides
  // use the same keys, such as Size or ParentStart.
  std::map<std::string, std::string> sys, bak;
  // Set when the group appears at all, so an empty group still differs from a missing one.
  bool hasSys = false, hasBak = false;
};

// Reads key=value fields up to `end` (or the end of the line): values are quoted texts
// (\" \\ \xHH), bare words, or Side[...] groups.
size_t ParseFields(const std::string& l, size_t i, char end, std::map<std::string, std::string>& f,
                   Row* row) {
  // Stops on `end` without consuming it, so the caller steps over the closing bracket itself.
  while (i < l.size() && l[i] != end) {
    if (l[i] == ' ') {
      ++i;
      continue;
    }
    size_t k = i;
    while (k < l.size() && l[k] != '=' && l[k] != '[') ++k;
    std::string key = l.substr(i, k - i);
    if (k < l.size() && l[k] == '[') {
      // A group named anything but System is stored as the backup side. `row` must not be null
      // here, so groups cannot nest and a line read with a null row must hold none.
      bool sys = key == "System";
      (sys ? row->hasSys : row->hasBak) = true;
      // In `System[Size="5"] X=1` the inner call returns the index of `]`, and the + 1 resumes at
      // the space after it.
      i = ParseFields(l, k + 1, ']', sys ? row->sys : row->bak, nullptr) + 1;
      continue;
    }
    i = k + 1;
    std::string v;
    if (i < l.size() && l[i] == '"') {
      for (++i; i < l.size() && l[i] != '"'; ++i) {
        // For `\x41`, i is on the backslash: the two digits at i + 2 give 'A', i += 3 lands on the
        // last digit, and the loop's ++i moves past it.
        if (l[i] == '\\' && i + 1 < l.size() && l[i + 1] == 'x') {
          v += char(std::stoi(l.substr(i + 2, 2), nullptr, 16));
          i += 3;
        } else if (l[i] == '\\') {
          v += l[++i];
        } else {
          v += l[i];
        }
      }
      ++i;
    } else {
      while (i < l.size() && l[i] != ' ' && l[i] != end) v += l[i++];
    }
    // A repeated key keeps its last value.
    f[key] = v;
  }
  return i;
}

struct Listing {
  int status = -1;
  std::string pathText;
  std::vector<Row> rows;
  std::string err;
};

// Needs VEXATOUR_INSPECT to be set, which the fixture's SetUp ensures by skipping the test
// otherwise.
Listing Inspect(const std::string& img, const std::string& path) {
  const char* bin = std::getenv("VEXATOUR_INSPECT");
  Listing out;
  // The process id keeps test processes running at the same time from overwriting each other's
  // error text.
  std::string errFile = test::outputDir() + "/inspect-err." + std::to_string(getpid());
  std::string text = test::run("TZ=UTC VEXATOUR_DRIVES=" + ShellQuote(img) + " " + ShellQuote(bin) +
                                   " dir " + ShellQuote(path) + " 2>" + ShellQuote(errFile),
                               &out.status);
  out.err = test::run("cat " + ShellQuote(errFile) + "; rm -f " + ShellQuote(errFile));
  for (const std::string& l : test::lines(text)) {
    if (l.rfind("PathText=", 0) == 0) {
      std::map<std::string, std::string> f;
      // The text was already split into lines, so '\n' as the end character means reading to the
      // end of the line.
      ParseFields(l, 0, '\n', f, nullptr);
      out.pathText = f["PathText"];
    } else if (l.rfind("PairFlags=", 0) == 0) {
      Row r;
      ParseFields(l, 0, '\n', r.f, &r);
      out.rows.push_back(r);
    }
  }
  return out;
}

class InspectDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEXATOUR_INSPECT")) GTEST_SKIP() << "VEXATOUR_INSPECT not set";
  }
};

// Walks every folder of the drive `letter` (a FAT16 partition at `startSector`) through the
// inspector and compares each listing with mdir's; returns the folders seen.
int CompareDrive(const std::string& img, char letter, uint32_t startSector, bool hasBackup) {
  // Folders still to visit, each as the inspector's path and mdir's path to the same place. The
  // last one added is taken first.
  std::vector<std::pair<std::string, std::string>> todo{{std::string(1, letter) + ":\\", "/"}};
  int folders = 0;
  while (!todo.empty()) {
    auto [path, mdirPath] = todo.back();
    todo.pop_back();
    ++folders;
    SCOPED_TRACE(path);
    Listing got = Inspect(img, path);
    EXPECT_EQ(got.status, 0) << got.err;
    std::string wantPath = path.back() == '\\' ? path : path + "\\";
    EXPECT_EQ(got.pathText, wantPath);
    std::map<std::string, test::MdirRow> want;
    // Files of size 0 are left out of the expected set, so the row count below also checks that
    // the inspector does not list them.
    for (const auto& r : test::MdirFolder(img, startSector, mdirPath))
      if (r.folder || r.size != 0) want[r.shortName] = r;
    EXPECT_EQ(got.rows.size(), want.size());
    for (Row& r : got.rows) {
      // Name is padded with spaces to 12 characters, while mdir's short names are looked up
      // without padding.
      std::string name = TrimRight(r.f["Name"]);
      auto it = want.find(name);
      if (it == want.end()) {
        ADD_FAILURE() << "not in mdir: " << name;
        continue;
      }
      const test::MdirRow& m = it->second;
      EXPECT_EQ(r.f["Name"].size(), 12u);
      int flags = std::stoi(r.f["PairFlags"], nullptr, 16);
      bool hasLong = !m.longName.empty();
      // Bits 1 and 2 mark the system and backup entries, 4 and 8 their long names. With a backup
      // and a long name that is 3 | 12 = 15; without a backup, 1 | 4 = 5.
      EXPECT_EQ(flags, (hasBackup ? 3 : 1) | (hasLong ? (hasBackup ? 12 : 4) : 0)) << name;
      EXPECT_TRUE(r.hasSys);
      EXPECT_EQ(r.hasBak, hasBackup);
      EXPECT_EQ(TrimRight(r.f["SystemLongName"]), m.longName) << name;
      if (hasBackup) {
        EXPECT_EQ(r.f["BackupLongName"], r.f["SystemLongName"]);
      }
      // DateText gets a two-digit year: 1998 gives 98, and 2024 gives 124, then 24.
      int y = m.year - 1900;
      EXPECT_EQ(r.sys["DateText"], fs::DateText(m.month, m.day, y < 100 ? y : y - 100)) << name;
      EXPECT_EQ(r.sys["TimeText"], fs::TimeText(m.hour, m.minute)) << name;
      bool folder = std::stoi(r.sys["Attributes"], nullptr, 16) & 0x10;
      EXPECT_EQ(folder, m.folder) << name;
      if (!m.folder) {
        EXPECT_EQ(r.sys["Size"], std::to_string(m.size)) << name;
      } else {
        todo.push_back({path + (path.back() == '\\' ? "" : "\\") + name,
                        mdirPath + (mdirPath == "/" ? "" : "/") + name});
      }
    }
  }
  return folders;
}

TEST_F(InspectDirTest, OwnImageMatchesMdir) {
  std::string img = test::MakeFatDisk("inspect-tree", test::FatRecipe("inspect-tree"));
  ASSERT_FALSE(img.empty());
  // The count includes the root.
  EXPECT_EQ(CompareDrive(img, 'C', test::kFatStart, true), 4);
}

TEST_F(InspectDirTest, DemoDiskFatDrives) {
  if (test::fixtureDir().empty() || access(test::fixture("demo.img").c_str(), R_OK) != 0)
    GTEST_SKIP() << "demo.img not built";
  // C: is the primary FAT16 drive (the backup flag is on it), E: the logical one behind NTFS.
  std::string vol = test::run("VEXATOUR_DRIVES=" + ShellQuote(test::fixture("demo.img")) + " " +
                              ShellQuote(std::getenv("VEXATOUR_INSPECT")) + " volumes");
  std::map<char, uint32_t> starts;
  for (const std::string& l : test::lines(vol)) {
    size_t at = l.find(" StartSector=");
    // The spaces around FsType=6 keep longer numbers such as 16 or 60 from matching. The 13 below
    // is the length of " StartSector=", and stoul stops at the first character after the digits.
    if (l.size() > 2 && l[1] == ':' && at != std::string::npos && l.find(" FsType=6 ") != std::string::npos)
      starts[l[0]] = uint32_t(std::stoul(l.substr(at + 13)));
  }
  // Stops before starts[...] is read, since operator[] would quietly supply sector 0 for a missing
  // drive.
  ASSERT_EQ(starts.size(), 2u) << vol;
  EXPECT_GT(CompareDrive(test::fixture("demo.img"), 'C', starts['C'], true), 3);
  EXPECT_GT(CompareDrive(test::fixture("demo.img"), 'E', starts['E'], false), 1);
}

TEST_F(InspectDirTest, UnknownNamesAreErrors) {
  std::string img = test::MakeFatDisk("inspect-errors", test::FatRecipe("inspect-errors"));
  ASSERT_FALSE(img.empty());
  // Covers a missing name in the root, a missing name one level down, a file used as a folder, and
  // drives the image does not have.
  struct Case {
    const char* path;
    const char* named;  // what the message must name
  } cases[] = {
      {"C:\\NOSUCH", "\"NOSUCH\""},
      {"C:\\DIR\\DEEPER", "\"DEEPER\""},
      {"C:\\DIR\\FILE.TXT", "\"FILE.TXT\""},
      {"D:\\", "D:"},
      {"Q:\\DIR", "Q:"},
  };
  for (const Case& c : cases) {
    Listing got = Inspect(img, c.path);
    EXPECT_NE(got.status, 0) << c.path;
    EXPECT_NE(got.err.find(c.named), std::string::npos) << c.path << ": " << got.err;
    EXPECT_TRUE(got.rows.empty()) << c.path;
  }
  Listing ok = Inspect(img, "C:\\DIR");
  EXPECT_EQ(ok.status, 0);
  ASSERT_EQ(ok.rows.size(), 1u);
  EXPECT_EQ(ok.rows[0].f["Name"], "FILE.TXT    ");
  // Both sides are present and neither has a long name.
  EXPECT_EQ(ok.rows[0].f["PairFlags"], "0x03");
  // Entries of a folder name the folder's first cluster as their parent; root entries 0.
  Listing root = Inspect(img, "C:");
  // A drive letter without a backslash lists the root, whose single row is DIR, so its Start is
  // the parent expected below.
  ASSERT_EQ(root.rows.size(), 1u);
  EXPECT_EQ(root.pathText, "C:\\");
  EXPECT_EQ(root.rows[0].sys["ParentStart"], "0");
  EXPECT_EQ(ok.rows[0].sys["ParentStart"], root.rows[0].sys["Start"]);
  EXPECT_EQ(ok.rows[0].bak["ParentStart"], root.rows[0].sys["Start"]);
}

}  // namespace
}  // namespace vexa
