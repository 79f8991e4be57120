#include "inspect/inspect_dir.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "inspect/inspect.h"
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

// The same fields as WriteEntryFields, as a JSON object.
Json EntryJson(const DirEntry& e) {
  Json j = Json::object();
  j["Attributes"] = e.Attributes;
  j["DateText"] = Utf8(e.DateText);
  j["TimeText"] = Utf8(e.TimeText);
  j["Size"] = JsonNumber(e.Size);
  j["Start"] = static_cast<long long>(e.Start);
  j["ParentStart"] = static_cast<long long>(e.ParentStart);
  j["AccessDate"] = static_cast<long long>(e.AccessDate);
  return j;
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
           std::ostream& err, bool json) {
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
  const Partition& part = p.partition(index);
  if (part.FsType == kFsFat12 || IsUnreadKind(part.Holds)) {
    err << "vexatour-inspect: " << letter << ": is "
        << (part.FsType == kFsFat12 ? "FAT12" : VolumeKindName(part.Holds))
        << ", which is not read\n";
    return 1;
  }
  // Room for a large folder on both sides up front: growing the tables step by step moved
  // every entry at each step, and reserved room costs nothing until a load fills it.
  p.fs.dir.Entries.reserve(kReservedEntries);
  p.fs.dir.Pairs.reserve(kReservedEntries / 2);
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

  const int32_t pairs = std::min<int32_t>(d.PairCount, int32_t(d.Pairs.size()));
  if (json) {
    Json list = Json::array();
    for (int32_t i = 0; i < pairs; ++i) {
      const EntryPair& pr = d.Pairs[size_t(i)];
      const DirEntry* sys = (pr.PairFlags & kPairSystem) ? EntryAt(d, pr.SystemEntry) : nullptr;
      const DirEntry* bak = (pr.PairFlags & kPairBackup) ? EntryAt(d, pr.BackupEntry) : nullptr;
      Json j = Json::object();
      j["PairFlags"] = pr.PairFlags;
      j["Name"] = Utf8(pr.Name);
      // Padded as the text output prints them.
      j["SystemLongName"] = Utf8(fs::ShownLongName(d, pr.SystemLongName));
      j["BackupLongName"] = Utf8(fs::ShownLongName(d, pr.BackupLongName));
      if (sys) j["System"] = EntryJson(*sys);
      if (bak) j["Backup"] = EntryJson(*bak);
      list.push_back(std::move(j));
    }
    Json doc = Json::object();
    doc["PathText"] = Utf8(d.PathText);
    doc["Pairs"] = std::move(list);
    out << Dump(doc) << "\n";
    return 0;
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
  return 0;
}

}  // namespace vexa::inspect
