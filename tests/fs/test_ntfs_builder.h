// Small NTFS structures built byte by byte: file records with their update sequence array,
// attributes, index entries, index buffers, and a disk image file to place them in. The
// tests use them for the cases a formatted volume cannot be made to show on demand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/device.h"
#include "model/program.h"

namespace vexa::test::ntfsb {

using Buf = std::vector<uint8_t>;

inline void put16(Buf& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void put32(Buf& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
inline void put64(Buf& b, size_t at, uint64_t v) {
  put32(b, at, uint32_t(v));
  put32(b, at + 4, uint32_t(v >> 32));
}
inline size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

// UTF-16 code units of an ASCII text (tests that need other units pass them directly).
inline std::vector<uint16_t> u16(const std::string& s) {
  return std::vector<uint16_t>(s.begin(), s.end());
}

// The file time of a Unix time.
inline uint64_t fileTime(int64_t unixSeconds) {
  return uint64_t(unixSeconds + 11644473600LL) * 10000000ULL;
}

// One index entry keyed by a file name.
struct Entry {
  uint32_t record = 0;
  std::vector<uint16_t> name;
  uint8_t space = 3;  // 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS
  uint64_t time = 0;
  uint64_t size = 0;
  uint32_t attributes = 0x20;  // 0x10000000 marks a folder
};

inline Buf entryBytes(const Entry& e) {
  const size_t len = align8(82 + 2 * e.name.size());
  Buf b(len, 0);
  put32(b, 0, e.record);
  put16(b, 8, uint32_t(len));
  put16(b, 10, uint32_t(66 + 2 * e.name.size()));
  put64(b, 16, 5);
  put64(b, 24, e.time);
  put64(b, 32, e.time);
  put64(b, 40, e.time);
  put64(b, 48, e.time);
  put64(b, 56, e.size);
  put64(b, 64, e.size);
  put32(b, 72, e.attributes);
  b[80] = uint8_t(e.name.size());
  b[81] = e.space;
  for (size_t k = 0; k < e.name.size(); ++k) put16(b, 82 + 2 * k, e.name[k]);
  return b;
}

inline Buf entriesBytes(const std::vector<Entry>& entries) {
  Buf out;
  for (const Entry& e : entries) {
    Buf b = entryBytes(e);
    out.insert(out.end(), b.begin(), b.end());
  }
  Buf last(16, 0);
  put16(last, 8, 16);
  last[12] = 2;
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

// Writes the update sequence array of a structure of `sectors` sectors whose array is at
// `usaOffset`: the sector ends move into the array and the sequence number takes their place.
inline void protect(Buf& b, size_t usaOffset, int sectors, uint16_t usn = 0x0007) {
  put16(b, 4, uint32_t(usaOffset));
  put16(b, 6, uint32_t(sectors + 1));
  put16(b, usaOffset, usn);
  for (int k = 0; k < sectors; ++k) {
    const size_t end = 512 * size_t(k) + 510;
    b[usaOffset + 2 + 2 * size_t(k)] = b[end];
    b[usaOffset + 3 + 2 * size_t(k)] = b[end + 1];
    put16(b, end, usn);
  }
}

// A file record under construction: attributes are appended, then `finish` closes it.
struct Record {
  Buf b;
  size_t usaOffset;
  int sectors;
  size_t next;
  explicit Record(size_t usa = 48, int sectorCount = 2)
      : b(512 * size_t(sectorCount), 0), usaOffset(usa), sectors(sectorCount) {
    b[0] = 'F', b[1] = 'I', b[2] = 'L', b[3] = 'E';
    next = align8(usaOffset + 2 + 2 * size_t(sectors));
    put16(b, 20, uint32_t(next));
    put16(b, 22, 1);
  }
  Record& add(const Buf& attr) {
    for (size_t i = 0; i < attr.size() && next + i < b.size(); ++i) b[next + i] = attr[i];
    next += attr.size();
    return *this;
  }
  // Plain bytes, fix-ups not yet applied (for parsers handed a buffer that has them undone).
  Buf plain() const {
    Buf c = b;
    put32(c, next, 0xFFFFFFFF);
    put32(c, 24, uint32_t(next + 8));
    put32(c, 28, uint32_t(c.size()));
    return c;
  }
  Buf finish(uint16_t usn = 0x0007) const {
    Buf c = plain();
    protect(c, usaOffset, sectors, usn);
    return c;
  }
};

inline Buf resident(uint32_t type, const Buf& value, const std::vector<uint16_t>& name = {}) {
  const size_t valueOffset = align8(24 + 2 * name.size());
  const size_t len = align8(valueOffset + value.size());
  Buf a(len, 0);
  put32(a, 0, type);
  put32(a, 4, uint32_t(len));
  a[8] = 0;
  a[9] = uint8_t(name.size());
  put16(a, 10, 24);
  put32(a, 16, uint32_t(value.size()));
  put16(a, 20, uint32_t(valueOffset));
  for (size_t k = 0; k < name.size(); ++k) put16(a, 24 + 2 * k, name[k]);
  for (size_t i = 0; i < value.size(); ++i) a[valueOffset + i] = value[i];
  return a;
}

// A non-resident attribute: header of 64 bytes, then the name, then the run list.
// `nameOffset` as stored at +10 (64 as a formatter writes it; 0 for the fallback cases).
inline Buf nonResident(uint32_t type, const Buf& runs, const std::vector<uint16_t>& name = {},
                       uint16_t nameOffset = 64, uint16_t word20 = 0) {
  const size_t runsAt = 64 + 2 * name.size();
  const size_t len = align8(runsAt + runs.size() + 1);
  Buf a(len, 0);
  put32(a, 0, type);
  put32(a, 4, uint32_t(len));
  a[8] = 1;
  a[9] = uint8_t(name.size());
  put16(a, 10, nameOffset);
  put16(a, 20, word20);
  put16(a, 32, uint32_t(runsAt));
  for (size_t k = 0; k < name.size(); ++k) put16(a, 64 + 2 * k, name[k]);
  for (size_t i = 0; i < runs.size(); ++i) a[runsAt + i] = runs[i];
  return a;
}

inline Buf indexRoot(const std::vector<Entry>& entries, bool large = false) {
  Buf entriesB = entriesBytes(entries);
  if (large) entriesB[entriesB.size() - 16 + 12] = 3;  // last entry with a sub-node
  Buf v(32, 0);
  put32(v, 0, 0x30);
  put32(v, 4, 1);
  put32(v, 8, 4096);
  v[12] = 1;
  put32(v, 16, 16);
  put32(v, 20, uint32_t(16 + entriesB.size()));
  put32(v, 24, uint32_t(16 + entriesB.size()));
  v[28] = large ? 1 : 0;
  v.insert(v.end(), entriesB.begin(), entriesB.end());
  return resident(0x90, v, u16("$I30"));
}

// A folder's index allocation: the piece of it from cluster `lowest` on, and in the first piece
// (lowest 0) the bytes the whole attribute's clusters hold.
inline Buf indexAllocation(const Buf& runs, uint64_t allocatedBytes, uint64_t lowest = 0) {
  Buf a = nonResident(0xA0, runs, u16("$I30"));
  put64(a, 16, lowest);
  if (lowest == 0) put64(a, 40, allocatedBytes);
  return a;
}

// The entries of an attribute list: (type, record) pairs.
inline Buf listEntries(const std::vector<std::pair<uint32_t, uint32_t>>& items) {
  Buf v;
  for (auto [type, record] : items) {
    Buf e(32, 0);
    put32(e, 0, type);
    put16(e, 4, 32);
    e[7] = 26;
    put64(e, 16, record);
    v.insert(v.end(), e.begin(), e.end());
  }
  return v;
}

// An attribute list in the record.
inline Buf attributeList(const std::vector<std::pair<uint32_t, uint32_t>>& items) {
  return resident(0x20, listEntries(items));
}

// An attribute list in clusters: its run list and its size in bytes (allocated, real and
// initialized alike).
inline Buf attributeListInClusters(const Buf& runs, uint64_t bytes) {
  Buf a = nonResident(0x20, runs);
  put64(a, 40, bytes);
  put64(a, 48, bytes);
  put64(a, 56, bytes);
  return a;
}

// An index buffer of `sectors` sectors (array at 40, as formatters write it).
inline Buf indexBuffer(const std::vector<Entry>& entries, int sectors = 8, uint16_t usn = 0x0009) {
  Buf b(512 * size_t(sectors), 0);
  b[0] = 'I', b[1] = 'N', b[2] = 'D', b[3] = 'X';
  const size_t first = align8(40 + 2 * (size_t(sectors) + 1));
  Buf e = entriesBytes(entries);
  put32(b, 24, uint32_t(first - 24));
  put32(b, 28, uint32_t(first - 24 + e.size()));
  put32(b, 32, uint32_t(b.size() - 24));
  for (size_t i = 0; i < e.size() && first + i < b.size(); ++i) b[first + i] = e[i];
  protect(b, 40, sectors, usn);
  return b;
}

// Minimal-width run list for (clusters, first cluster) runs.
inline Buf encodeRuns(const std::vector<std::pair<int64_t, int64_t>>& runs) {
  Buf out;
  int64_t prev = 0;
  auto width = [](int64_t v, bool isSigned) {
    unsigned n = 1;
    while (n < 8) {
      const int64_t lo = isSigned ? -(int64_t(1) << (8 * n - 1)) : 0;
      const int64_t hi = isSigned ? (int64_t(1) << (8 * n - 1)) - 1 : (int64_t(1) << (8 * n)) - 1;
      if (v >= lo && v <= hi) break;
      ++n;
    }
    return n;
  };
  for (auto [len, lcn] : runs) {
    const int64_t delta = lcn - prev;
    prev = lcn;
    // Writers keep the length positive as a signed field, as ntfs-3g expects.
    const unsigned L = width(len, true), O = width(delta, true);
    out.push_back(uint8_t(L | (O << 4)));
    for (unsigned i = 0; i < L; ++i) out.push_back(uint8_t(uint64_t(len) >> (8 * i)));
    for (unsigned i = 0; i < O; ++i) out.push_back(uint8_t(uint64_t(delta) >> (8 * i)));
  }
  out.push_back(0);
  return out;
}

// A disk image in memory, written to a temporary file for the program to open.
struct Disk {
  Buf bytes;
  std::string path;
  explicit Disk(size_t sectors) : bytes(sectors * 512, 0) {}
  ~Disk() {
    if (!path.empty()) unlink(path.c_str());
  }
  void put(double sector, const Buf& data) {
    const size_t at = size_t(sector) * 512;
    if (bytes.size() < at + data.size()) bytes.resize(at + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + long(at));
  }
  const std::string& save() {
    if (path.empty()) {
      char tmpl[] = "/tmp/vexa-ntfs-XXXXXX";
      int fd = mkstemp(tmpl);
      path = tmpl;
      close(fd);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);  // an empty disk has no data
    fclose(f);
    return path;
  }
};

inline void useDrive(Program& p, const std::string& path) {
  p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{path},
                                                   std::map<char, std::string>{}));
}

}  // namespace vexa::test::ntfsb
