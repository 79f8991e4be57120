#include "inspect/inspect_dir.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "fs/dirmodel.h"
#include "inspect/inspect.h"
#include "inspect/iso_time.h"
#include "inspect/json_out.h"
#include "model/program.h"

namespace vexa::inspect {

namespace {

constexpr size_t kReservedEntries = size_t(1) << 16;

// The listing of a folder goes through one buffer, written out in large pieces: a stream
// insertion and a formatted print per field cost more than loading the folder did. Each line
// is given room for its longest form first (every byte of its texts escaped), then written
// without further checks.
class Listing {
 public:
  explicit Listing(std::ostream& out)
      : out_(out), buf_(new char[kPiece + kLineRoom]), size_(kPiece + kLineRoom) {}
  ~Listing() { flush(); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Room for `n` more bytes.
  void room(size_t n) {
    if (used() + n <= size_) return;
    flush();
    if (n > size_) {
      buf_.reset(new char[n]);
      size_ = n;
      at_ = buf_.get();
    }
  }
  void text(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void ch(char c) { *at_++ = c; }
  void quoted(std::string_view s) { at_ = QuoteInto(at_, s); }
  // The text quoted with `blanks` blanks behind it, inside the quotes.
  void quotedPadded(std::string_view s, size_t blanks) {
    at_ = QuoteInto(at_, s) - 1;  // over the closing quote
    std::memset(at_, ' ', blanks);
    at_ += blanks;
    ch('"');
  }
  void whole(long long v) { at_ = std::to_chars(at_, at_ + 24, v).ptr; }
  // "0x" and at least two upper-case hex digits.
  void hex2(unsigned v) {
    static const char* hex = "0123456789ABCDEF";
    text("0x");
    char digits[8];
    int n = 0;
    do {
      digits[n++] = hex[v & 15];
      v >>= 4;
    } while (v);
    if (n < 2) digits[n++] = '0';
    while (n) *at_++ = digits[--n];
  }
  // A whole number as an integer; anything else with all its digits.
  void number(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18)
      return whole(static_cast<long long>(v));
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    text(b);
  }
  // After a line: a full piece goes out.
  void endLine() {
    ch('\n');
    if (used() >= kPiece) flush();
  }
  void flush() {
    out_.write(buf_.get(), std::streamsize(used()));
    at_ = buf_.get();
  }

  // A piece small enough to stay in the cache (the buffer is not cleared first: only what is
  // written is touched).
  static constexpr size_t kPiece = size_t(64) << 10;
  static constexpr size_t kLineRoom = 4096;

 private:
  size_t used() const { return size_t(at_ - buf_.get()); }
  std::ostream& out_;
  std::unique_ptr<char[]> buf_;
  size_t size_;
  char* at_ = buf_.get();
};

// The most a quoted text can take.
size_t QuotedRoom(std::string_view s) { return 2 + 4 * s.size(); }

// The most an entry's fields take: the names, texts and numbers (at most 24 characters each).
size_t EntryRoom(const DirEntry& e) {
  return 96 + QuotedRoom(e.DateText) + QuotedRoom(e.TimeText) + 4 * 24 + 8;
}

void WriteEntryFields(Listing& l, const DirEntry& e) {
  l.text("Attributes=");
  l.hex2(e.Attributes);
  l.text(" DateText=");
  l.quoted(e.DateText);
  l.text(" TimeText=");
  l.quoted(e.TimeText);
  l.text(" Size=");
  l.number(e.Size);
  l.text(" Start=");
  l.whole(e.Start);
  l.text(" ParentStart=");
  l.whole(e.ParentStart);
  l.text(" AccessDate=");
  l.whole(e.AccessDate);
}

// The same fields as WriteEntryFields, as a JSON object for programs: the modification and
// access times also as ISO 8601, the size in bytes, and Start and ParentStart named for what
// they are on the volume (a FAT cluster, an NTFS record).
Json EntryJson(const DirEntry& e, bool ntfs) {
  auto orNull = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["Attributes"] = e.Attributes;
  j["Modified"] = orNull(ModifiedIso(e.ModifiedStamp, ntfs));
  j["DateText"] = Utf8(e.DateText);
  j["TimeText"] = Utf8(e.TimeText);
  j["SizeBytes"] = JsonNumber(e.Size);
  j[ntfs ? "Record" : "FirstCluster"] = static_cast<long long>(e.Start);
  j[ntfs ? "ParentRecord" : "ParentCluster"] = static_cast<long long>(e.ParentStart);
  j["Accessed"] = ntfs ? Json(nullptr) : orNull(FatDateIso(uint16_t(e.AccessDate)));
  return j;
}

const DirEntry* EntryAt(const DirModel& d, int32_t i) {
  if (i < 0 || i >= d.EntryCount || size_t(i) >= d.Entries.size()) return nullptr;
  return &d.Entries[size_t(i)];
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

// The characters of a name, each in upper case as a path's steps are compared (for every
// script the C library's UTF-8 locale knows; ASCII alone where it has none).
std::u32string Folded(std::string_view utf8) {
  static const locale_t upper = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t c = n == 1 ? b : char32_t(b & (0x7F >> n));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (upper)
      c = char32_t(towupper_l(wint_t(c), upper));
    else if (c >= 'a' && c <= 'z')
      c -= 'a' - 'A';
    out += c;
  }
  return out;
}

// A pair as a message names it: its short name, and its long name behind it.
std::string Shown(const DirModel& d, const EntryPair& pr) {
  std::string s = Quote(d.LongNamesPadded ? fs::TrimRight(pr.Name) : pr.Name);
  const std::string_view longName =
      (pr.PairFlags & kPairSystemLong)   ? std::string_view(pr.SystemLongName)
      : (pr.PairFlags & kPairBackupLong) ? std::string_view(pr.BackupLongName)
                                         : std::string_view();
  if (!longName.empty()) s += " (" + Quote(std::string(longName)) + ")";
  return s;
}

// The pair a step of a path names in the folder loaded: the one whose short name or either
// side's long name is the step, as typed, else in any case (as Windows resolves a path).
// Returns -1 and says why when none is, or more than one.
int32_t FindStep(const DirModel& d, const std::string& step, std::ostream& err) {
  const std::u32string folded = Folded(step);
  std::vector<int32_t> exact, anyCase;
  for (int32_t i = 0; i < d.PairCount && size_t(i) < d.Pairs.size(); ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    // A FAT short name is kept blank-padded to 12 characters.
    const std::string shortName = d.LongNamesPadded ? fs::TrimRight(pr.Name) : pr.Name;
    std::vector<std::string_view> names{shortName};
    if (pr.PairFlags & kPairSystemLong) names.push_back(pr.SystemLongName);
    if (pr.PairFlags & kPairBackupLong) names.push_back(pr.BackupLongName);
    if (std::find(names.begin(), names.end(), std::string_view(step)) != names.end())
      exact.push_back(i);
    else if (std::any_of(names.begin(), names.end(),
                         [&](std::string_view n) { return Folded(n) == folded; }))
      anyCase.push_back(i);
  }
  const std::vector<int32_t>& found = exact.empty() ? anyCase : exact;
  if (found.size() == 1) return found[0];
  if (found.empty())
    err << "vexatour-inspect: no folder " << Quote(step) << " in " << d.PathText << "\n";
  else
    err << "vexatour-inspect: " << Quote(step) << " in " << d.PathText << " names both "
        << Shown(d, d.Pairs[size_t(found[0])]) << " and " << Shown(d, d.Pairs[size_t(found[1])])
        << "\n";
  return -1;
}

}  // namespace

bool SplitPath(const std::string& path, char& letter, std::vector<std::string>& steps) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
    return false;
  letter = char(std::toupper(static_cast<unsigned char>(path[0])));
  std::string cur;
  for (size_t i = 2; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (!cur.empty()) steps.push_back(cur);
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  return true;
}

int CmdDir(Program& p, const std::string& path, std::ostream& out, std::ostream& err, bool json) {
  char letter = 0;
  std::vector<std::string> steps;
  SplitPath(path, letter, steps);
  const int index = letter - DriveLetter(0);
  if (index < 0 || index >= p.disk.PartitionCount || size_t(index) >= p.disk.VolumeList.size()) {
    err << "vexatour-inspect: no drive " << letter << ": (" << p.disk.PartitionCount
        << " partition" << (p.disk.PartitionCount == 1 ? "" : "s") << " found)\n";
    return kInputError;
  }
  // Only the first partition has a backup, as at start-up.
  p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
  p.State.SelectedPartition = int16_t(index);
  const Partition& part = p.partition(index);
  const uint16_t fsType = part.FsType;
  if (part.FsType == kFsFat12 || IsUnreadKind(part.Holds)) {
    err << "vexatour-inspect: " << letter << ": is "
        << (part.FsType == kFsFat12 ? "FAT12" : VolumeKindName(part.Holds))
        << ", which is not read\n";
    return kInputError;
  }
  if (!IsReadFat(part.FsType) && part.FsType != kFsNtfs) {
    // The windows show such a partition's panes empty; a listing of nothing would look read.
    err << "vexatour-inspect: " << letter << ": is a partition of type " << part.FsType
        << ", whose folders this program does not read\n";
    return kInputError;
  }
  // Room for a large folder on both sides up front: growing the tables step by step moved
  // every entry at each step, and reserved room costs nothing until a load fills it.
  p.fs.dir.Entries.reserve(kReservedEntries);
  p.fs.dir.Pairs.reserve(kReservedEntries / 2);
  fs::LoadSelectedPartition(p);

  DirModel& d = p.fs.dir;
  for (const std::string& step : steps) {
    const int32_t found = FindStep(d, step, err);
    if (found < 0) return kInputError;
    const EntryPair& pr = d.Pairs[size_t(found)];
    const DirEntry* sys = (pr.PairFlags & kPairSystem) ? EntryAt(d, pr.SystemEntry) : nullptr;
    if (!sys || !(sys->Attributes & kAttrFolder)) {
      err << "vexatour-inspect: " << Shown(d, pr) << " in " << d.PathText
          << (sys ? " is not a folder\n" : " is not on the system side\n");
      return kInputError;
    }
    DescendSystemFolder(p, found);
  }

  const int32_t pairs = std::min<int32_t>(d.PairCount, int32_t(d.Pairs.size()));
  if (json) {
    Json list = Json::array();
    for (int32_t i = 0; i < pairs; ++i) {
      const EntryPair& pr = d.Pairs[size_t(i)];
      const DirEntry* sys = (pr.PairFlags & kPairSystem) ? EntryAt(d, pr.SystemEntry) : nullptr;
      const DirEntry* bak = (pr.PairFlags & kPairBackup) ? EntryAt(d, pr.BackupEntry) : nullptr;
      Json j = Json::object();
      j["PairFlags"] = pr.PairFlags;
      // The names as kept, without the blanks the text pads them with.
      j["Name"] = Utf8(d.LongNamesPadded ? fs::TrimRight(pr.Name) : pr.Name);
      j["SystemLongName"] = Utf8(pr.SystemLongName);
      j["BackupLongName"] = Utf8(pr.BackupLongName);
      if (sys) j["System"] = EntryJson(*sys, fsType == kFsNtfs);
      if (bak) j["Backup"] = EntryJson(*bak, fsType == kFsNtfs);
      list.push_back(std::move(j));
    }
    Json doc = Json::object();
    doc["PathText"] = Utf8(d.PathText);
    doc["FsType"] = fsType;
    doc["Pairs"] = std::move(list);
    out << Dump(doc) << "\n";
    return kDone;
  }
  Listing l(out);
  l.room(16 + QuotedRoom(d.PathText));
  l.text("PathText=");
  l.quoted(d.PathText);
  l.endLine();
  for (int32_t i = 0; i < pairs; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    const DirEntry* sys = (pr.PairFlags & kPairSystem) ? EntryAt(d, pr.SystemEntry) : nullptr;
    const DirEntry* bak = (pr.PairFlags & kPairBackup) ? EntryAt(d, pr.BackupEntry) : nullptr;
    const size_t sysPad = fs::LongNamePadding(d, pr.SystemLongName);
    // Both sides mostly keep one name: it is measured once.
    const size_t bakPad = pr.BackupLongName.shares(pr.SystemLongName)
                              ? sysPad
                              : fs::LongNamePadding(d, pr.BackupLongName);
    l.room(96 + QuotedRoom(pr.Name) + QuotedRoom(pr.SystemLongName) + sysPad +
           QuotedRoom(pr.BackupLongName) + bakPad + (sys ? EntryRoom(*sys) : 0) +
           (bak ? EntryRoom(*bak) : 0));
    l.text("PairFlags=");
    l.hex2(pr.PairFlags);
    l.text(" Name=");
    l.quoted(pr.Name);
    l.text(" SystemLongName=");
    l.quotedPadded(pr.SystemLongName, sysPad);
    l.text(" BackupLongName=");
    l.quotedPadded(pr.BackupLongName, bakPad);
    if (sys) {
      l.text(" System[");
      WriteEntryFields(l, *sys);
      l.ch(']');
    }
    if (bak) {
      l.text(" Backup[");
      WriteEntryFields(l, *bak);
      l.ch(']');
    }
    l.endLine();
  }
  return kDone;
}

}  // namespace vexa::inspect
