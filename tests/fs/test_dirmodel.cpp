// The directory model: the text forms, the order of the pairs, the comparison, and the
// steps a load takes around the reader (path, window hooks, counts, the drive).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fs/dirmodel.h"
#include "fs/fat_slots.h"
#include "fs/ntfs.h"
#include "model/program.h"
#include "ops/recorders.h"
#include "test_fat_image.h"

namespace vexa {
namespace {

using test::TrimRight;

TEST(DateTextTest, Forms) {
  struct Case {
    int month, day, year;
    const char* text;
  } cases[] = {
      {1, 9, 3, "    1/9/3"},     {8, 1, 97, "    8/1/97"},  {3, 5, 97, "    3/5/97"},
      {3, 15, 97, "  3/15/97"},    {11, 5, 97, "  11/5/97"},  {11, 15, 97, "11/15/97"},
      {12, 31, 99, "12/31/99"},    {12, 31, 107, "12/31/107"}, {1, 1, 2100, "    1/1/2100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fs::DateText(c.month, c.day, c.year), c.text) << c.month << "/" << c.day;
}

TEST(TimeTextTest, Forms) {
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {
      {0, 5, "12:05 am"},  {0, 0, "12:00 am"},   {1, 0, "  1:00 am"}, {9, 59, "  9:59 am"},
      {11, 45, "11:45 am"}, {12, 0, "12:00 pm"}, {13, 30, "  1:30 pm"}, {15, 7, "  3:07 pm"},
      {22, 10, "10:10 pm"}, {23, 59, "11:59 pm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fs::TimeText(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
}

TEST(FatDateTextTest, YearUsesAllSevenBits) {
  auto word = [](int year, int month, int day) {
    return uint16_t(((year - 1980) << 9) | (month << 5) | day);
  };
  EXPECT_EQ(fs::FatDateText(word(1997, 8, 1)), "    8/1/97");
  EXPECT_EQ(fs::FatDateText(word(1999, 12, 31)), "12/31/99");
  EXPECT_EQ(fs::FatDateText(word(2003, 1, 9)), "    1/9/3");
  EXPECT_EQ(fs::FatDateText(word(2043, 12, 31)), "12/31/43");
  EXPECT_EQ(fs::FatDateText(word(2044, 2, 29)), "  2/29/44");
  EXPECT_EQ(fs::FatDateText(word(2107, 12, 31)), "12/31/107");
  // Hours 11..15 bits, minutes 5..10 bits; the two-second field does not show.
  EXPECT_EQ(fs::FatTimeText(uint16_t((13 << 11) | (30 << 5) | 29)), "  1:30 pm");
}

// A model of pairs over entries; `folder` marks the deciding entry a folder, whose
// attributes are `attributes` when given (0x10 or 0x20 otherwise).
struct PairRow {
  std::string name;
  uint8_t flags;
  bool folder;
  uint16_t attributes = 0;
};

DirModel ModelOf(const std::vector<PairRow>& rows) {
  DirModel d;
  for (const PairRow& s : rows) {
    int32_t e = d.EntryCount++;
    d.entryAt(e).Attributes = s.attributes ? s.attributes : s.folder ? 0x10 : 0x20;
    EntryPair& pr = d.pairAt(d.PairCount++);
    pr.Name = s.name;
    pr.PairFlags = s.flags;
    // The side that does not decide gets an entry of the other kind, so that using the
    // wrong side shows in the order.
    int32_t other = d.EntryCount++;
    d.entryAt(other).Attributes = s.folder ? 0x20 : 0x10;
    if (s.flags & 1) {
      pr.SystemEntry = e;
      pr.BackupEntry = other;
    } else {
      pr.BackupEntry = e;
      pr.SystemEntry = other;
    }
  }
  return d;
}

std::vector<std::string> NamesOf(const DirModel& d) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < d.PairCount; ++i) v.push_back(TrimRight(d.Pairs[size_t(i)].Name));
  return v;
}

TEST(SortPairsTest, FoldersFirstThenCharacterCodes) {
  struct Case {
    std::vector<PairRow> in;
    std::vector<std::string> out;
  } cases[] = {
      {{{"PROGRA~1    ", 3, false}, {"PROGRAMS    ", 3, false}}, {"PROGRAMS", "PROGRA~1"}},
      {{{"_A          ", 3, false}, {"ZZ          ", 3, false}}, {"ZZ", "_A"}},
      {{{"abc         ", 3, false}, {"ABD         ", 3, false}}, {"ABD", "abc"}},
      {{{"AAA.TXT     ", 3, false}, {"ZZZ         ", 3, true}, {"AAB         ", 3, true}},
       {"AAB", "ZZZ", "AAA.TXT"}},
      // A pair of the backup side only sorts by its backup entry; one of the system side
      // only by its system entry.
      {{{"B           ", 2, true}, {"A           ", 3, false}, {"C           ", 1, true}},
       {"B", "C", "A"}},
      {{{"\xC4LTER     ", 3, false}, {"ZEBRA       ", 3, false}}, {"ZEBRA", "\xC4LTER"}},
      // A folder with more attribute bits (0x30: archive too) is a folder; a file with the
      // other bits but not 0x10 is a file.
      {{{"AAA         ", 3, false, 0x27},
        {"ZZZ         ", 3, true, 0x30},
        {"MMM         ", 3, true, 0x12}},
       {"MMM", "ZZZ", "AAA"}},
  };
  for (auto& c : cases) {
    DirModel d = ModelOf(c.in);
    fs::SortPairs(d);
    EXPECT_EQ(NamesOf(d), c.out);
  }
}

TEST(SortPairsTest, PairsMoveWithAllTheirFields) {
  DirModel d = ModelOf({{"B", 1 | 4, false}, {"A", 2 | 8, false}});
  d.Pairs[0].SystemLongName = "bee";
  d.Pairs[1].BackupLongName = "ay";
  int32_t aEntry = d.Pairs[1].BackupEntry;
  fs::SortPairs(d);
  EXPECT_EQ(d.Pairs[0].Name, "A");
  EXPECT_EQ(d.Pairs[0].PairFlags, 2 | 8);
  EXPECT_EQ(d.Pairs[0].BackupLongName, "ay");
  EXPECT_EQ(d.Pairs[0].BackupEntry, aEntry);
  EXPECT_EQ(d.Pairs[1].SystemLongName, "bee");
}

// The order of a selection sort that takes the first least pair and exchanges it into place,
// as the reference for lists with repeated names (a files-backup walk lists many folders).
void ReferenceSort(DirModel& d) {
  auto folder = [&](const EntryPair& pr) {
    int32_t e = (pr.PairFlags & 1) ? pr.SystemEntry : pr.BackupEntry;
    return (d.Entries[size_t(e)].Attributes & 0x10) != 0;
  };
  for (int32_t i = 0; i + 1 < d.PairCount; ++i) {
    int32_t m = i;
    for (int32_t j = i + 1; j < d.PairCount; ++j) {
      bool fm = folder(d.Pairs[size_t(m)]), fj = folder(d.Pairs[size_t(j)]);
      if (fm && !fj) continue;
      if (!fm && fj)
        m = j;
      else if (d.Pairs[size_t(m)].Name > d.Pairs[size_t(j)].Name)
        m = j;
    }
    if (m != i) std::swap(d.Pairs[size_t(i)], d.Pairs[size_t(m)]);
  }
}

TEST(SortPairsTest, RepeatedNamesComeOutAsTheSelectionSortLeavesThem) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<PairRow> rows;
    int n = 2 + int(rng() % 60);
    for (int i = 0; i < n; ++i)
      rows.push_back({std::string(1, char('A' + rng() % 4)), uint8_t(1 + rng() % 3),
                       rng() % 3 == 0});
    DirModel a = ModelOf(rows), b = ModelOf(rows);
    // Tell equal names apart by the entry they carry.
    fs::SortPairs(a);
    ReferenceSort(b);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(a.Pairs[size_t(i)].Name, b.Pairs[size_t(i)].Name) << "round " << round;
      ASSERT_EQ(a.Pairs[size_t(i)].SystemEntry, b.Pairs[size_t(i)].SystemEntry)
          << "round " << round << " position " << i;
    }
  }
}

// Names alike in their first eight bytes (as long names and numbered files are) are ordered
// by the bytes after them, and a name that ends early by its length.
TEST(SortPairsTest, NamesAlikeInTheirFirstEightBytesSortByTheRest) {
  const std::vector<std::string> ends = {"", "A", "B", "AB", "B\xE9", std::string("\0", 1), "~"};
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    std::vector<PairRow> rows;
    int n = 2 + int(rng() % 40);
    for (int i = 0; i < n; ++i) {
      // Heads of eight bytes and fewer: "DOCUMENT", "DOCUMEN", "DOCU" and "DOC".
      std::string head = std::string("DOCUMENT").substr(0, size_t(3 + 4 * (rng() % 2) + rng() % 2));
      rows.push_back({head + ends[rng() % ends.size()], 3, rng() % 4 == 0});
    }
    DirModel a = ModelOf(rows), b = ModelOf(rows);
    fs::SortPairs(a);
    ReferenceSort(b);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(a.Pairs[size_t(i)].Name, b.Pairs[size_t(i)].Name) << "round " << round;
      ASSERT_EQ(a.Pairs[size_t(i)].SystemEntry, b.Pairs[size_t(i)].SystemEntry)
          << "round " << round << " position " << i;
    }
  }
}

TEST(SortPairsTest, SortsAllPairsNotOnlyTheFolder) {
  DirModel d = ModelOf({{"C", 3, false}, {"B", 3, false}, {"A", 3, false}});
  d.FolderFirstPair = 2;
  fs::SortPairs(d);
  EXPECT_EQ(NamesOf(d), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ComparePairsTest, MarksPairsWhoseSidesDiffer) {
  struct Case {
    const char* what;
    std::string sysDate, sysTime;
    double sysSize;
    std::string sysLong;
    std::string bakDate, bakTime;
    double bakSize;
    std::string bakLong;
    uint16_t bakAttributes;
    int32_t bakStart;
    bool differ;
  } cases[] = {
      {"equal", "    1/9/3", "12:05 am", 10, "", "    1/9/3", "12:05 am", 10, "", 0x20, 5, false},
      {"date", "    1/9/3", "12:05 am", 10, "", "  1/19/3", "12:05 am", 10, "", 0x20, 5, true},
      {"time", "    1/9/3", "12:05 am", 10, "", "    1/9/3", "12:06 am", 10, "", 0x20, 5, true},
      {"size", "    1/9/3", "12:05 am", 10, "", "    1/9/3", "12:05 am", 11, "", 0x20, 5, true},
      {"long name", "    1/9/3", "12:05 am", 10, "Alpha", "    1/9/3", "12:05 am", 10, "Beta",
       0x20, 5, true},
      {"attributes and start only", "    1/9/3", "12:05 am", 10, "", "    1/9/3", "12:05 am", 10,
       "", 0x21, 99, false},
  };
  for (const Case& c : cases) {
    DirModel d;
    d.EntryCount = 2;
    DirEntry& s = d.entryAt(0);
    s.DateText = c.sysDate;
    s.TimeText = c.sysTime;
    s.Size = c.sysSize;
    s.Attributes = 0x20;
    s.Start = 5;
    DirEntry& b = d.entryAt(1);
    b.DateText = c.bakDate;
    b.TimeText = c.bakTime;
    b.Size = c.bakSize;
    b.Attributes = c.bakAttributes;
    b.Start = c.bakStart;
    EntryPair& pr = d.pairAt(0);
    d.PairCount = 1;
    pr.PairFlags = 3;
    pr.SystemEntry = 0;
    pr.BackupEntry = 1;
    pr.SystemLongName = c.sysLong;
    pr.BackupLongName = c.bakLong;
    fs::ComparePairs(d);
    EXPECT_EQ((d.Pairs[0].PairFlags & 0x10) != 0, c.differ) << c.what;
  }
}

TEST(ComparePairsTest, OneSidedPairsNeverDiffer) {
  DirModel d;
  d.EntryCount = 2;
  d.entryAt(0).Size = 1;
  d.entryAt(1).Size = 2;
  d.pairAt(0) = EntryPair{"A", "", "", 0, 1, 1};
  d.pairAt(1) = EntryPair{"B", "", "", 0, 1, 2};
  d.PairCount = 2;
  fs::ComparePairs(d);
  EXPECT_EQ(d.Pairs[0].PairFlags, 1);
  EXPECT_EQ(d.Pairs[1].PairFlags, 2);
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = test::MakeFatDisk("dirmodel-load", test::FatRecipe("dirmodel-load"));
    ASSERT_FALSE(path.empty());
    image = test::LoadImage(path);
  }
  test::Image image;
};

TEST_F(LoadTest, RootLoadStepsAndReset) {
  Program p;
  test::UseImages(p, image);
  test::RecordingLoadView hooks;
  p.loadView = &hooks;
  // Leftovers of an earlier walk and a deeper path.
  p.fs.walk.FoldersSeen = 9;
  p.fs.walk.NtfsEntryCount = 9;
  p.fs.OperationModeFlag = true;
  p.view.LongNameShown = true;
  p.fs.dir.levelAt(0).Row = 4;
  p.fs.dir.levelAt(2).Name = "OLD";
  p.fs.dir.PathDepth = 2;
  p.fs.dir.PairCount = 50;
  p.fs.dir.FolderFirstPair = 7;

  fs::LoadSelectedPartition(p);

  EXPECT_EQ(hooks.steps, (std::vector<std::string>{"label C:\\", "close off", "scroll 0",
                                                     "hourglass", "arrow", "close on"}));
  const DirModel& d = p.fs.dir;
  EXPECT_EQ(d.PathText, "C:\\");
  EXPECT_EQ(d.PathDepth, 0);
  EXPECT_EQ(d.Path[0].Name, "C:");
  EXPECT_EQ(d.Path[0].Row, 4);
  EXPECT_EQ(d.FolderFirstPair, 0);
  EXPECT_EQ(p.fs.walk.FoldersSeen, 0);
  EXPECT_EQ(p.fs.walk.NtfsEntryCount, 0);
  EXPECT_FALSE(p.fs.OperationModeFlag);
  EXPECT_FALSE(p.view.LongNameShown);
  EXPECT_EQ(NamesOf(d), (std::vector<std::string>{"DOCS", "TOP.TXT"}));
  EXPECT_EQ(p.io.openHandles(), 0u);
}

TEST_F(LoadTest, FolderLoadsBuildThePathAndRootLoadCutsItBack) {
  Program p;
  test::UseImages(p, image);
  fs::LoadSelectedPartition(p);
  test::RecordingLoadView hooks;
  p.loadView = &hooks;
  test::OpenSystemFolder(p, test::FindPair(p, "DOCS"), 3);
  EXPECT_EQ(p.fs.dir.PathText, "C:\\DOCS\\");
  EXPECT_EQ(NamesOf(p.fs.dir), (std::vector<std::string>{"DEEPER", "FILE.TXT"}));
  test::OpenSystemFolder(p, test::FindPair(p, "DEEPER"), 1);
  EXPECT_EQ(p.fs.dir.PathText, "C:\\DOCS\\DEEPER\\");
  EXPECT_EQ(NamesOf(p.fs.dir), (std::vector<std::string>{"NOTE.TXT"}));
  // A folder load never touches the Close command.
  for (const std::string& s : hooks.steps) EXPECT_EQ(s.rfind("close", 0), std::string::npos);
  EXPECT_EQ(hooks.steps.front(), "hourglass");
  EXPECT_EQ(hooks.steps.back(), "arrow");
  // Entries of a folder carry the folder's first cluster as their parent.
  const DirModel& d = p.fs.dir;
  EXPECT_EQ(d.Entries[size_t(d.Pairs[0].SystemEntry)].ParentStart, d.Path[2].SystemStart);
  EXPECT_EQ(d.Path[2].BackupStart, d.Path[2].SystemStart);

  fs::LoadSelectedPartition(p);
  EXPECT_EQ(p.fs.dir.PathText, "C:\\");
  EXPECT_EQ(p.fs.dir.PathDepth, 0);
  EXPECT_EQ(p.fs.dir.Path[0].Row, 3);
  EXPECT_EQ(NamesOf(p.fs.dir), (std::vector<std::string>{"DOCS", "TOP.TXT"}));
  EXPECT_EQ(p.fs.dir.Entries[size_t(p.fs.dir.Pairs[0].SystemEntry)].ParentStart, 0);
}

TEST_F(LoadTest, LetterFollowsTheSelectedIndex) {
  Program p;
  test::UseImages(p, image);
  p.disk.PartitionCount = 2;
  p.disk.VolumeList.assign(3, Partition{});
  p.disk.VolumeList[1] = test::FatPartitionOf(*image);
  p.State.SelectedPartition = 1;
  fs::LoadSelectedPartition(p);
  EXPECT_EQ(p.fs.dir.PathText, "D:\\");
  EXPECT_EQ(p.fs.dir.Path[0].Name, "D:");
  EXPECT_EQ(p.fs.dir.CurrentPartition, 1);
  EXPECT_EQ(p.fs.dir.PairCount, 2);
}

TEST_F(LoadTest, Fat12LeavesTheDirectoryAsItWas) {
  Program p;
  test::UseImages(p, image);
  fs::LoadSelectedPartition(p);
  ASSERT_EQ(p.fs.dir.PairCount, 2);
  test::RecordingLoadView hooks;
  p.loadView = &hooks;
  p.disk.VolumeList[0].FsType = 1;
  p.view.LongNameShown = true;
  fs::LoadSelectedPartition(p);
  EXPECT_TRUE(hooks.steps.empty());
  EXPECT_EQ(p.fs.dir.PairCount, 2);
  EXPECT_TRUE(p.view.LongNameShown);
}

TEST_F(LoadTest, DriveThatDoesNotOpenGivesAnEmptyDirectory) {
  Program p;
  test::UseImages(p, image);
  fs::LoadSelectedPartition(p);
  ASSERT_EQ(p.fs.dir.PairCount, 2);
  p.useOpener(std::make_unique<test::FactoryOpener>());
  test::RecordingLoadView hooks;
  p.loadView = &hooks;
  fs::LoadSelectedPartition(p);
  EXPECT_EQ(p.fs.dir.PairCount, 0);
  EXPECT_EQ(p.fs.dir.EntryCount, 0);
  EXPECT_EQ(hooks.steps, (std::vector<std::string>{"label C:\\", "close off", "scroll 0",
                                                     "hourglass", "arrow", "close on"}));
  hooks.steps.clear();
  p.fs.dir.PathDepth = 1;
  p.fs.dir.levelAt(1).Name = "DOCS";
  p.fs.dir.PairCount = 5;
  fs::LoadFolder(p);
  EXPECT_EQ(p.fs.dir.PairCount, 0);
  EXPECT_EQ(hooks.steps, (std::vector<std::string>{"hourglass", "label C:\\DOCS\\", "arrow"}));
}

TEST_F(LoadTest, EachLoadOpensTheDriveOnceAndClosesIt) {
  Program p;
  auto opener = std::make_unique<test::FactoryOpener>(test::Mem(image));
  test::FactoryOpener* seen = opener.get();
  test::UseImages(p, image);
  p.useOpener(std::move(opener));
  fs::LoadSelectedPartition(p);
  EXPECT_EQ(seen->opens, 1);
  EXPECT_EQ(p.io.openHandles(), 0u);
  test::OpenSystemFolder(p, test::FindPair(p, "DOCS"));
  EXPECT_EQ(seen->opens, 2);
  EXPECT_EQ(p.io.openHandles(), 0u);
  EXPECT_EQ(p.disk.SystemHandle(), -1);
}

// A FAT long name is kept without the blanks of its 256 characters and shown with them, the
// characters counted as UTF-8 sequences; other volumes' names are shown as kept.
TEST(LongNamePadding, KeptUnpaddedShownPaddedByCharacters) {
  struct Case {
    const char* what;
    std::string gathered;  // as the slots lay it out (blanks behind it or not)
    std::string kept;
    size_t shownBytes;  // of the text shown
  } cases[] = {
      {"a name and its padding", "Long Name A.txt" + std::string(241, ' '), "Long Name A.txt", 256},
      {"a name up to its last character", "Long Name A.txt", "Long Name A.txt", 256},
      {"blanks inside a name stay", "a  b   ", "a  b", 256},
      {"a name of blanks alone keeps one", std::string(256, ' '), " ", 256},
      {"a name of no characters keeps one blank", "", " ", 256},
      {"all 256 characters", std::string(255, 'x') + "y", std::string(255, 'x') + "y", 256},
      // Ten characters in 16 bytes: 246 blanks follow.
      {"UTF-8 counts characters", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt",
       "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", 16 + 246},
      {"a character beyond the plane: one", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 4 + 255},
      // A byte that begins no sequence (a Latin-1 byte read as it lies) is one character.
      {"a byte that begins no sequence", "caf\xE9", "caf\xE9", 256},
      {"a lone continuation byte", "\xA9 x", "\xA9 x", 256},
  };
  DirModel fat;
  fat.LongNamesPadded = true;
  DirModel ntfs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept(fs::UnpaddedLongName(c.gathered));
    EXPECT_EQ(kept, c.kept);
    const std::string shown = fs::ShownLongName(fat, kept);
    EXPECT_EQ(shown.size(), c.shownBytes);
    EXPECT_EQ(shown.substr(0, kept.size()), kept);
    EXPECT_EQ(shown.find_first_not_of(' ', kept.size()), std::string::npos);
    EXPECT_EQ(fs::ShownLongName(ntfs, kept), kept);
  }
  // No long name at all is shown as none, on any volume.
  EXPECT_EQ(fs::ShownLongName(fat, ""), "");
}

// Every date and time text the readers make fits the room an entry keeps for it: each FAT
// date and time word, and an NTFS time of the last year a file time reaches.
TEST(EntryTexts, EveryFormFitsItsRoom) {
  size_t date = 0, time = 0;
  for (uint32_t w = 0; w <= 0xFFFF; ++w) {
    date = std::max(date, fs::FatDateText(uint16_t(w)).size());
    time = std::max(time, fs::FatTimeText(uint16_t(w)).size());
  }
  EXPECT_LE(date, kDateTextChars);
  EXPECT_LE(time, kTimeTextChars);
  std::string d, t;
  fs::FileTimeTexts(0x7FFFFFFFFFFFFFFFull, &d, &t);
  EXPECT_LE(d.size(), kDateTextChars) << d;
  EXPECT_LE(t.size(), kTimeTextChars) << t;
  DirEntry e;
  e.DateText = d;
  e.TimeText = t;
  EXPECT_EQ(e.DateText, d);
  EXPECT_EQ(e.TimeText, t);
}

}  // namespace
}  // namespace vexa
