#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <type_traits>

#include <unistd.h>

#include "disk/device_check.h"
#include "disk/discovery.h"
#include "disk/partitions.h"
#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "inspect/inspect.h"
#include "inspect/inspect_dir.h"
#include "inspect/json_out.h"
#include "inspect/read_ahead.h"
#include "inspect/terminal_progress.h"
#include "platform/command_line.h"
#include "platform/device.h"
#include "model/program.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/integrity.h"
#include "ops/progress.h"
#include "ops/operation.h"

namespace vexa::inspect {

namespace {

// The drive map, each device it opens read with read-ahead. (What cannot be opened has been
// said before the command runs: disk::CheckDriveMap.)
class ReadAheadOpener : public platform::DeviceOpener {
 public:
  explicit ReadAheadOpener(platform::DriveMap map) : map_(std::move(map)) {}
  std::unique_ptr<platform::Device> open(const std::string& name, std::string* why) override {
    auto dev = map_.open(name, why);
    if (!dev) return dev;
    return std::make_unique<ReadAheadDevice>(std::move(dev));
  }
  bool mapped(const std::string& name) const override { return map_.mapped(name); }

 private:
  platform::DriveMap map_;
};

std::string Num(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
std::string Num(T v) {
  return std::to_string(static_cast<long long>(v));
}

template <class T>
Json JsonOf(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return JsonNumber(double(v));
  else
    return Json(static_cast<long long>(v));
}

// One line of fields, "Name=value" after a blank each; the same fields as a JSON object, in
// the same order, for --json.
class Line {
 public:
  explicit Line(std::string head) : s_(std::move(head)) {}
  // `key`: the JSON document's name for the field where the text's leaves out its unit.
  template <class T>
  Line& f(const char* name, T v, const char* key = nullptr) {
    s_ += ' ';
    s_ += name;
    s_ += '=';
    s_ += Num(v);
    j_[key ? key : name] = JsonOf(v);
    return *this;
  }
  // A field whose value is a word.
  Line& w(const char* name, const std::string& word) {
    s_ += ' ';
    s_ += name;
    s_ += '=';
    s_ += word;
    j_[name] = Utf8(word);
    return *this;
  }
  const std::string& str() const { return s_; }
  // The fields after those of `head`: {head's fields..., fields...}.
  Json json(const Json& head) const {
    Json out = head;
    for (const auto& [k, v] : j_.items()) out[k] = v;
    return out;
  }
  template <class T>
  Json json(const char* head, T value) const {
    return json(Json{{head, value}});
  }

 private:
  std::string s_;
  Json j_ = Json::object();
};

Line DriveLine(int n, const PhysicalDrive& d) {
  Line l("PhysicalDrive" + std::to_string(n));
  l
      .f("DriveKind", d.DriveKind)
      .f("MediaType", d.MediaType)
      .f("Cylinders", d.Cylinders)
      .f("TracksPerCylinder", d.TracksPerCylinder)
      .f("SectorsPerTrack", d.SectorsPerTrack)
      .f("SizeMB", d.SizeMB)
      .f("BackupLink", d.BackupLink)
      .f("SystemIdentity", d.SystemIdentity)
      .f("BackupIdentity", d.BackupIdentity)
      .f("BytesPerSector", d.BytesPerSector);
  return l;
}

Line PartitionFields(std::string head, const Partition& e) {
  Line l(std::move(head));
  l.f("PartitionFlags", e.PartitionFlags)
      .f("FsType", e.FsType)
      .f("Cylinders", e.Cylinders)
      .f("Heads", e.Heads)
      .f("SectorsPerTrack", e.SectorsPerTrack)
      .f("DriveNumber", e.DriveNumber)
      .f("VolumeSerial", e.VolumeSerial)
      .f("SectorCount", e.SectorCount)
      .f("ClusterCount", e.ClusterCount)
      .f("RootDirSectors", e.RootDirSectors)
      .f("ClusterSectors", e.ClusterSectors)
      .f("BadClusters", e.BadClusters)
      .f("UsedClusters", e.UsedClusters)
      .f("UsedAtLastBackup", e.UsedAtLastBackup, "UsedClustersAtLastBackup")
      .f("FatCount", e.FatCount)
      .f("SectorsPerFat", e.SectorsPerFat)
      .f("TableSector", e.TableSector)
      .f("StartSector", e.StartSector)
      .f("Fat1Sector", e.Fat1Sector)
      .f("Fat2Sector", e.Fat2Sector)
      .f("RootDirSector", e.RootDirSector)
      .f("DataSector", e.DataSector)
      .f("RecordSectors", e.RecordSectors)
      .f("IndexBufferSectors", e.IndexBufferSectors)
      .f("MftSector", e.MftSector)
      .f("MftMirrorSector", e.MftMirrorSector)
      .w("Holds", VolumeKindName(e.Holds));
  return l;
}

// Every command, once: the usage, the help and the check of a command's name come from here,
// so that a new command is one line.
struct Command {
  const char* name;
  const char* args;
  const char* what;
};
constexpr Command kCommands[] = {
    {"drives", "", "the physical drives: geometry, size, identities"},
    {"partitions", "", "the partition tables' entries as read, before lettering"},
    {"volumes", "", "the lettered volume list, with the capacity counts"},
    {"dir", "<path>", "the pairs of a directory of both sides (dir 'C:\\WINNT')"},
    {"backup", "[X:]", "the counts of a partition backup of drive X: (C: by default)"},
    {"integrity", "[X:]", "the integrity check of drive X:'s backup side"},
    {"files-backup", "", "the files backup of the first partition: the report and each change"},
};

bool KnownCommand(const std::string& cmd) {
  for (const Command& c : kCommands)
    if (cmd == c.name) return true;
  return false;
}

std::string CommandList() {
  std::string list;
  for (const Command& c : kCommands) {
    if (!list.empty()) list += ", ";
    list += c.name;
    if (*c.args) list += std::string(" ") + c.args;
  }
  return list;
}

void PrintUsage(std::ostream& err) {
  // One line: the commands, and where the rest is said.
  std::string line;
  for (const Command& c : kCommands) {
    line += line.empty() ? "" : " | ";
    line += c.name;
    if (*c.args) line += std::string(" ") + c.args;
  }
  err << "usage: vexatour-inspect [options] " << line
      << "   (reads MBR and GPT disks; FAT16, FAT32 and NTFS volumes; --help for more)\n";
}

// `text` in lines of at most 80 characters behind a margin of `indent` characters: `head` in
// the first line's, blanks in the others'.
std::string Wrapped(const std::string& head, const std::string& text, size_t indent) {
  std::string out, margin = head + std::string(indent - head.size(), ' '), line;
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    if (!line.empty() && indent + line.size() + 1 + w.size() > 80) {
      out += margin + line + "\n";
      margin.assign(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  return out + margin + line + "\n";
}

void PrintHelp(std::ostream& out) {
  out << "usage: vexatour-inspect [options] <command> [argument]\n"
         "       vexatour-inspect -h | --help | -V | --version\n\n"
         "Reads the disks the tour reads, read only, and prints what it finds as plain text,\n"
         "one line per record, or as one JSON document with --json. Disks: MBR (cylinder or\n"
         "1 MiB aligned), GPT and none (a volume over the whole disk), of 512- or 4096-byte\n"
         "sectors; volumes: FAT16, FAT32 and NTFS (exFAT and encrypted ones are named, not\n"
         "read).\n\ncommands:\n";
  for (const Command& c : kCommands) {
    std::string head = std::string(c.name) + (*c.args ? std::string(" ") + c.args : "");
    out << "  " << head << std::string(head.size() < 18 ? 18 - head.size() : 1, ' ') << c.what
        << "\n";
  }
  out << "\nA path's folders are named by their short (8.3) or long names, in any case.\n";
  out << "\noptions (each wins over its setting):\n"
      << platform::CommonOptionsHelp()
      << "      --json               one JSON document on standard output instead of the text\n"
         "  -h, --help               this text\n"
         "  -V, --version            the version\n";
  out << "\nsettings (environment):\n"
         "  VEXATOUR_DRIVES         colon-separated files or block devices for drives 0, 1, ...\n"
         "                          (without it: the machine's whole-disk block devices)\n"
         "  VEXATOUR_VOLUMES        C=path,D=path: files or devices for drive letters\n"
         "  VEXATOUR_BACKUP_DRIVES  images read as the backup side of drives 0, 1, ...\n"
         "  VEXATOUR_NT_MAJOR       the system's major version (4 by default; 5 for the other\n"
         "                          layout, whose progress map has 34 rows instead of 31)\n"
         "  VEXATOUR_PLATFORM_ID    the platform id (2 by default; any other is refused, as\n"
         "                          the tour refuses it)\n"
         "  TZ                      the time zone of NTFS file times\n\n"
         "On a terminal, backup, integrity and files-backup show their progress on standard\n"
         "error.\n\nexit status:\n";
  for (const StatusText& s : kStatuses)
    out << Wrapped("  " + std::to_string(int(s.status)), s.what, 5);
}

// The volume-list index of a drive letter argument ("D:", "d" or "D"), or -1.
int LetterIndex(const std::string& a) {
  char c = a.empty() ? 0 : a[0];
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (c < 'C' || c > 'Z' || (a.size() != 1 && (a.size() != 2 || a[1] != ':'))) return -1;
  return c - char(DriveLetter(0));
}

// What is wrong with a command's arguments, as the line to print; empty when nothing is. Said
// before any disk is read.
std::string ArgumentProblem(const std::vector<std::string>& words) {
  const std::string& cmd = words[0];
  if (cmd == "dir") {
    if (words.size() != 2)
      return "usage: vexatour-inspect dir <path>   (for example dir 'C:\\WINNT\\SYSTEM32')";
    char letter = 0;
    std::vector<std::string> steps;
    if (!SplitPath(words[1], letter, steps))
      return "vexatour-inspect: " + Quote(words[1]) +
             " does not start with a drive letter and a colon";
    return "";
  }
  if (cmd == "backup" || cmd == "integrity") {
    if (words.size() > 2) return "usage: vexatour-inspect " + cmd + " [X:]";
    if (words.size() == 2 && LetterIndex(words[1]) < 0)
      return "vexatour-inspect: " + Quote(words[1]) + " is not a drive letter (C: to Z:)";
    return "";
  }
  if (words.size() > 1)
    return "vexatour-inspect: " + cmd + " takes no arguments" +
           (cmd == "files-backup" ? " (it works on C:)" : "");
  return "";
}

// The partition the operations' commands work on: C: unless the argument names another.
// Says why and returns -1 when there is none.
int OperationPartition(Program& p, const std::vector<std::string>& args, std::ostream& err) {
  const int index = args.size() == 2 ? LetterIndex(args[1]) : 0;
  if (index >= p.disk.PartitionCount || size_t(index) >= p.disk.VolumeList.size()) {
    err << "vexatour-inspect: no drive " << char(DriveLetter(index)) << ": ("
        << p.disk.PartitionCount << " partition" << (p.disk.PartitionCount == 1 ? "" : "s")
        << " found)\n";
    return -1;
  }
  // As at start-up: the first partition has a backup, and the check runs Daily.
  p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  p.State.IntegrityFrequency = 4;
  return index;
}

// What the command line asked for, besides the command.
struct Invocation {
  platform::CommonOptions common;
  bool json = false;
  bool help = false;
  bool version = false;
  // Where the progress of a long command goes: a terminal's descriptor, or -1 for none.
  int progressFd = -1;
  std::vector<std::string> words;  // the command and its argument
};

void PrintJson(std::ostream& out, const Json& doc) {
  out << Dump(doc) << "\n";
}

int CmdBackup(Program& p, const Invocation& inv, std::ostream& out, std::ostream& err) {
  const int index = OperationPartition(p, inv.words, err);
  if (index < 0) return kInputError;
  ops::BackupCounts c;
  {
    std::optional<TerminalProgress> progress;
    if (inv.progressFd >= 0)
      progress.emplace(p, inv.progressFd, ProgressKind::Backup, index);
    c = ops::CountBackup(p, index);
  }
  const Partition& part = p.partition(index);
  if (IsUnreadKind(part.Holds))
    err << "vexatour-inspect: " << char(DriveLetter(index)) << ": cannot be read ("
        << UnsupportedFormatText(part) << "): nothing was backed up\n";
  const Line l = Line("FsType=" + std::to_string(c.FsType))
                     .f("UnitCount", c.UnitCount)
                     .f("BlockSize", c.BlockSize)
                     .f("BlockCount", c.BlockCount)
                     .f("Steps", c.Steps)
                     .f("UsedClusters", c.UsedClusters)
                     .f("BadClusterRuns", c.BadClusterRuns)
                     .f("VerifyUnits", c.VerifyUnits)
                     .f("VerifyBlockSize", c.VerifyBlockSize)
                     .f("VerifyBlockCount", c.VerifyBlockCount);
  if (inv.json) {
    Json doc = l.json("FsType", c.FsType);
    PrintJson(out, doc);
  } else {
    out << l.str() << "\n";
  }
  return kDone;
}

int CmdIntegrity(Program& p, const Invocation& inv, std::ostream& out, std::ostream& err) {
  const int index = OperationPartition(p, inv.words, err);
  if (index < 0) return kInputError;
  {
    std::optional<TerminalProgress> progress;
    if (inv.progressFd >= 0)
      progress.emplace(p, inv.progressFd, ProgressKind::Integrity, index);
    ops::CheckBackupIntegrity(p, index);
  }
  const Line l = Line("").f("Failures", p.ops.IntegrityFailures)
                     .f("Reads", p.ops.CheckReads)
                     .f("BytesRead", p.ops.CheckBytes)
                     .f("Seconds", p.State.IntegrityCheckSeconds);
  if (inv.json) {
    PrintJson(out, l.json("Result", Utf8(p.ops.IntegrityResult)));
  } else {
    out << "Result=" << Quote(p.ops.IntegrityResult) << l.str() << "\n";
  }
  return kDone;
}

const char* KindText(ChangeKind k) {
  switch (k) {
    case ChangeKind::Content: return "content";
    case ChangeKind::Access: return "access";
    case ChangeKind::Deletion: return "deletion";
    case ChangeKind::Record: return "record";
  }
  return "?";
}

// The files backup of C:, as the tour's Files Backup button runs it, without windows.
int CmdFilesBackup(Program& p, const Invocation& inv, std::ostream& out, std::ostream& err) {
  if (OperationPartition(p, {inv.words[0]}, err) < 0) return kInputError;
  p.Backups.resize(p.disk.VolumeList.size());
  {
    std::optional<TerminalProgress> progress;
    if (inv.progressFd >= 0)
      progress.emplace(p, inv.progressFd, ProgressKind::FilesBackup, 0);
    ops::FilesBackup(p, ops::Form::Manual);
  }
  const FilesBackupState& f = p.ops.files;
  const Line counts = Line("FolderCount=" + std::to_string(p.fs.walk.FolderCount))
                          .f("FileCount", p.fs.walk.FileCount)
                          .f("ChangeCount", f.ChangeCount)
                          .f("BytesChanged", f.BytesChanged);
  // A change's fields after its name and kind.
  auto changeFields = [](const ChangeEntry& c) {
    Line fields("");
    fields.f("Size", c.Size, "SizeBytes");
    if (c.Kind == ChangeKind::Record) fields.f("Record", c.Start).f("Flags", c.ChangeFlags);
    return fields;
  };
  if (inv.json) {
    Json doc =
        counts.json(Json{{"Report", Utf8(f.Report)}, {"FolderCount", p.fs.walk.FolderCount}});
    // A FAT entry's short name without the blanks that pad it to 12 characters.
    const bool padded = IsReadFat(p.partition(0).FsType);
    Json changes = Json::array();
    for (const ChangeEntry& c : f.ChangeList) {
      const std::string name = padded ? fs::TrimRight(c.Name) : c.Name;
      changes.push_back(
          changeFields(c).json(Json{{"Name", Utf8(name)}, {"Kind", KindText(c.Kind)}}));
    }
    doc["Changes"] = std::move(changes);
    PrintJson(out, doc);
    return kDone;
  }
  out << "Report=" << Quote(f.Report) << "\n";
  out << counts.str() << "\n";
  for (const ChangeEntry& c : f.ChangeList)
    out << "Change Name=" << Quote(c.Name) << " Kind=" << KindText(c.Kind) << changeFields(c).str()
        << "\n";
  return kDone;
}

}  // namespace

namespace {

constexpr int kOptionJson = platform::kOptionFirstOwn;

// The options out of `args` (anywhere among the words, as getopt_long permutes them); false
// with the line that says what is wrong.
bool ParseCommandLine(const std::vector<std::string>& args, Invocation& inv, std::string* why) {
  std::vector<std::string> words{"vexatour-inspect"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<option> longs = platform::CommonLongOptions();
  longs.push_back({"json", no_argument, nullptr, kOptionJson});
  longs.push_back({"help", no_argument, nullptr, 'h'});
  longs.push_back({"version", no_argument, nullptr, 'V'});
  longs.push_back({nullptr, 0, nullptr, 0});
  const std::string shorts = std::string(":") + platform::kCommonShortOptions + "hV";
  // A fresh scan each time: the inspector may run more than once in a process.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int code = getopt_long(int(argv.size() - 1), argv.data(), shorts.c_str(), longs.data(),
                                 nullptr);
    if (code == -1) break;
    switch (code) {
      case kOptionJson: inv.json = true; continue;
      case 'h': inv.help = true; continue;
      case 'V': inv.version = true; continue;
      case '?':
      case ':':
        *why = platform::OptionError(code, optopt, argv[size_t(optind - 1)]);
        return false;
      default: break;
    }
    if (platform::TakeCommonOption(code, optarg, inv.common, why) != platform::Taken::Yes)
      return false;
  }
  for (size_t i = size_t(optind); i + 1 < argv.size(); ++i) inv.words.push_back(argv[i]);
  return true;
}

// The drives, partitions and volumes: their lines, or one JSON document of them.
int CmdTables(Program& p, const Invocation& inv, const disk::MapCheck& inputs, std::ostream& out) {
  const std::string& cmd = inv.words[0];
  Json list = Json::array();
  if (cmd == "drives") {
    disk::DiscoverDrives(p);
    for (int n = 0; n < p.disk.DriveCount; ++n) {
      const Line l = DriveLine(n, p.disk.PhysicalDrives[size_t(n)]);
      if (inv.json)
        list.push_back(l.json(Json{{"PhysicalDrive", n}, {"Path", inputs.paths[size_t(n)].path}}));
      else
        out << l.str() << "\n";
    }
    if (inv.json) PrintJson(out, Json{{"Drives", std::move(list)}});
    return kDone;
  }
  if (cmd == "partitions") {
    // The tables alone, as read before any volume is matched to them.
    disk::DiscoverDrives(p);
    disk::ReadPartitionTables(p);
    // After the fields every line has: which table gave the entry, and its start as that table
    // gives it (from the boot record's sector, or the device sector of a GUID entry). The
    // partitions that get no letter follow those that do.
    auto print = [&](const char* head, int n, const Partition& e) {
      Line l = PartitionFields(head + (" " + std::to_string(n)), e);
      l.f("LetterTaken", e.LetterTaken)
          .w("Table", e.TableKind == kTableGpt    ? "GPT"
                      : e.TableKind == kTableNone ? "none"
                                                  : "MBR")
          .f("TableStart", e.TableStart, "TableStartSector");
      if (inv.json)
        list.push_back(l.json(head, n));
      else
        out << l.str() << "\n";
    };
    for (int n = 0; n < p.disk.PartitionCount; ++n)
      print("raw", n, p.disk.RawPartitions[size_t(n)]);
    for (size_t n = 0; n < p.disk.UnletteredPartitions.size(); ++n)
      print("unlettered", int(n), p.disk.UnletteredPartitions[n]);
    if (inv.json) PrintJson(out, Json{{"Partitions", std::move(list)}});
    return kDone;
  }
  for (int i = 0; i < p.disk.PartitionCount && size_t(i) < p.disk.VolumeList.size(); ++i) {
    // Past Z there is no letter to show: the index stands in for it.
    std::string letter =
        i < kLetteredVolumes ? std::string(1, char(DriveLetter(i))) : "#" + std::to_string(i);
    const Line l = PartitionFields(letter + ":", p.disk.VolumeList[size_t(i)]);
    if (inv.json)
      list.push_back(l.json("Volume", letter + ":"));
    else
      out << l.str() << "\n";
  }
  if (inv.json) PrintJson(out, Json{{"Volumes", std::move(list)}});
  return kDone;
}

// Says what is wrong with each file or device the drive map names, before anything is read
// from them; false when something is.
bool InputsReadable(const disk::MapCheck& inputs, std::ostream& err) {
  if (!inputs.noDrive.empty())
    err << "vexatour-inspect: no drive to read: " << inputs.noDrive << "\n";
  for (const disk::DeviceCheck& c : inputs.paths)
    if (!c.problem.empty()) err << "vexatour-inspect: " << disk::ProblemLine(c) << "\n";
  return !inputs.anyProblem();
}

// Every command but drives reads partition tables, and every one but partitions the lettered
// partitions: a map whose drives hold none is said, drive by drive, rather than printed as an
// empty disk. (The volumes are read for these only.)
bool HoldsWhatTheCommandReads(Program& p, const std::string& cmd, const disk::MapCheck& inputs,
                              std::ostream& err) {
  if (cmd == "drives") return true;
  const auto drives = inputs.paths.begin();
  const auto drivesEnd = drives + std::ptrdiff_t(inputs.drives);
  const bool anyTable =
      std::any_of(drives, drivesEnd, [](const disk::DeviceCheck& c) { return c.partitioned; });
  if (anyTable && cmd == "partitions") return true;
  if (anyTable) {
    fs::LoadSystemDisks(p);
    if (p.disk.PartitionCount > 0) return true;
  }
  for (auto c = drives; c != drivesEnd; ++c)
    err << "vexatour-inspect: " << c->path << " (" << c->role << "): "
        << (c->partitioned ? "its partition table holds no partition this program letters"
                     : "holds no partition table")
        << "\n";
  return false;
}

int RunOn(Program& p, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err, int progressFd) {
  Invocation inv;
  inv.progressFd = progressFd;
  std::string why;
  if (!ParseCommandLine(args, inv, &why)) {
    err << "vexatour-inspect: " << why << "\n";
    PrintUsage(err);
    return kUsage;
  }
  if (inv.help) {
    PrintHelp(out);
    return kDone;
  }
  if (inv.version) {
    out << "vexatour-inspect " << VEXATOUR_VERSION << "\n";
    return kDone;
  }
  if (inv.words.empty()) {
    PrintUsage(err);
    return kUsage;
  }
  const std::vector<std::string>& words = inv.words;
  const std::string& cmd = words[0];
  if (!KnownCommand(cmd)) {
    err << "vexatour-inspect: unknown command " << Quote(cmd) << " (" << CommandList() << ")\n";
    return kUsage;
  }
  if (const std::string problem = ArgumentProblem(words); !problem.empty()) {
    err << problem << "\n";
    return kUsage;
  }

  // The system the windows would believe they run on: the map's rows follow its major
  // version, and any platform but NT is refused as the tour refuses it.
  p.MajorVersion = inv.common.ntMajor >= 0 ? inv.common.ntMajor
                                           : platform::IntSetting("VEXATOUR_NT_MAJOR", 4);
  p.PlatformId = platform::IntSetting("VEXATOUR_PLATFORM_ID", 2);
  if (p.PlatformId != 2) {
    err << "vexatour-inspect: This program Is designed specifically for Windows NT.\n";
    return kInputError;
  }
  const VersionRows rows = RowsForVersion(p.MajorVersion);
  p.view.PaneRows = rows.paneRows;
  p.view.MapRows = rows.mapRows;
  p.view.MapCapacity = int32_t(rows.mapRows) * ops::kMapColumns;

  platform::SetDriveOverrides(inv.common.drives);
  platform::DriveMap map = platform::DriveMap::fromEnvironment();
  const disk::MapCheck inputs = disk::CheckDriveMap(map);
  if (!InputsReadable(inputs, err)) return kInputError;
  p.useOpener(std::make_unique<ReadAheadOpener>(std::move(map)));
  if (!HoldsWhatTheCommandReads(p, cmd, inputs, err)) return kInputError;

  if (cmd == "dir") return CmdDir(p, words[1], out, err, inv.json);
  if (cmd == "backup") return CmdBackup(p, inv, out, err);
  if (cmd == "integrity") return CmdIntegrity(p, inv, out, err);
  if (cmd == "files-backup") return CmdFilesBackup(p, inv, out, err);
  return CmdTables(p, inv, inputs, out);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Program p;
  return RunOn(p, args, out, err, -1);
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The process ends with the command: its model of a large folder (tens of thousands of
  // strings and map nodes) is left to the system to take back, which is quicker than taking
  // it apart. Held by a static, it still counts as reachable.
  static Program* const program = new Program;
  // Progress goes to standard error only where a person watches it.
  const int status =
      RunOn(*program, args, std::cout, std::cerr, isatty(STDERR_FILENO) ? STDERR_FILENO : -1);
  // Output that did not all reach its file (a full disk, say) is a failure, not a result. A
  // write that failed while the command ran left its reason in errno; else the last flush
  // gives it.
  int error = errno;
  if (std::cout) {
    errno = 0;
    std::cout.flush();
    error = errno;
  }
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "vexatour-inspect: cannot write the output"
              << (error ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return kInputError;
  }
  return status;
}

}  // namespace vexa::inspect
