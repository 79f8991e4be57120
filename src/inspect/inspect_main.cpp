#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <type_traits>

#include <unistd.h>

#include "disk/discovery.h"
#include "disk/partitions.h"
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

// Wraps the drive map and remembers the opens that failed on a mapped path, so that the user
// learns which file could not be read and why. What it opens is read with read-ahead.
class RecordingOpener : public platform::DeviceOpener {
 public:
  explicit RecordingOpener(platform::DriveMap map) : map_(std::move(map)) {}
  std::unique_ptr<platform::Device> open(const std::string& name, std::string* why) override {
    std::string reason;
    auto dev = map_.open(name, &reason);
    if (!dev && !map_.pathFor(name).empty() && seen_.insert(name).second)
      failures_.push_back({name, reason});
    if (!dev && why) *why = reason;
    if (!dev) return dev;
    return std::make_unique<ReadAheadDevice>(std::move(dev));
  }
  bool mapped(const std::string& name) const override { return map_.mapped(name); }
  struct Failure {
    std::string name, why;
  };
  const std::vector<Failure>& failures() const { return failures_; }

 private:
  platform::DriveMap map_;
  std::set<std::string> seen_;
  std::vector<Failure> failures_;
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
  template <class T>
  Line& f(const char* name, T v) {
    s_ += ' ';
    s_ += name;
    s_ += '=';
    s_ += Num(v);
    j_[name] = JsonOf(v);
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
  // The fields after `head`'s: {"head": value, fields...}.
  const Json& json() const { return j_; }
  template <class T>
  Json json(const char* head, T value) const {
    Json out = Json::object();
    out[head] = value;
    for (const auto& [k, v] : j_.items()) out[k] = v;
    return out;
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
      .f("UsedAtLastBackup", e.UsedAtLastBackup)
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

void ReportFailures(const RecordingOpener& rec, std::ostream& err) {
  for (const auto& f : rec.failures()) {
    // The device layer has already said why drive 0, or a backup image, cannot be read.
    if (platform::physicalDriveNumber(f.name) == 0) continue;
    if (platform::backupDriveNumber(f.name) >= 0) continue;
    err << "vexatour-inspect: cannot open " << f.name << " (" << f.why << ")";
    if (platform::physicalDriveNumber(f.name) > 0) err << "; later drives are not looked for";
    err << "\n";
  }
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

void PrintHelp(std::ostream& out) {
  out << "usage: vexatour-inspect [options] <command> [argument]\n"
         "       vexatour-inspect --help | --version\n\n"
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
  out << "\noptions (each wins over its setting):\n"
      << platform::CommonOptionsHelp()
      << "      --json               one JSON document on standard output instead of the text\n"
         "  -h, --help               this text\n"
         "      --version            the version\n";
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
         "error.\n\n"
         "Exit status: 0 done, 1 a folder or drive that cannot be read or a refused platform,\n"
         "2 a wrong command line or no such drive.\n";
}

// The partition the operations' commands work on: C: unless the argument names another.
// Prints why and returns -1 when there is none.
int OperationPartition(Program& p, const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() > 2) {
    err << "usage: vexatour-inspect " << args[0] << " [X:]\n";
    return -1;
  }
  int index = 0;
  if (args.size() == 2) {
    const std::string& a = args[1];
    char c = a.empty() ? 0 : a[0];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c < 'C' || c > 'Z' || (a.size() != 1 && (a.size() != 2 || a[1] != ':'))) {
      err << "vexatour-inspect: " << Quote(a) << " is not a drive letter (C: to Z:)\n";
      return -1;
    }
    index = c - char(DriveLetter(0));
  }
  fs::LoadSystemDisks(p);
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
  const std::vector<std::string>& args = inv.words;
  const int index = OperationPartition(p, args, err);
  if (index < 0) return 2;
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
  return 0;
}

int CmdIntegrity(Program& p, const Invocation& inv, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = inv.words;
  const int index = OperationPartition(p, args, err);
  if (index < 0) return 2;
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
  return 0;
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
  const std::vector<std::string>& args = inv.words;
  if (args.size() > 1) {
    err << "vexatour-inspect: files-backup takes no arguments (it works on C:)\n";
    return 2;
  }
  const std::vector<std::string> onC{args[0]};
  if (OperationPartition(p, onC, err) < 0) return 2;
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
  if (inv.json) {
    Json doc = Json::object();
    doc["Report"] = Utf8(f.Report);
    doc["FolderCount"] = p.fs.walk.FolderCount;
    const Json countFields = counts.json();
    for (const auto& [k, v] : countFields.items()) doc[k] = v;
    Json changes = Json::array();
    for (const ChangeEntry& c : f.ChangeList) {
      Line fields("");
      fields.f("Size", c.Size);
      if (c.Kind == ChangeKind::Record) fields.f("Record", c.Start).f("Flags", c.ChangeFlags);
      Json change = Json::object();
      change["Name"] = Utf8(c.Name);
      change["Kind"] = KindText(c.Kind);
      const Json sizeFields = fields.json();
      for (const auto& [k, v] : sizeFields.items()) change[k] = v;
      changes.push_back(std::move(change));
    }
    doc["Changes"] = std::move(changes);
    PrintJson(out, doc);
    return 0;
  }
  out << "Report=" << Quote(f.Report) << "\n";
  out << counts.str() << "\n";
  for (const ChangeEntry& c : f.ChangeList) {
    out << "Change Name=" << Quote(c.Name) << " Kind=" << KindText(c.Kind)
        << Line("").f("Size", c.Size).str();
    if (c.Kind == ChangeKind::Record)
      out << Line("").f("Record", c.Start).f("Flags", c.ChangeFlags).str();
    out << "\n";
  }
  return 0;
}

}  // namespace

namespace {

// The start of the first group of bytes from `c` that holds a byte to escape (below 32, '"'
// or '\\'), or of the last bytes that make no whole group: sixteen bytes at a time where
// the processor has SSE2, else eight.
const char* plainRunEnd(const char* c, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i below = _mm_set1_epi8(31);
  while (end - c >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    // min(v, 31) == v just where v is at most 31 (unsigned).
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, quote),
                                                   _mm_cmpeq_epi8(v, backslash)));
    if (_mm_movemask_epi8(hits)) break;
    c += 16;
  }
#endif
  // A byte below 32 has none of its top three bits; x ^ b has a zero byte where x holds b.
  constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  auto hasZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
  while (end - c >= 8) {
    uint64_t w;
    std::memcpy(&w, c, 8);
    if (hasZero(w & 0xE0E0E0E0E0E0E0E0u) | hasZero(w ^ (ones * '"')) |
        hasZero(w ^ (ones * '\\')))
      break;
    c += 8;
  }
  return c;
}

}  // namespace

char* QuoteInto(char* at, std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  *at++ = '"';
  // Texts are mostly plain (long names carry their padding of blanks): each run of bytes that
  // needs no escape is found a group of bytes at a time and copied at once.
  const char* from = text.data();
  const char* const end = from + text.size();
  for (const char* c = from; c < end; ++c) {
    c = plainRunEnd(c, end);
    if (c == end) break;
    const unsigned char b = static_cast<unsigned char>(*c);
    if (b >= 32 && b != '"' && b != '\\') continue;
    std::memcpy(at, from, size_t(c - from));
    at += c - from;
    *at++ = '\\';
    if (b < 32) {
      *at++ = 'x';
      *at++ = hex[b >> 4];
      *at++ = hex[b & 15];
    } else {
      *at++ = char(b);
    }
    from = c + 1;
  }
  std::memcpy(at, from, size_t(end - from));
  at += end - from;
  *at++ = '"';
  return at;
}

std::string Quote(const std::string& text) {
  std::string q(2 + 4 * text.size(), '\0');
  q.resize(size_t(QuoteInto(q.data(), text) - q.data()));
  return q;
}

namespace {

constexpr int kOptionJson = platform::kOptionFirstOwn;
constexpr int kOptionVersion = platform::kOptionFirstOwn + 1;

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
  longs.push_back({"version", no_argument, nullptr, kOptionVersion});
  longs.push_back({nullptr, 0, nullptr, 0});
  const std::string shorts = std::string(":") + platform::kCommonShortOptions + "h";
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
      case kOptionVersion: inv.version = true; continue;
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
int CmdTables(Program& p, const Invocation& inv, std::ostream& out) {
  const std::string& cmd = inv.words[0];
  Json list = Json::array();
  if (cmd == "drives") {
    disk::DiscoverDrives(p);
    for (int n = 0; n < p.disk.DriveCount; ++n) {
      const Line l = DriveLine(n, p.disk.PhysicalDrives[size_t(n)]);
      if (inv.json)
        list.push_back(l.json("PhysicalDrive", n));
      else
        out << l.str() << "\n";
    }
    if (inv.json) PrintJson(out, Json{{"Drives", std::move(list)}});
    return 0;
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
          .f("TableStart", e.TableStart);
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
    return 0;
  }
  fs::LoadSystemDisks(p);
  int shown = p.disk.PartitionCount > 0 ? p.disk.PartitionCount : 1;
  for (int i = 0; i < shown && size_t(i) < p.disk.VolumeList.size(); ++i) {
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
  return 0;
}

int RunOn(Program& p, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err, int progressFd) {
  Invocation inv;
  inv.progressFd = progressFd;
  std::string why;
  if (!ParseCommandLine(args, inv, &why)) {
    err << "vexatour-inspect: " << why << "\n";
    PrintUsage(err);
    return 2;
  }
  if (inv.help) {
    PrintHelp(out);
    return 0;
  }
  if (inv.version) {
    out << "vexatour-inspect " << VEXATOUR_VERSION << "\n";
    return 0;
  }
  if (inv.words.empty()) {
    PrintUsage(err);
    return 2;
  }
  const std::vector<std::string>& words = inv.words;
  const std::string& cmd = words[0];
  if (!KnownCommand(cmd)) {
    err << "vexatour-inspect: unknown command " << Quote(cmd) << " (" << CommandList() << ")\n";
    return 2;
  }

  // The system the windows would believe they run on: the map's rows follow its major
  // version, and any platform but NT is refused as the tour refuses it.
  p.MajorVersion = inv.common.ntMajor >= 0 ? inv.common.ntMajor
                                           : platform::IntSetting("VEXATOUR_NT_MAJOR", 4);
  p.PlatformId = platform::IntSetting("VEXATOUR_PLATFORM_ID", 2);
  if (p.PlatformId != 2) {
    err << "vexatour-inspect: This program Is designed specifically for Windows NT.\n";
    return 1;
  }
  const VersionRows rows = RowsForVersion(p.MajorVersion);
  p.view.PaneRows = rows.paneRows;
  p.view.MapRows = rows.mapRows;
  p.view.MapCapacity = int32_t(rows.mapRows) * ops::kMapColumns;

  platform::SetDriveOverrides(inv.common.drives);
  auto recorder = std::make_unique<RecordingOpener>(platform::DriveMap::fromEnvironment());
  RecordingOpener* rec = recorder.get();
  p.useOpener(std::move(recorder));

  if (cmd == "dir" || cmd == "backup" || cmd == "integrity" || cmd == "files-backup") {
    int rc = cmd == "dir"               ? CmdDir(p, words, out, err, inv.json)
             : cmd == "backup"          ? CmdBackup(p, inv, out, err)
             : cmd == "files-backup"    ? CmdFilesBackup(p, inv, out, err)
                                        : CmdIntegrity(p, inv, out, err);
    ReportFailures(*rec, err);
    return rc;
  }
  if (words.size() > 1) {
    err << "vexatour-inspect: " << cmd << " takes no arguments\n";
    return 2;
  }
  const int rc = CmdTables(p, inv, out);
  ReportFailures(*rec, err);
  return rc;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Program p;
  return RunOn(p, args, out, err, -1);
}

int Main(int argc, char** argv) {
  platform::SetProgramName("vexatour-inspect");
  std::vector<std::string> args(argv + 1, argv + argc);
  // The process ends with the command: its model of a large folder (tens of thousands of
  // strings and map nodes) is left to the system to take back, which is quicker than taking
  // it apart. Held by a static, it still counts as reachable.
  static Program* const program = new Program;
  // Progress goes to standard error only where a person watches it.
  return RunOn(*program, args, std::cout, std::cerr, isatty(STDERR_FILENO) ? STDERR_FILENO : -1);
}

}  // namespace vexa::inspect
