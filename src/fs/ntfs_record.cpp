#include "fs/ntfs_record.h"

#include <algorithm>

#include "platform/unicode.h"

namespace vexa::fs::ntfs {

using platform::Bytes;

int ApplyFixups(uint8_t* buf, size_t size, int32_t sectors) {
  if (!buf || size < 8 || sectors <= 0) return 0;
  Bytes b(buf, size);
  const size_t arrayOffset = b.u16(multi_sector::kFixupOffset);
  const size_t count = b.u16(multi_sector::kFixupCount);  // sequence number + one entry per stride
  if (count < 2) return 0;
  const size_t structureBytes = size_t(sectors) * 512;
  size_t n = count - 1;
  const size_t stride = FixupStride(structureBytes, n);
  const size_t mended = stride - 2;  // where the two mended bytes of a stride start
  n = std::min({n, structureBytes / stride, size / stride});
  // The array must lie in the first stride's body: entries past its mended bytes would
  // overlap the bytes they mend and make a second application differ from the first.
  if (arrayOffset + 2 > mended) return 0;
  const size_t room = (mended - (arrayOffset + 2)) / 2;
  if (n > room) n = room;
  for (size_t k = 0; k < n; ++k) {
    const size_t from = arrayOffset + 2 + 2 * k;
    buf[stride * k + mended] = buf[from];
    buf[stride * k + mended + 1] = buf[from + 1];
  }
  return int(n);
}

size_t FixupStride(size_t structureBytes, size_t strides) {
  if (strides == 0 || structureBytes % strides != 0) return multi_sector::kStride;
  const size_t stride = structureBytes / strides;
  const bool sectorSize = stride >= multi_sector::kStride &&
                          stride <= multi_sector::kLargestStride && (stride & (stride - 1)) == 0;
  return sectorSize ? stride : multi_sector::kStride;
}

Bytes PrepareRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord) {
  if (!buf || sectorsPerRecord <= 0) return Bytes();
  size = std::min(size, size_t(sectorsPerRecord) * 512);
  Bytes rec(buf, size);
  if (rec.matches(multi_sector::kSignature, "FILE", 4)) ApplyFixups(buf, size, sectorsPerRecord);
  return rec;
}

bool WalkAttributes(Bytes rec, const std::function<void(const Attribute&)>& visit) {
  if (!rec.matches(multi_sector::kSignature, "FILE", 4)) return false;
  size_t off = rec.u16(file_record::kFirstAttribute);
  while (rec.has(off, attribute::kMinBytes)) {
    const uint32_t type = rec.u32(off + attribute::kType);
    if (type == kAttrEnd) break;
    const size_t len = rec.u16(off + attribute::kLength);
    if (len < attribute::kMinBytes || !rec.has(off, len)) break;
    visit(Attribute{off, len, type});
    off += len;
  }
  return true;
}

void ListEntryRecords(Bytes entries, size_t first, size_t end, uint16_t soughtType, int32_t self,
                      std::vector<int32_t>& pending) {
  if (end > entries.size()) end = entries.size();
  size_t e = first;
  while (e < end) {
    const size_t len = entries.u16(e + list_entry::kLength);
    if (len < list_entry::kMinBytes || len > end - e) break;
    if (entries.u16(e + list_entry::kType) == soughtType) {
      // An attribute spread over several records has one entry per piece, and several pieces
      // may share a record: each record is named once.
      const int32_t r = int32_t(entries.u32(e + list_entry::kRecord));
      if (r != self && std::find(pending.begin(), pending.end(), r) == pending.end())
        pending.push_back(r);
    }
    e += len;
  }
}

bool NonResidentListRuns(Bytes rec, const Attribute& a, int32_t sectorsPerCluster,
                         std::vector<SectorRun>& runs, size_t& bytes) {
  runs.clear();
  bytes = 0;
  if (a.length < attribute::kNonResidentHeader || !rec.has(a.offset, a.length)) return false;
  const uint64_t size = rec.u64(a.offset + attribute::kRealSize);
  if (size == 0 || size > kMaxListBytes) return false;
  const size_t runList = rec.u16(a.offset + attribute::kRunListOffset);
  if (runList < attribute::kNonResidentHeader || runList >= a.length) return false;
  // Only the sectors that hold the list are wanted; the rest of its last cluster is slack.
  int64_t need = int64_t((size + 511) / 512);
  bool damaged = false;
  DecodeRunList(rec, a.offset + runList, a.offset + a.length, sectorsPerCluster,
                [&](const SectorRun& r) {
                  if (need == 0 || damaged) return;
                  if (r.Sectors <= 0 || r.FirstSector < 0) {
                    damaged = true;
                    return;
                  }
                  const int64_t take = std::min<int64_t>(r.Sectors, need);
                  runs.push_back(SectorRun{r.FirstSector, take});
                  need -= take;
                });
  if (damaged || need > 0) {
    runs.clear();
    return false;
  }
  bytes = size_t(size);
  return true;
}

void AttributeListRecords(Bytes rec, const Attribute& a, uint16_t soughtType, int32_t self,
                          std::vector<int32_t>& pending, ListReader* lists) {
  if (rec.u8(a.offset + attribute::kNonResident) == 0) {
    const size_t valueOffset = rec.u16(a.offset + attribute::kValueOffset);
    if (valueOffset >= a.length) return;
    ListEntryRecords(rec, a.offset + valueOffset, a.offset + a.length, soughtType, self, pending);
    return;
  }
  if (!lists || !lists->load) return;
  std::vector<SectorRun> runs;
  size_t bytes = 0;
  if (!NonResidentListRuns(rec, a, lists->sectorsPerCluster, runs, bytes)) return;
  if (bytes > lists->bytesLeft) return;
  lists->bytesLeft -= bytes;
  std::vector<uint8_t> loaded;
  if (!lists->load(runs, loaded) || loaded.size() < bytes) return;
  // The list ends at its size, not at its last cluster's end.
  ListEntryRecords(Bytes(loaded.data(), bytes), 0, bytes, soughtType, self, pending);
}

void WalkAttributesOfType(Bytes rec, uint32_t type, int32_t self, std::vector<int32_t>& pending,
                          const std::function<void(const Attribute&)>& visit, ListReader* lists) {
  WalkAttributes(rec, [&](const Attribute& a) {
    if (a.type == kAttrList)
      AttributeListRecords(rec, a, uint16_t(type), self, pending, lists);
    else if (a.type == type)
      visit(a);
  });
}

size_t RunListStart(Bytes rec, const Attribute& a, bool nameOffsetFallback) {
  // Where an unnamed non-resident attribute's run list begins on the volumes the reader knows.
  constexpr size_t kUsualRunList = 64;
  size_t nameOffset = rec.u16(a.offset + attribute::kNameOffset);
  if (nameOffsetFallback && nameOffset == 0) {
    nameOffset = rec.u16(a.offset + attribute::kValueOffset);
    if (nameOffset == 0) nameOffset = kUsualRunList;
  }
  return a.offset + nameOffset + 2 * size_t(rec.u8(a.offset + attribute::kNameLength));
}

void DecodeRunList(Bytes rec, size_t start, size_t end, int32_t sectorsPerCluster,
                   const std::function<void(const SectorRun&)>& emit, unsigned maxFieldBytes) {
  if (end > rec.size()) end = rec.size();
  // Cluster and sector numbers stay far inside 64 bits (and exact in a double): a run list
  // that leads past 2^52 sectors is damage, and ends there.
  constexpr int64_t kLimit = int64_t(1) << 52;
  const int64_t spc = sectorsPerCluster;
  int64_t cluster = 0;
  size_t at = start;
  while (at < end) {
    const uint8_t header = rec.u8(at);
    if (header == 0) break;
    const unsigned lenBytes = RunLengthBytes(header);
    const unsigned offBytes = RunOffsetBytes(header);
    if (lenBytes == 0 || lenBytes > maxFieldBytes || offBytes > maxFieldBytes) break;
    if (1 + lenBytes + offBytes > end - at) break;
    const uint64_t length = rec.uN(at + 1, lenBytes);
    const int64_t offset = rec.sN(at + 1 + lenBytes, offBytes);
    if (offset > kLimit || offset < -kLimit) break;
    cluster += offset;
    if (maxFieldBytes <= kMaxClusterRunFieldBytes) {
      // The narrow form wraps like the 32-bit arithmetic of the cluster runs it feeds.
      SectorRun r;
      r.Sectors = int32_t(uint32_t(length) * uint32_t(sectorsPerCluster));
      r.FirstSector = int32_t(uint32_t(cluster) * uint32_t(sectorsPerCluster));
      emit(r);
    } else {
      if (spc < 0 || cluster > kLimit || cluster < -kLimit || length > uint64_t(kLimit)) break;
      if (spc > 0 && (int64_t(length) > kLimit / spc || std::abs(cluster) > kLimit / spc)) break;
      SectorRun r;
      r.Sectors = int64_t(length) * spc;
      r.FirstSector = cluster * spc;
      emit(r);
    }
    at += 1 + lenBytes + offBytes;
  }
}

std::vector<SectorRun> DecodeRuns(const uint8_t* data, size_t size, int32_t sectorsPerCluster) {
  std::vector<SectorRun> out;
  DecodeRunList(Bytes(data, size), 0, size, sectorsPerCluster,
                [&](const SectorRun& r) { out.push_back(r); });
  return out;
}

uint64_t FirstPieceAllocatedBytes(Bytes rec, uint32_t type) {
  uint64_t bytes = 0;
  WalkAttributes(rec, [&](const Attribute& a) {
    if (a.type != type || rec.u8(a.offset + attribute::kNonResident) == 0) return;
    if (a.length < attribute::kNonResidentHeader) return;
    if (rec.u64(a.offset + attribute::kLowestCluster) != 0) return;
    bytes = std::max(bytes, rec.u64(a.offset + attribute::kAllocatedSize));
  });
  return bytes;
}

void DecodeAttributeRuns(Bytes rec, const RunsSought& sought, int32_t sectorsPerCluster,
                         std::vector<int32_t>& pending,
                         const std::function<void(const SectorRun&)>& emit, ListReader* lists) {
  WalkAttributesOfType(
      rec, sought.type, sought.self, pending,
      [&](const Attribute& a) {
        if (sought.nonResidentOnly && rec.u8(a.offset + attribute::kNonResident) == 0) return;
        DecodeRunList(rec, RunListStart(rec, a, sought.nameOffsetFallback), a.offset + a.length,
                      sectorsPerCluster, emit);
      },
      lists);
}


namespace {

// A resident attribute's value: its offset in the record, or 0 when it does not lie whole
// in the attribute or holds fewer than `need` bytes.
size_t ResidentValue(const Bytes& rec, const Attribute& a, size_t need) {
  if (rec.u8(a.offset + attribute::kNonResident) != 0) return 0;
  const size_t length = rec.u32(a.offset + attribute::kValueLength);
  const size_t off = rec.u16(a.offset + attribute::kValueOffset);
  if (off == 0 || off > a.length || length > a.length - off || length < need) return 0;
  return a.offset + off;
}

// The name of a file-name value, as UTF-8: a Win32 or POSIX name decoded whole, a DOS name
// the low bytes of its 16-bit characters (each the character of its code).
void FileNameText(const Bytes& rec, size_t value, std::string& out) {
  const unsigned n = rec.u8(value + file_name::kNameLength);
  if (!(rec.u8(value + file_name::kNameSpace) & file_name::kShortNameSpace)) {
    out = platform::Utf16Text(rec, value + file_name::kName, n);
    return;
  }
  std::string bytes;
  bytes.reserve(n);
  for (unsigned k = 0; k < n; ++k) {
    const size_t at = value + file_name::kName + 2 * size_t(k);
    if (!rec.has(at, 2)) break;
    bytes.push_back(char(rec.u8(at)));
  }
  out = platform::Latin1Text(bytes);
}

// The raw bytes of an attribute's name (empty for the unnamed one, and for a name that does
// not lie in the attribute).
void AttributeName(const Bytes& rec, const Attribute& a, std::string& out) {
  out.clear();
  const size_t n = 2 * size_t(rec.u8(a.offset + attribute::kNameLength));
  const size_t off = rec.u16(a.offset + attribute::kNameOffset);
  if (n == 0 || off + n > a.length) return;
  out.resize(n);
  for (size_t k = 0; k < n; ++k) out[k] = char(rec.u8(a.offset + off + k));
}

bool HasRuns(uint32_t type) { return type == kAttrData || type == kAttrIndexAllocation; }

}  // namespace

void SummarizeRecord(Bytes rec, RecordSummary& out) {
  out.IsFile = false;
  out.InUse = false;
  out.BaseRecord = 0;
  out.Times.clear();
  out.Names.clear();
  out.Streams.clear();
  out.Runs.clear();
  if (!rec.matches(multi_sector::kSignature, "FILE", 4)) return;
  out.IsFile = true;
  out.InUse = (rec.u16(file_record::kFlags) & file_record::kInUse) != 0;
  out.BaseRecord = rec.u64(file_record::kBaseRecord) & kReferenceRecordMask;
  WalkAttributes(rec, [&](const Attribute& a) {
    if (a.type == kAttrStandardInformation) {
      const size_t v = ResidentValue(rec, a, standard_information::kMinBytes);
      if (!v) return;
      out.Times.push_back(RecordTimes{rec.u64(v + standard_information::kModified),
                                      rec.u64(v + standard_information::kMftChanged),
                                      rec.u64(v + standard_information::kAccessed)});
    } else if (a.type == kAttrFileName) {
      const size_t v = ResidentValue(rec, a, file_name::kName);
      if (!v) return;
      RecordName& n = out.Names.emplace_back();
      FileNameText(rec, v, n.Name);
      n.NameSpace = rec.u8(v + file_name::kNameSpace);
      n.Attributes = uint16_t(rec.u8(v + file_name::kFlags) | rec.u8(v + file_name::kFlagsHigh));
      n.ParentRecord = int32_t(rec.u32(v + file_name::kParent));
    } else if (HasRuns(a.type)) {
      RecordStream& st = out.Streams.emplace_back();
      st.Type = a.type;
      st.NameUnits = rec.u8(a.offset + attribute::kNameLength);
      st.NonResident = rec.u8(a.offset + attribute::kNonResident) != 0;
      st.FirstRun = int32_t(out.Runs.size());
      if (!st.NonResident) {
        st.Size = rec.u32(a.offset + attribute::kValueLength);
        return;
      }
      st.Size = rec.u64(a.offset + attribute::kRealSize);
      AttributeName(rec, a, st.Name);
      // Runs in clusters: a cluster a "sector".
      DecodeRunList(rec, RunListStart(rec, a, true), a.offset + a.length, 1,
                    [&](const SectorRun& r) {
                      out.Runs.push_back(NtfsRun{int32_t(r.Sectors), int32_t(r.FirstSector)});
                    },
                    kMaxClusterRunFieldBytes);
      st.RunCount = int32_t(out.Runs.size()) - st.FirstRun;
    }
  });
}

namespace {

// The widest length or offset field of a bad-cluster run: the stream spans the volume, and
// its runs are read in 64 bits.
constexpr unsigned kMaxBadRunFieldBytes = 8;

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); }

// The runs of one named data attribute: a gap of good clusters, then bad ones, and so on.
void ParseBadRuns(Bytes rec, const Attribute& a, std::vector<BadClusterRun>& runs) {
  const size_t end = std::min(rec.size(), a.offset + a.length);
  size_t at = RunListStart(rec, a, false);
  // The clusters before this piece of the attribute (0 for the piece in the file's own record).
  const uint64_t lowest = rec.u64(a.offset + attribute::kLowestCluster);
  int64_t sum = int64_t(std::min<uint64_t>(lowest, INT64_MAX / 2));
  int64_t index = 0;
  BadClusterRun begun;
  bool open = false;
  while (at < end) {
    const uint8_t header = rec.u8(at);
    if (header == 0) break;
    const unsigned lenBytes = RunLengthBytes(header);
    const unsigned offBytes = RunOffsetBytes(header);
    if (lenBytes == 0 || lenBytes > kMaxBadRunFieldBytes || offBytes > kMaxBadRunFieldBytes) break;
    if (1 + lenBytes + offBytes > end - at) break;
    // Lengths are read, the cluster offsets passed over: the bad-cluster file maps each bad
    // cluster onto itself, so the position in the file is the cluster number.
    const uint64_t length = std::min<uint64_t>(rec.uN(at + 1, lenBytes), INT64_MAX / 4);
    if (index % 2 == 1 && open) {
      begun.Clusters = Clamp32(int64_t(length));
      runs.push_back(begun);
      open = false;
    }
    sum = std::min<int64_t>(sum + int64_t(length), INT64_MAX / 2);
    if (index % 2 == 0) {
      begun = BadClusterRun{Clamp32(sum), 0};
      open = true;
    }
    ++index;
    at += 1 + lenBytes + offBytes;
  }
}

}  // namespace

void ParseBadClusterRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord,
                           BadClusterParse& out, ListReader* lists) {
  // Without the signature nothing is mended and the walk meets no attribute.
  const Bytes rec = PrepareRecord(buf, size, sectorsPerRecord);
  WalkAttributesOfType(
      rec, kAttrData, record::kBadClusters, out.pending,
      [&](const Attribute& a) {
        // The bad clusters are in the named data stream; the unnamed one is empty. A resident
        // stream has no runs.
        if (rec.u8(a.offset + attribute::kNameLength) == 0) return;
        if (rec.u8(a.offset + attribute::kNonResident) == 0) return;
        ParseBadRuns(rec, a, out.runs);
      },
      lists);
}

}  // namespace vexa::fs::ntfs
