#include "shell/system_menu.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <string_view>

#include "forms/frmDrives.h"
#include "forms/frmFilesLog.h"
#include "fs/dirmodel.h"
#include "model/program.h"
#include "platform/dates.h"
#include "shell/windows.h"
#include "views/text.h"

namespace vexa::shell {

namespace {

std::string Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : fs::TrimRight(s.substr(first));
}

QStringList Texts(std::initializer_list<std::string> texts) {
  QStringList out;
  for (const std::string& t : texts) out.push_back(views::ProgramText(t));
  return out;
}

// The file system a partition's type names, beside its number.
std::string TypeText(uint16_t fsType) {
  std::string name;
  if (fsType == kFsFat12) name = "FAT12";
  else if (IsFat16(fsType)) name = "FAT16";
  else if (IsFat32(fsType)) name = "FAT32";
  else if (fsType == kFsNtfs) name = "NTFS";
  else if (fsType == kFsGpt) name = "other";
  return std::to_string(fsType) + (name.empty() ? "" : " " + name);
}

std::string DriveName(int number) { return "PhysicalDrive" + std::to_string(number); }

// The change's kind as the log names it.
const char* ChangeText(const ChangeEntry& c) {
  switch (c.Kind) {
    case ChangeKind::Content: return "Changed";
    case ChangeKind::Access: return "Accessed";
    case ChangeKind::Deletion: return "Deleted";
    // The record's contents (its last write or its runs), or only its other details.
    case ChangeKind::Record: return (c.ChangeFlags & 2) ? "Changed" : "Entry changed";
  }
  return "";
}

// The line above the list: when the last files backup ran and what it found, or that there
// was none yet.
std::string FilesLogHeading(const Program& p) {
  const FilesBackupState& f = p.ops.files;
  if (f.LastRun == 0) return "No files backup has been made yet.";
  const size_t n = f.ChangeList.size();
  return "Changes found by the files backup of " +
         platform::FormatDate(f.LastRun, "dddd - mmmm d, yyyy", p.dateNames) + " at " +
         platform::FormatDate(f.LastRun, "h:mm am/pm", p.dateNames) + ": " +
         (n == 0 ? std::string("none") : std::to_string(n));
}

void FillFilesLog(Windows& w, forms::frmFilesLog& f) {
  f.Label1->setCaption(views::ProgramText(FilesLogHeading(w.p)));
  f.List1->clearRows();
  // In the order found: the name with its folder, the kind of change, the size (none for a
  // folder), the date and the time.
  for (const ChangeEntry& c : w.p.ops.files.ChangeList) {
    const bool folder = (c.Attributes & kAttrFolder) != 0;
    QStringList texts{views::DiskText(c.Folder + fs::TrimRight(c.Name))};
    texts += Texts({ChangeText(c), folder ? std::string() : views::SizeText(c.Size).toStdString(),
                    Trimmed(c.DateText), Trimmed(c.TimeText)});
    f.List1->addRow(texts);
  }
  if (f.List1->topLevelItemCount() > 0) f.List1->setCurrentItem(f.List1->topLevelItem(0));
}

void FillDrives(Windows& w, forms::frmDrives& f) {
  const DiskState& d = w.p.disk;
  f.List1->clearRows();
  for (int n = 0; n < d.DriveCount && size_t(n) < d.PhysicalDrives.size(); ++n) {
    const PhysicalDrive& drive = d.PhysicalDrives[size_t(n)];
    f.List1->addRow(Texts({DriveName(n), drive.MediaType == 11 ? "Removable" : "Fixed",
                           std::to_string(drive.Cylinders), std::to_string(drive.TracksPerCylinder),
                           std::to_string(drive.SectorsPerTrack), std::to_string(drive.SizeMB)}));
  }
  f.List2->clearRows();
  for (int n = 0; n < d.PartitionCount && size_t(n) < d.RawPartitions.size(); ++n) {
    const Partition& e = d.RawPartitions[size_t(n)];
    f.List2->addRow(Texts({std::to_string(n), DriveName(int(e.DriveNumber) - 1),
                           e.TableKind == kTableGpt ? "GPT" : "MBR", TypeText(e.FsType),
                           std::to_string(e.StartSector), std::to_string(e.SectorCount)}));
  }
  for (kit::ListView* list : {f.List1, f.List2})
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
}

// Its Close button closes it.
void ConnectClose(kit::Form& f, kit::Button* close) {
  QObject::connect(close, &kit::Button::Click, &f, [&f] { f.Unload(); });
}

}  // namespace

void ConnectFilesLog(forms::frmFilesLog& f) { ConnectClose(f, f.Command1); }
void ConnectDrives(forms::frmDrives& f) { ConnectClose(f, f.Command1); }

void ShowFilesLog(Windows& w) {
  forms::frmFilesLog& f = w.filesLog.get();
  FillFilesLog(w, f);
  f.Show();
}

void ShowSystemDrives(Windows& w) {
  forms::frmDrives& f = w.drives.get();
  FillDrives(w, f);
  f.Show();
}

}  // namespace vexa::shell
