#include "inspect/inspect_dir.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "inspect/inspect.h"
#include "model/program.h"

namespace vexa::inspect {

namespace {

std::string Hex2(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

std::string Whole(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18)
    return std::to_string(static_cast<long long>(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string EntryFields(const DirEntry& e) {
  return "Attributes=" + Hex2(e.Attributes) + " DateText=" + Quote(e.DateText) +
         " TimeText=" + Quote(e.TimeText) + " Size=" + Whole(e.Size) +
         " Start=" + std::to_string(e.Start) + " ParentStart=" + std::to_string(e.ParentStart) +
         " AccessDate=" + std::to_string(e.AccessDate);
}

const DirEntry* EntryAt(const DirModel& d, int32_t i) {
  if (i < 0 || i >= d.EntryCount || size_t(i) >= d.Entries.size()) return nullptr;
  return &d.Entries[size_t(i)];
}

// "C:\A\B" or "C:/A/B" into the letter and the folder names; false when it names no drive.
bool SplitPath(const std::string& path, char& letter, std::vector<std::string>& parts) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
    return false;
  letter = char(std::toupper(static_cast<unsigned char>(path[0])));
  std::string cur;
  for (size_t i = 2; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  return true;
}

// Opens the folder of pair `index` as a double-click on its row in the system pane: the pane
// scrolled just far enough to show the row, the level remembering row and scroll value.
void DescendSystemFolder(Program& p, int32_t index) {
  const int32_t rows = p.view.PaneRows > 0 ? p.view.PaneRows : 1;
  const int32_t top = index < rows ? 0 : index - rows + 1;
  if (!fs::PushFolderLevel(p, Side::System, index, int16_t(index - top), top)) return;
  p.view.PaneRow = 0;
  fs::LoadFolder(p);
}

}  // namespace

int CmdDir(Program& p, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
  if (args.size() != 2) {
    err << "usage: vexatour-inspect dir <path>   (for example dir 'C:\\WINNT\\SYSTEM32')\n";
    return 2;
  }
  char letter = 0;
  std::vector<std::string> parts;
  if (!SplitPath(args[1], letter, parts)) {
    err << "vexatour-inspect: " << Quote(args[1]) << " does not start with a drive letter and a colon\n";
    return 2;
  }

  // The volume list as start-up builds it, unless the caller has built it already.
  if (p.disk.PartitionCount == 0) fs::LoadSystemDisks(p);
  int index = letter - DriveLetter(0);
  if (index < 0 || index >= p.disk.PartitionCount || size_t(index) >= p.disk.VolumeList.size()) {
    err << "vexatour-inspect: no drive " << letter << ": (" << p.disk.PartitionCount
        << " partition" << (p.disk.PartitionCount == 1 ? "" : "s") << " found)\n";
    return 1;
  }
  // Only the first partition has a backup, as at start-up.
  p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  p.State.SelectedPartition = int16_t(index);
  if (p.partition(index).FsType == kFsFat12) {
    err << "vexatour-inspect: " << letter << ": is FAT12, which is not read\n";
    return 1;
  }
  fs::LoadSelectedPartition(p);

  DirModel& d = p.fs.dir;
  for (const std::string& name : parts) {
    int32_t found = -1;
    for (int32_t i = 0; i < d.PairCount && found < 0; ++i)
      if (fs::TrimRight(d.Pairs[size_t(i)].Name) == name) found = i;
    if (found < 0) {
      err << "vexatour-inspect: no folder " << Quote(name) << " in " << d.PathText << "\n";
      return 1;
    }
    const EntryPair& pr = d.Pairs[size_t(found)];
    const DirEntry* sys = (pr.PairFlags & kPairSystem) ? EntryAt(d, pr.SystemEntry) : nullptr;
    if (!sys || !(sys->Attributes & kAttrFolder)) {
      err << "vexatour-inspect: " << Quote(name) << " in " << d.PathText
          << (sys ? " is not a folder\n" : " is not on the system side\n");
      return 1;
    }
    DescendSystemFolder(p, found);
  }

  out << "PathText=" << Quote(d.PathText) << "\n";
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    out << "PairFlags=" << Hex2(pr.PairFlags) << " Name=" << Quote(pr.Name)
        << " SystemLongName=" << Quote(pr.SystemLongName)
        << " BackupLongName=" << Quote(pr.BackupLongName);
    if (pr.PairFlags & kPairSystem)
      if (const DirEntry* e = EntryAt(d, pr.SystemEntry)) out << " System[" << EntryFields(*e) << "]";
    if (pr.PairFlags & kPairBackup)
      if (const DirEntry* e = EntryAt(d, pr.BackupEntry)) out << " Backup[" << EntryFields(*e) << "]";
    out << "\n";
  }
  return 0;
}

}  // namespace vexa::inspect
