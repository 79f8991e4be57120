/*
 * Supplies the tour's texts and window measures as plain values and leaves showing them to the
 * caller. ShowTourPage takes a page's design from one table, turns its layout into twips with
 * geometryOf, then prints the page's lines at their pixel places. Pages 0 to 10 are picked out of
 * a fixed table; the closing page is built on each call, because its rows move down with the
 * number of drives. Nothing is changed between calls, so their order does not matter.
 */
#include "tour/pages.h"

#include <algorithm>
#include <array>

namespace vexa::tour {

namespace {

// The text points to a literal, which lets the whole table be constexpr; pageLines copies it into
// the std::string of a PageLine. The place is in pixels within the text area, unlike the twips of
// geometryOf.
struct FixedLine {
  int page, x, y;
  const char* text;
};

// Rows are printed in the order they stand here, so keep each page's rows from top to bottom. The
// lines are broken by hand, normally 16 pixels apart; a larger step such as 24 or 32 opens a new
// paragraph, and an x of 44 instead of 4 indents a first line. Two rows may share a y, as the last
// two of page 0 do at 248. A longer text must still fit the width of its page's layout.
constexpr FixedLine kLines[] = {
  // page 0
  {0, 4, 0, "Welcome to a tour of The VexaCopy Backup and Restore Strategy"},
  {0, 4, 24, "VexaCopy makes a binary image of the system disk, including the file"},
  {0, 4, 40, "system and user data, on a backup disk. This approach affords the ability"},
  {0, 4, 56, "to quickly substitute the backup disk in place of the system disk should"},
  {0, 4, 72, "the system disk fail."},
  {0, 4, 96, "In the event of a disk crash, you can be assured that your system can be"},
  {0, 4, 112, "restored to state of the last backup within minutes."},
  {0, 4, 136, "To assist you in maintaining a frequent backup schedule, we have"},
  {0, 4, 152, "incorporated state-of-the-art techniques to reduce the backup time to a"},
  {0, 4, 168, "minimum. The typical backup time for 1000 megabtes of user data is less"},
  {0, 4, 184, "than one minute."},
  {0, 4, 208, "This program simulates a backup disk to demonstrate the power of the"},
  {0, 4, 224, "VexaCopy Backup and Restore Strategy."},
  {0, 4, 248, "To begin the tour click on the 'Next' button."},
  // The help key, named where the tour begins: F1 tells the tour's keys.
  {0, 272, 248, "Press F1 for the keys."},
  // page 1
  {1, 44, 0, "When you initially install your backup"},
  {1, 4, 16, "disk it must be 'Verified' to determine the location"},
  {1, 4, 32, "of any bad sectors. When the verification process"},
  {1, 4, 48, "is finished, an VexaCopy of your system disk will"},
  {1, 4, 64, "be transferred to the backup disk. At the"},
  {1, 4, 80, "completion of the backup, an Integrity Check is"},
  {1, 4, 96, "performed to ensure the quality of the backup."},
  {1, 4, 128, "To continue the tour click on the 'Backup'"},
  {1, 4, 144, "button."},
  // page 2
  {2, 44, 0, "Your system disk is now backed up. Note"},
  {2, 4, 16, "that the partition selection window displays the"},
  {2, 4, 32, "time and date of your last backup."},
  {2, 4, 64, "If your system disk crashed right now, you would"},
  {2, 4, 80, "be minutes away from a complete recovery."},
  {2, 4, 112, "Click on the 'Next' button to discover how easy"},
  {2, 4, 128, "it is."},
  // page 3
  {3, 44, 0, "If your system disk crashed you would"},
  {3, 4, 16, "simply replace the failed disk with the backup"},
  {3, 4, 32, "disk, place the Recovery Diskette in drive A and"},
  {3, 4, 48, "reboot the computer. Your backup disk will be"},
  {3, 4, 64, "converted to a system disk. Remove the floppy"},
  {3, 4, 80, "and reboot and you are back on-line. It's that"},
  {3, 4, 96, "easy."},
  {3, 4, 120, "If you wish to restore a partition, Select the"},
  {3, 4, 136, "partition in the Select Menu and click on the"},
  {3, 4, 152, "Restore button. The entire partition will be"},
  {3, 4, 168, "restored and the computer will restart."},
  {3, 4, 200, "To continue the tour click on the 'Restore'"},
  {3, 4, 216, "button."},
  // page 4
  {4, 44, 0, "The more frequently you backup the less"},
  {4, 4, 16, "information will be lost in the event of a system"},
  {4, 4, 32, "disk crash. We have endeavored to make frequent"},
  {4, 4, 48, "backup as fast and simple as possible."},
  {4, 4, 72, "You can manually backup at any time by clicking"},
  {4, 4, 88, "on the Files Backup button or automatically by"},
  {4, 4, 104, "setting a schedule in the Automatic Menu."},
  {4, 4, 136, "To continue the tour click on the 'Files Backup'"},
  {4, 4, 152, "button."},
  // page 5
  {5, 44, 0, "There were no files transferred, however"},
  {5, 4, 16, "you saw how long it took to compare the two"},
  {5, 4, 32, "disks. There's no reason not to backup whenever"},
  {5, 4, 48, "you have the opportunity."},
  {5, 44, 72, "The Automatic Menu allows you to select"},
  {5, 4, 88, "the partitions to be backed up and the time that"},
  {5, 4, 104, "you want to perform the backup."},
  {5, 4, 136, "Click on 'Automatic' in the main menu, then"},
  {5, 4, 152, "'Select' from the pull-down menu to view the"},
  {5, 4, 168, "Scheduler."},
  // page 6
  {6, 44, 0, " If you have set a backup schedule,"},
  {6, 4, 16, "whenever you load VexaCopy you will be notified"},
  {6, 4, 32, "if a backup is pending."},
  {6, 4, 56, "If VexaCopy is minimized, the backup time or a"},
  {6, 4, 72, "backup pending notification will appear on the"},
  {6, 4, 88, "taskbar. If you are busy in another program when"},
  {6, 4, 104, "a backup is scheduled to occur, VexaCopy will"},
  {6, 4, 120, "wait until you are finished before backing up."},
  {6, 4, 144, "If scheduled, An Integrity Check is preformed"},
  {6, 4, 160, "after each Backup."},
  {6, 4, 192, "To start the automatic backup demonstration"},
  {6, 4, 208, "click on the 'Next' button."},
  // page 7
  {7, 44, 0, "The left directory pane displays the directory of the selected System partition. The right directory"},
  {7, 4, 16, "pane displays its corresponding backup directory. Double clicking on a folder symbol will display the"},
  {7, 4, 32, "subdirectory in the same manner. Files missing from either side are denoted by a blank space, while"},
  {7, 4, 48, "files that are not the same have an unequal symbol displayed. If necessary, use the scroll bar to scroll"},
  {7, 4, 64, "down to the first three files in your root directory for a demonstration."},
  // page 8
  {8, 44, 0, "Restoring data with VexaCopy is also very easy. Just locate the folder or file"},
  {8, 4, 16, "and click on the Restore files button. A red not equal sign indicates that the files"},
  {8, 4, 32, "differ between the system and backup disks. Sufficient information is given about "},
  {8, 4, 48, "each file to help you decide which is more up to date. If a file is selected, just that"},
  {8, 4, 64, "file is restored. If a folder is selected, the contents of the folder is restored."},
  // page 9
  {9, 44, 0, "To ensure the integrity of your backup data,"},
  {9, 4, 16, "VexaCopy performs a periodic Integrity Check of"},
  {9, 4, 32, "the backup disk's surface, according to your"},
  {9, 4, 48, "specified frequency. A bad sector can develop on"},
  {9, 4, 64, "a disk's surface at any time. Within the Windows"},
  {9, 4, 80, "operating systems, there are various disk utilities"},
  {9, 4, 96, "available to test the surface of your system disk."},
  {9, 4, 112, "Since the operating system is not aware of your"},
  {9, 4, 128, "backup disk, a similar function must be provided"},
  {9, 4, 144, "for the backup disk. VexaCopy's Integrity Check is"},
  {9, 4, 160, "automatic; you cannot disable it."},
  {9, 4, 192, "To view the Integrity scheduler click on 'Integrity'"},
  {9, 4, 208, "in the main menu."},
  // page 10
  {10, 44, 0, "VexaCopy is designed to be fast and easy to use so you will do"},
  {10, 4, 16, "backups frequently. But, the primary difference between this backup"},
  {10, 4, 32, "strategy and all of the others currently available is that VexaCopy provides"},
  {10, 4, 48, "you the highest probability of restoring data, or an entire system disk, when"},
  {10, 4, 64, "the need arises."},
  {10, 4, 88, "To accomplish this design goal, a great deal of emphasis was placed on"},
  {10, 4, 104, "constant checking of the backup disk media. The integrity check feature of"},
  {10, 4, 120, "this program, for example, periodically checks the backup disk surface for"},
  {10, 4, 136, "newly developed bad sectors. When locating such a bad sector, the"},
  {10, 4, 152, "program will alert you of this fact and tell you perform a 'Verify' and 'Backup'"},
  {10, 4, 168, "to repair the problem. This feature provides the highest guarantee that your"},
  {10, 4, 184, "data will be there when you need it the most. And, you don't have to be a"},
  {10, 4, 200, "computer wizard to do it. No other backup method does these things."},
  {10, 4, 224, "If your data files and customizations in your applications programs are"},
  {10, 4, 240, "important to you, there is no better way to protect this valuble information"},
  {10, 4, 256, "than with VexaCopy. Purchase your copy today because you never know"},
  {10, 4, 272, "what may happen tomorrow!!"},
};

// Indexed by page number. A thirteenth entry would not compile, but a missing last one would, as a
// Large page with Next shown. Next is hidden on pages 1, 3, 4, 5 and 9, where a control of the
// main window moves the tour on, and on page 11, the last. Pages 7 and 8 leave the button as they
// find it. Page 11, reached by Next from page 10, keeps the caption "Summary".
constexpr std::array<PageDesign, kPageCount> kPages = {{
    {nullptr, Layout::Large, NextButton::Shown},
    {"Initial Verify and Backup", Layout::Side, NextButton::Hidden},
    {nullptr, Layout::Side, NextButton::Shown},
    {"Restoring Disks and Partitions", Layout::Side, NextButton::Hidden},
    {"Maintaining a frequent Backup schedule", Layout::Side, NextButton::Hidden},
    {"Automatically backing up partitions", Layout::Side, NextButton::Hidden},
    {"Automatically backing up partitions", Layout::Side, NextButton::Shown},
    {"Understanding the Directory Panes", Layout::TopWide, NextButton::Unchanged},
    {"Restoring Files and Folders", Layout::TopNarrow, NextButton::Unchanged},
    {"Integrity Check", Layout::Side, NextButton::Hidden},
    {"Summary", Layout::Summary, NextButton::Shown},
    {nullptr, Layout::Large, NextButton::Hidden},
}};

// Plainly fictional: the reserved ".example" domain and 555-01xx numbers.
constexpr MakerDetails kMaker = {
    "VexaCopy Systems, Inc.",
    "4100 Example Boulevard, Suite 210",
    "Sampleton, CA 90000",
    "(555) 010-2400",
    "(555) 010-2401",
    "tour@vexacopy.example",
    "www.vexacopy.example",
};

}  // namespace

// The buttons' tops are the text height plus 105 twips in each layout, as 4035 + 105 = 4140 for
// Large, so a change of text height must be carried into nextTop and exitTop. Summary is Large
// made 345 twips taller, which gives room to page 10's rows, down to y 272 where page 0 ends at
// 248.
LayoutGeometry geometryOf(Layout l, int majorVersion) {
  switch (l) {
    case Layout::Large: return {1170, 1342, 6915, 4875, 6675, 4035, 4140, 5760, 4140};
    case Layout::Summary: return {1170, 1342, 6915, 5220, 6675, 4380, 4485, 5760, 4485};
    case Layout::Side:
      // Only this layout depends on the version: the window stands 180 twips lower for a value
      // other than 4.
      return {majorVersion == 4 ? 2115 : 2295, 4755, 4755, 4635, 4515, 3795, 3900, 3600, 3900};
    case Layout::TopWide: return {240, 90, 9420, 2115, 9185, 1260, 1365, 8280, 1365};
    case Layout::TopNarrow: return {240, 90, 7620, 2115, 7380, 1260, 1365, 6480, 1365};
  }
  // Reached only with a value outside the enumeration, and gives all zeros. With no default in the
  // switch, a compiler that checks switches over enumerations can report a layout added without a
  // case.
  return {};
}

// A page outside the table gets the nearest one: -1 gives page 0 and 12 gives page 11. The
// reference is to a constant table, so it stays valid.
const PageDesign& pageDesign(int page) { return kPages[size_t(std::clamp(page, 0, kPageCount - 1))]; }

const MakerDetails& maker() { return kMaker; }

// Goes through the whole table on each call and copies the rows of one page. The number is not
// clamped as in pageDesign: a page without rows, such as 11 or 12, gives an empty vector.
std::vector<PageLine> pageLines(int page) {
  std::vector<PageLine> out;
  for (const FixedLine& l : kLines)
    if (l.page == page) out.push_back({l.x, l.y, l.text});
  return out;
}

std::vector<PageLine> closingPageLines(int majorVersion, const std::vector<int>& driveSizesMB) {
  // With no drives n is 0 and the list ends after item 1. With four, the last row of the page
  // comes to y 248, level with the last row of page 0, which has the same layout; a fifth would
  // push it to 264.
  const int n = std::min<int>(4, int(driveSizesMB.size()));
  std::vector<PageLine> out;
  out.push_back({4, 0, "To configure your system to use VexaCopy you require the following:"});
  out.push_back({4, 24, majorVersion == 4 ? "1. VexaCopy for Windows 95" : "1. VexaCopy for Windows 3.1"});
  // The program itself is item 1, so drive i gets the number i + 2. Sizes of 1000 and 2000 give
  // item 2 at y 40 and item 3 at y 56, in the order the caller passed them.
  for (int i = 0; i < n; ++i)
    out.push_back({4, 40 + 16 * i,
                   std::to_string(i + 2) + ". A Backup disk disk equal to or larger than " +
                       std::to_string(driveSizesMB[size_t(i)]) + " megaBytes"});
  // Each listed drive moves the rows below down by 16 pixels. With two drives d is 32: the last
  // drive is at y 56 and the thanks at 80, the same gap of 24 as with none, when item 1 is at 24
  // and the thanks at 48.
  const int d = 16 * n;
  out.push_back({4, 48 + d, "We thank you for taking the time to view this demonstration, If you have"});
  // One side must be a std::string, since a literal and a const char* cannot be added.
  out.push_back({4, 64 + d, std::string("any further questions please see our website at ") + kMaker.website});
  out.push_back({4, 80 + d, "or contact us at:"});
  out.push_back({4, 104 + d, kMaker.company});
  out.push_back({4, 120 + d, kMaker.street});
  out.push_back({4, 136 + d, kMaker.town});
  // A label and its value are two entries with the same y, at x 4 and 80, which lines the values
  // up in a column. A further contact row needs both entries.
  out.push_back({4, 152 + d, "Telephone"});
  out.push_back({80, 152 + d, kMaker.telephone});
  out.push_back({4, 168 + d, "Fax"});
  out.push_back({80, 168 + d, kMaker.fax});
  out.push_back({4, 184 + d, "Email"});
  out.push_back({80, 184 + d, kMaker.email});
  return out;
}

}  // namespace vexa::tour
