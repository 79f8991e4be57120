// Run lists, attribute lists, names and times of NTFS structures, as tables of cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "fs/ntfs.h"
#include "fs/ntfs_record.h"
#include "fs/test_ntfs_builder.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::ntfsb;
using fs::ntfs::DecodeRuns;

// Each run opens with a header byte: its low half gives the size of the length field in bytes, its
// high half the size of the offset field. Offsets are signed and relative to the previous run's
// first cluster, and results come out in sectors. With 2 sectors a cluster, 0x11 02 40 gives
// cluster 64, so {128, 4}; the next offset 0xF0 is -16, so cluster 48 and {96, 6}.
TEST(NtfsRunList, Cases) {
  struct Case {
    const char* what;
    Buf bytes;
    int32_t spc;
    std::vector<std::pair<int64_t, int64_t>> runs;  // first sector, sectors
  };
  // Malformed input never fails the whole list: the runs decoded before the bad one are kept and
  // decoding stops there. Lengths are read unsigned, so four bytes 00 00 00 80 mean 2^31 clusters.
  // In the last two cases an offset of 2^56 and a length of 2^53 exceed the 2^52 sector limit.
  const Case cases[] = {
      {"0x11: one-byte length and offset", {0x11, 0x04, 0x20, 0x00}, 1, {{0x20, 4}}},
      {"0x31: one-byte length, three-byte offset, 8 sectors a cluster",
       {0x31, 0x08, 0x00, 0x10, 0x00, 0x00},
       8,
       {{32768, 64}}},
      {"0xF0 offset moves 16 clusters back",
       {0x11, 0x02, 0x40, 0x11, 0x03, 0xF0, 0x00},
       2,
       {{128, 4}, {96, 6}}},
      {"an empty offset field leaves the position", {0x11, 0x02, 0x40, 0x01, 0x05, 0x00}, 1,
       {{0x40, 2}, {0x40, 5}}},
      {"four-byte fields", {0x44, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, 1,
       {{0x10000, 1}}},
      {"a five-byte offset: a run past 2^32 clusters",
       {0x11, 0x01, 0x10, 0x51, 0x01, 1, 2, 3, 4, 5, 0x00},
       8,
       {{0x80, 8}, {(0x10 + 0x0504030201LL) * 8, 8}}},
      {"a field wider than 8 bytes ends the list",
       {0x11, 0x01, 0x10, 0x91, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00},
       1,
       {{0x10, 1}}},
      {"a wide length field ends the list", {0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10, 0x00}, 1, {}},
      {"an empty length field ends the list", {0x10, 0x10, 0x00}, 1, {}},
      {"a run past the end of the list's room ends it", {0x11, 0x01, 0x10, 0x33, 0x01}, 1,
       {{0x10, 1}}},
      {"no terminator: the room ends it", {0x11, 0x01, 0x10}, 1, {{0x10, 1}}},
      {"64-bit arithmetic: 2^31 clusters of 2 sectors are 2^32 sectors",
       {0x04, 0x00, 0x00, 0x00, 0x80, 0x00}, 2, {{0, int64_t(1) << 32}}},
      {"a run past 2^52 sectors ends the list",
       {0x11, 0x01, 0x10, 0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00}, 1, {{0x10, 1}}},
      {"a length past 2^52 sectors ends the list",
       {0x17, 0, 0, 0, 0, 0, 0, 0x20, 0x00}, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int64_t, int64_t>> got;
    // The byte count passed is the room the decoder may read, which is what ends the lists that
    // have no zero terminator or are cut off inside a run.
    for (const SectorRun& r : DecodeRuns(c.bytes.data(), c.bytes.size(), c.spc))
      got.push_back({r.FirstSector, r.Sectors});
    EXPECT_EQ(got, c.runs) << c.what;
  }
}

// The form the files backup keeps a stream's cluster runs in: fields of up to 4 bytes, the
// arithmetic of 32 bits.
TEST(NtfsRunList, ClusterRunsKeepTheirThirtyTwoBitForm) {
  // The second case adds 2 to cluster 0x7FFFFFFF. In 32 bits that is 0x80000001, which is
  // INT32_MIN + 1, so the wrapped negative start is the expected result here, unlike in the 64-bit
  // form above.
  struct Case {
    const char* what;
    Buf bytes;
    std::vector<std::pair<int64_t, int64_t>> runs;
  } cases[] = {
      {"a field wider than 4 bytes ends the list",
       {0x11, 0x01, 0x10, 0x51, 0x01, 1, 2, 3, 4, 5, 0x00},
       {{0x10, 1}}},
      {"32-bit arithmetic wraps: offsets past 2^31 clusters",
       {0x41, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00},
       {{0x7FFFFFFF, 1}, {INT32_MIN + 1, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int64_t, int64_t>> got;
    // One sector a cluster keeps the results in clusters. The last argument is the field limit:
    // the 0x51 header asks for a five-byte offset, which DecodeRuns accepts in the table above but
    // this call must refuse.
    fs::ntfs::DecodeRunList(
        platform::Bytes(c.bytes.data(), c.bytes.size()), 0, c.bytes.size(), 1,
        [&](const SectorRun& r) { got.push_back({r.FirstSector, r.Sectors}); },
        fs::ntfs::kMaxClusterRunFieldBytes);
    EXPECT_EQ(got, c.runs) << c.what;
  }
}

// An attribute list is a table of (attribute type, record) entries. AttributeListRecords adds to
// pending the records that still have to be read for one type. Leaving out the record itself and
// repeats keeps a reader from parsing the same attributes twice.
TEST(NtfsAttributeList, EveryMatchingEntryInListOrderEachRecordOnceAndNeverSelf) {
  struct Case {
    const char* what;
    // Pairs of attribute type and the record that holds that attribute.
    std::vector<std::pair<uint32_t, uint32_t>> items;
    uint16_t sought;
    // The record that owns the list. Zero is a real value here, since the MFT's own record is
    // number 0, so it can't double as "none".
    int32_t self;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"names another record", {{0x10, 5}, {0x90, 40}}, 0x90, 5, {40}},
      {"an entry naming the folder itself is passed over", {{0x90, 40}, {0x90, 5}}, 0x90, 5, {40}},
      {"several records, in list order", {{0xA0, 42}, {0xA0, 41}, {0xA0, 43}}, 0xA0, 5,
       {42, 41, 43}},
      {"a record named twice is named once", {{0xA0, 41}, {0xA0, 42}, {0xA0, 41}}, 0xA0, 5,
       {41, 42}},
      {"no entry of the type", {{0x80, 41}}, 0xA0, 5, {}},
      {"record 0 for the MFT's data", {{0x80, 0}, {0x80, 17}, {0x80, 18}}, 0x80, 0, {17, 18}},
  };
  for (const Case& c : cases) {
    Record r;
    r.add(attributeList(c.items));
    // The attribute walk is called directly, with no PrepareRecord before it, so the record comes
    // from plain() and not from finish(), which leaves sequence numbers at the sector ends.
    Buf b = r.plain();
    platform::Bytes rec(b);
    std::vector<int32_t> pending;
    fs::ntfs::WalkAttributes(rec, [&](const fs::ntfs::Attribute& a) {
      // 0x20 is the attribute list's own type. The sought type is compared with the entries inside
      // the list, not with the attribute that carries it.
      if (a.type == 0x20) fs::ntfs::AttributeListRecords(rec, a, c.sought, c.self, pending);
    });
    EXPECT_EQ(pending, c.want) << c.what;
  }
  // A record already waiting (named by an earlier record's list) is not named again.
  Record r;
  r.add(attributeList({{0xA0, 41}, {0xA0, 44}}));
  Buf b = r.plain();
  platform::Bytes rec(b);
  std::vector<int32_t> pending = {41};
  fs::ntfs::WalkAttributes(rec, [&](const fs::ntfs::Attribute& a) {
    if (a.type == 0x20) fs::ntfs::AttributeListRecords(rec, a, 0xA0, 5, pending);
  });
  EXPECT_EQ(pending, (std::vector<int32_t>{41, 44}));
}

// The first attribute of a record built with `attr` alone, for the list parsers.
struct OneAttribute {
  Buf bytes;
  fs::ntfs::Attribute a;
  // Keeps the record's bytes together with the attribute found in them, because the list parsers
  // take both and the attribute only has meaning within its own record.
  explicit OneAttribute(const Buf& attr) {
    Record r;
    r.add(attr);
    bytes = r.plain();
    fs::ntfs::WalkAttributes(platform::Bytes(bytes), [&](const fs::ntfs::Attribute& x) {
      // A length of 0 marks "nothing found yet". A walked attribute has a length above zero, so
      // the first one sticks and later ones don't replace it.
      if (a.length == 0) a = x;
    });
  }
  platform::Bytes rec() const { return platform::Bytes(bytes); }
};

// The list's size is rounded up to whole 512-byte sectors and the runs are cut to that many. With
// 1500 bytes and one sector a cluster, 3 sectors are needed: 2 from cluster 100 and 1 of the 5 at
// cluster 300. The size is refused above 256 KiB, and so are runs that can't cover it: 5000 bytes
// need 10 sectors, while one cluster of 8 gives only 8.
TEST(NtfsAttributeListInClusters, RunsCutToTheSectorsOfTheListsSize) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, int64_t>> runs;  // clusters, first cluster
    uint64_t bytes;
    int32_t spc;
    // Offset 32 of a non-resident attribute's header holds the position of its run list. The two
    // damage cases point it at 40, still inside the header, and at the attribute's end, where
    // nothing is left to read.
    std::function<void(Buf&)> damage;  // to the attribute, before it goes in the record
    bool found;
    std::vector<std::pair<int32_t, int32_t>> want;  // first sector, sectors
  };
  const Case cases[] = {
      {"one cluster, the list in its first sector", {{1, 100}}, 96, 2, nullptr, true,
       {{200, 1}}},
      {"two runs, the second cut", {{2, 100}, {5, 300}}, 1500, 1, nullptr, true,
       {{100, 2}, {300, 1}}},
      {"runs past the list's end are not read", {{1, 10}, {1, 20}, {1, 30}}, 4096, 8, nullptr,
       true, {{80, 8}}},
      {"the largest list", {{512, 100}}, 256 * 1024, 1, nullptr, true, {{100, 512}}},
      {"a list above 256 KiB", {{513, 100}}, 256 * 1024 + 1, 1, nullptr, false, {}},
      {"a size of 2^40", {{4, 100}}, uint64_t(1) << 40, 8, nullptr, false, {}},
      {"an empty list", {{1, 100}}, 0, 8, nullptr, false, {}},
      {"runs shorter than the list", {{1, 100}}, 5000, 8, nullptr, false, {}},
      {"a run before the partition", {{1, -5}}, 100, 8, nullptr, false, {}},
      {"a run of no clusters", {{0, 100}, {1, 200}}, 100, 8, nullptr, false, {}},
      {"the run list inside the header", {{1, 100}}, 100, 8,
       [](Buf& a) { put16(a, 32, 40); }, false, {}},
      {"the run list past the attribute", {{1, 100}}, 100, 8,
       [](Buf& a) { put16(a, 32, uint32_t(a.size())); }, false, {}},
  };
  for (const Case& c : cases) {
    Buf attr = attributeListInClusters(encodeRuns(c.runs), c.bytes);
    if (c.damage) c.damage(attr);
    const OneAttribute one(attr);
    std::vector<SectorRun> runs;
    // Starts at a non-zero value so that the check below proves a refusal writes 0 and doesn't
    // merely leave the caller's value alone.
    size_t bytes = 1;
    EXPECT_EQ(fs::ntfs::NonResidentListRuns(one.rec(), one.a, c.spc, runs, bytes), c.found)
        << c.what;
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const SectorRun& r : runs) got.push_back({r.FirstSector, r.Sectors});
    // For refused lists this expects no runs at all, also where the first runs were good and only
    // the total fell short. A caller can't end up reading part of a list.
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(bytes, c.found ? size_t(c.bytes) : 0u) << c.what;
  }
}

// A list in clusters is walked as one in the record: the records its entries name, in list
// order, each once, never the record itself; only its size's bytes are entries.
TEST(NtfsAttributeListInClusters, EntriesAreWalkedAsAResidentListsAre) {
  const std::vector<std::pair<uint32_t, uint32_t>> items = {
      {0x10, 30}, {0xA0, 30}, {0xA0, 42}, {0xA0, 41}, {0x90, 43}, {0xA0, 42}, {0xA0, 44}};
  Buf clusters = listEntries(items);
  // Taken before the slack is added, since this is the size the attribute will declare. The entry
  // for record 99 therefore lies beyond it and must not show up in any result.
  const uint64_t bytes = clusters.size();
  // Behind the list's end, in its cluster's slack: an entry that is no part of it.
  Buf slack = listEntries({{0xA0, 99}});
  clusters.insert(clusters.end(), slack.begin(), slack.end());
  // Fills up one whole cluster, 8 sectors of 512 bytes. The attribute places it at cluster 100,
  // which is the sector 800 expected below.
  clusters.resize(8 * 512, 0);
  const OneAttribute one(attributeListInClusters(encodeRuns({{1, 100}}), bytes));

  struct Case {
    const char* what;
    bool withReader;
    bool loads;                 // the reader's answer
    size_t handedBytes;         // what it hands back
    size_t bytesLeft;
    // Of the 0xA0 entries 30, 42, 41, 42 and 44, the first names the folder itself and the second
    // 42 is a repeat, which leaves 42, 41, 44. When the list can't be had in full the result is
    // empty: even one byte short drops the whole list, including the entries that did arrive.
    std::vector<int32_t> want;  // for 0xA0, record 30 being the folder
  };
  const Case cases[] = {
      {"read", true, true, clusters.size(), fs::ntfs::kMaxListBytes, {42, 41, 44}},
      {"no reader: the list's entries cannot be had", false, true, 0, 0, {}},
      {"the read fails", true, false, clusters.size(), fs::ntfs::kMaxListBytes, {}},
      {"the read hands back less than the list", true, true, size_t(bytes) - 1,
       fs::ntfs::kMaxListBytes, {}},
      {"the chain has loaded a list's worth already", true, true, clusters.size(),
       size_t(bytes) - 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<SectorRun>> asked;
    fs::ntfs::ListReader lists;
    lists.sectorsPerCluster = 8;
    // A budget in bytes that a chain of lists shares through one reader. Each list takes its size
    // from it, so lists that lead to further lists can't load without limit.
    lists.bytesLeft = c.bytesLeft;
    lists.load = [&](const std::vector<SectorRun>& runs, std::vector<uint8_t>& out) {
      asked.push_back(runs);
      // The bytes are handed over even in the case where the read reports failure, so an empty
      // result there shows that the return value decides and not what the buffer holds.
      out.assign(clusters.begin(), clusters.begin() + long(c.handedBytes));
      return c.loads;
    };
    std::vector<int32_t> pending;
    fs::ntfs::AttributeListRecords(one.rec(), one.a, 0xA0, 30, pending,
                                   c.withReader ? &lists : nullptr);
    EXPECT_EQ(pending, c.want) << c.what;
    // Only a reader with enough budget is asked. A list one byte larger than what is left is
    // turned down before any read takes place.
    if (c.withReader && c.bytesLeft >= bytes) {
      // The list's one sector, at its cluster.
      ASSERT_EQ(asked.size(), 1u) << c.what;
      ASSERT_EQ(asked[0].size(), 1u) << c.what;
      EXPECT_EQ(asked[0][0].FirstSector, 800) << c.what;
      EXPECT_EQ(asked[0][0].Sectors, 1) << c.what;
      // The failed and the short read are charged in full as well, so a list that can't be read
      // still uses up budget.
      EXPECT_EQ(lists.bytesLeft, c.bytesLeft - bytes) << c.what;
    } else {
      EXPECT_TRUE(asked.empty()) << c.what;
    }
  }
}

// The walks that take the attribute-list step hand their reader on: a record whose only
// list lies in clusters names its extension records for the index root, the allocation and
// the MFT's data alike.
TEST(NtfsAttributeListInClusters, TheWalksOfOneTypeFollowIt) {
  Record r;
  r.add(attributeListInClusters(encodeRuns({{1, 7}}), 96));
  r.add(nonResident(0x80, encodeRuns({{4, 50}})));
  const Buf b = r.plain();
  const platform::Bytes rec(b);
  const Buf entries = listEntries({{0x80, 0}, {0x80, 17}, {0x90, 31}, {0xA0, 32}});
  // Builds a new reader for each walk, so what the first walk takes from the budget doesn't count
  // against the second.
  auto reader = [&] {
    fs::ntfs::ListReader lists;
    lists.sectorsPerCluster = 1;
    lists.load = [&](const std::vector<SectorRun>&, std::vector<uint8_t>& out) {
      out = entries;
      out.resize(512, 0);
      return true;
    };
    return lists;
  };
  {
    fs::ntfs::ListReader lists = reader();
    std::vector<int32_t> pending;
    int visited = 0;
    // The record has no 0x90 attribute of its own, only the list and a 0x80 stream. The visitor
    // must therefore stay uncalled while the list's entry still puts record 31 in pending.
    fs::ntfs::WalkAttributesOfType(rec, 0x90, 5, pending,
                                   [&](const fs::ntfs::Attribute&) { ++visited; }, &lists);
    EXPECT_EQ(pending, (std::vector<int32_t>{31}));
    EXPECT_EQ(visited, 0);
  }
  {
    fs::ntfs::ListReader lists = reader();
    std::vector<int32_t> pending;
    std::vector<SectorRun> runs;
    // Both sources are used in one pass: the record's own 0x80 attribute gives the run at cluster
    // 50, and the list adds record 17. The entry for record 0 is dropped because that is the
    // record being read.
    fs::ntfs::DecodeAttributeRuns(rec, {.type = 0x80, .self = 0}, 1, pending,
                                  [&](const SectorRun& x) { runs.push_back(x); }, &lists);
    EXPECT_EQ(pending, (std::vector<int32_t>{17}));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].FirstSector, 50);
  }
}

// Attributes are chained by the length in each header, so a zero length would keep the walk on one
// spot and an excessive one would take it out of the record. In both cases the damaged attribute
// isn't handed to the visitor, and the walk ends with the one before it.
TEST(NtfsAttributeWalk, DamagedLengthsEndTheWalk) {
  struct Case {
    const char* what;
    size_t at;       // byte of the second attribute's header to change
    // 0xFFFF0000 doesn't fit in 16 bits and serves as the mark for leaving the record as built.
    uint32_t value;  // 16-bit length written there
    int visited;
  };
  const Case cases[] = {
      {"zero length", 4, 0, 1},
      {"length past the record", 4, 2000, 1},
      {"intact", 4, 0xFFFF0000, 3},
  };
  for (const Case& c : cases) {
    Record r;
    r.add(resident(0x10, Buf(16, 0)));
    // Where the next attribute will go, so it has to be read before the second one is added.
    const size_t second = r.next;
    r.add(resident(0x30, Buf(16, 0)));
    r.add(resident(0x40, Buf(16, 0)));
    Buf b = r.plain();
    if (c.value != 0xFFFF0000) put16(b, second + c.at, c.value);
    int n = 0;
    fs::ntfs::WalkAttributes(platform::Bytes(b), [&](const fs::ntfs::Attribute&) { ++n; });
    EXPECT_EQ(n, c.visited) << c.what;
  }
  // No end marker: the walk stops at the record's end.
  Buf noEnd(1024, 0);
  noEnd[0] = 'F', noEnd[1] = 'I', noEnd[2] = 'L', noEnd[3] = 'E';
  put16(noEnd, 20, 56);
  // Packs attributes of 24 bytes from offset 56, where the header says the first one lies. Of the
  // 968 bytes, 40 attributes take 960. The 8 bytes left can't hold a header, and no end marker
  // follows, so only the record's size can stop the walk.
  for (size_t off = 56; off + 24 <= noEnd.size(); off += 24) {
    put32(noEnd, off, 0x10);
    put16(noEnd, off + 4, 24);
  }
  int n = 0;
  fs::ntfs::WalkAttributes(platform::Bytes(noEnd), [&](const fs::ntfs::Attribute&) { ++n; });
  EXPECT_EQ(n, (1024 - 56) / 24);
}

// Long names are decoded as UTF-16, with U+FFFD for a lone surrogate. Short names keep one byte a
// unit and are put in upper case: 0x0141 becomes 0x41, 'A'. The upper-casing goes beyond letters a
// to z, as '{' (0x7B) turns into '[' (0x5B) and 0xE9 into 0xC9, while '~' stays.
TEST(NtfsNames, Decoding) {
  struct Case {
    std::vector<uint16_t> units;
    bool isShort;
    std::string want;
  };
  const Case cases[] = {
      {u16("PROGRA~1"), true, "PROGRA~1"},
      {u16("readme.txt"), true, "README.TXT"},
      {u16("Program Files"), false, "Program Files"},
      // A long name is decoded whole; a short one keeps the low byte of each unit.
      {{0x0141, 'o', 'd', 'z'}, false, "\u0141odz"},
      {{0x0141, 'o', 'd', 'z'}, true, "AODZ"},
      {{0x043F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, '.', 't', 'x', 't'}, false,
       "\u043F\u0440\u0438\u0432\u0435\u0442.txt"},
      {{0x0100, 'x'}, false, "\u0100x"},
      // Short-name bytes above 0x7F are the characters of their codes, in UTF-8.
      {{'{', '~', 0xE9, 'z'}, true, "[~\u00C9Z"},
      {{'{', 0xE9}, false, "{\u00E9"},
      // A surrogate pair is one character; a surrogate without its partner is U+FFFD.
      {{'a', 0xD83D, 0xDE00, 'b'}, false, "a\U0001F600b"},
      {{'a', 0xD83D, 'b'}, false, "a\uFFFDb"},
      {{0xDE00, 0xD83D}, false, "\uFFFD\uFFFD"},
      {{'a', 0xD83D}, false, "a\uFFFD"},
  };
  for (const Case& c : cases) {
    Buf b;
    for (size_t k = 0; k < c.units.size(); ++k) put16(b, 2 * k, c.units[k]);
    // The length is given in 16-bit units, not bytes, as the name length in an index entry is.
    EXPECT_EQ(fs::DecodeIndexName(platform::Bytes(b), 0, unsigned(c.units.size()), c.isShort), c.want);
  }
}

// Sets the time zone for the life of the object and puts the former one back. The environment
// belongs to the whole process, so without the destructor a case would pass its zone on to the
// tests that run after it.
class WithTimeZone {
 public:
  explicit WithTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied because the text getenv points to may be changed or released by the setenv that
    // follows.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // The C library keeps its own zone data, and tzset makes it take up the new TZ value. The
    // destructor needs the same call after restoring the variable.
    tzset();
  }
  ~WithTimeZone() {
    // A variable that was unset must be removed again, since an empty TZ isn't the same as having
    // none.
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Years outside 2100 in this table are shown modulo 100 without a leading zero: 2003 gives 3, 1753
// gives 53 and 1601 gives 1. A one-digit month and day together bring four leading spaces, a
// one-digit hour two. The EST5 case uses the same instant as the first one, five hours earlier on
// the clock.
TEST(NtfsTimes, FoldedIntoTheirCenturyInLocalTime) {
  struct Case {
    const char* tz;
    int64_t unix;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"UTC", 946683000, "12/31/99", "11:30 pm"},            // 1999-12-31 23:30
      {"EST5", 946683000, "12/31/99", "  6:30 pm"},          // five hours west
      {"UTC", 1041379500, "    1/1/3", "12:05 am"},          // 2003-01-01 00:05
      {"UTC", 4102444800, "    1/1/2100", "12:00 am"},        // 2100 keeps its four digits
      {"UTC", -6847804800, "    1/1/53", "12:00 am"},         // 1753
      {"UTC", -11644473600 + 86400, "    1/2/1", "12:00 am"},  // 1601-01-02
  };
  for (const Case& c : cases) {
    // Has to be a named object that lives until the texts are made; a temporary would restore the
    // old zone at the end of this line.
    WithTimeZone zone(c.tz);
    std::string date, time;
    fs::FileTimeTexts(fileTime(c.unix), &date, &time);
    EXPECT_EQ(date, c.date) << c.tz << " " << c.unix;
    EXPECT_EQ(time, c.time) << c.tz << " " << c.unix;
  }
}

TEST(NtfsTimes, AnUnconvertibleTimeShowsBlankNotThePreviousOne) {
  // Filled with a plausible earlier result, so the test fails if the function returns on a bad
  // time without clearing its outputs.
  std::string date = "12/31/99", time = "11:30 pm";
  fs::FileTimeTexts(0xFFFFFFFFFFFFFFFFULL, &date, &time);
  EXPECT_EQ(date, "");
  EXPECT_EQ(time, "");
}

TEST(NtfsIndexEntries, SizeIsTheLow32BitsAndTheAttributesJoinBothBytes) {
  Program p;
  p.disk.SectorsPerRecord = 2;
  DirModel& d = p.fs.dir;
  d.CurrentParent = 77;
  Entry big;
  big.record = 40;
  big.name = u16("big.bin");
  // 2^32 + 100, whose low 32 bits are 100.
  big.size = (uint64_t(4) << 30) + 100;
  // The entry's flags are folded into one byte: the low byte 0x21 joined with the top byte 0x10
  // gives the 0x31 expected below. This is how the folder flag 0x10000000 ends up as bit 0x10.
  big.attributes = 0x10000000 | 0x21;
  p.disk.SystemBuffer() = indexBuffer({big, Entry{15, u16("$Low"), 3, 0, 0, 0x20}});
  // Comes before the parse, as for each folder side that is read. CurrentParent, set above, is
  // what the parsed entries carry as ParentStart.
  fs::BeginFolderSide(p, Side::System);
  fs::ParseIndexBuffer(p, Side::System, 8);
  // Two entries go in and one pair comes out: record 15 is among the 16 that NTFS keeps for its
  // own files, and it isn't listed.
  ASSERT_EQ(d.PairCount, 1);
  const DirEntry& e = d.Entries[size_t(d.Pairs[0].SystemEntry)];
  EXPECT_EQ(e.Size, 100);
  EXPECT_EQ(e.Attributes, 0x31);
  EXPECT_EQ(e.ParentStart, 77);
  EXPECT_EQ(e.Start, 40);
  EXPECT_EQ(e.AccessDate, 0);
}

// Damage in the first entry also loses the intact second one. With a bad length there is no way to
// find the next entry, and a name too long for its entry ends the parse in the same way.
TEST(NtfsIndexEntries, BufferWithoutSignatureOrDamagedEntriesYieldsFewer) {
  struct Case {
    const char* what;
    // The first entry begins at 64. Its length is at 8 within it, and the name's length at 80: 16
    // bytes of entry header plus 64 into the file name value.
    size_t at;  // offset in the buffer to change (first entry at 64)
    uint32_t value;
    int pairs;
  };
  const Case cases[] = {
      {"intact", 0, 'I', 2},
      {"no signature", 0, 'J', 0},
      {"first entry's length 0", 64 + 8, 0, 0},
      {"first entry's length past the buffer", 64 + 8, 0x7000, 0},
      {"name longer than its entry", 64 + 80, 200, 0},
  };
  for (const Case& c : cases) {
    Program p;
    Buf b = indexBuffer({Entry{40, u16("one.txt"), 3, 0, 1, 0x20}, Entry{41, u16("two.txt"), 3, 0, 1, 0x20}});
    if (c.at == 0)
      b[0] = uint8_t(c.value);
    else if (c.at == 64 + 80)
      b[c.at] = uint8_t(c.value);
    else
      put16(b, c.at, c.value);
    p.disk.SystemBuffer() = b;
    fs::BeginFolderSide(p, Side::System);
    fs::ParseIndexBuffer(p, Side::System, 8);
    EXPECT_EQ(p.fs.dir.PairCount, c.pairs) << c.what;
  }
}


// ---------------------------------------------------------------------------------------
// The record summary the files backup compares.

// A standard information value: created, modified, MFT changed, accessed.
Buf standardInformation(uint64_t created, uint64_t modified, uint64_t changed, uint64_t accessed,
                        size_t bytes = 48) {
  Buf v(bytes, 0);
  const uint64_t times[] = {created, modified, changed, accessed};
  // Writes only the times that fit in the value. With 24 bytes the first three go in and the
  // accessed time, at 24 to 31, is missing, which makes the value too short for the summary.
  for (size_t k = 0; k < 4 && 8 * k + 8 <= bytes; ++k) put64(v, 8 * k, times[k]);
  return v;
}

// A file name value: parent reference, flags (low byte and the byte at 59), name space, name.
Buf fileNameValue(uint64_t parent, uint32_t flags, uint8_t space, const std::string& name) {
  // The fixed part takes 66 bytes and each character two more. The name's length is kept in one
  // byte, so names of up to 255 characters can be built.
  Buf v(66 + 2 * name.size(), 0);
  put64(v, 0, parent);
  put32(v, 56, flags);
  v[64] = uint8_t(name.size());
  v[65] = space;
  for (size_t k = 0; k < name.size(); ++k) put16(v, 66 + 2 * k, uint8_t(name[k]));
  return v;
}

// The summary as one line a case can state: times, names, streams with their runs.
std::string Describe(const fs::ntfs::RecordSummary& s) {
  if (!s.IsFile) return "not a file record";
  std::string out = "base " + std::to_string(s.BaseRecord);
  for (const auto& t : s.Times)
    out += "; times " + std::to_string(t.Modified) + " " + std::to_string(t.MftChanged) + " " +
           std::to_string(t.Accessed);
  for (const auto& n : s.Names)
    out += std::string("; ") + (n.isShort() ? "short" : "long") + " '" + n.Name + "' in " +
           std::to_string(n.ParentRecord) + " attr " + std::to_string(n.Attributes);
  for (const auto& st : s.Streams) {
    std::string name;
    // Stream names are held as raw UTF-16 bytes, and taking every second byte gives the text. That
    // works for the plain ASCII names used here and would garble others.
    for (size_t k = 0; k < st.Name.size(); k += 2) name.push_back(st.Name[k]);
    out += "; stream " + std::to_string(st.Type) + " '" + name + "'" +
           (st.unnamedData() ? " unnamed-data" : "") + (st.NonResident ? " runs" : " resident") +
           " size " + std::to_string(st.Size);
    for (int32_t k = 0; k < st.RunCount; ++k) {
      // The streams of a record share one run table, and each owns the RunCount entries from
      // FirstRun on. A run prints as length@start, so 4@100 is four clusters from cluster 100.
      const NtfsRun& r = s.Runs[size_t(st.FirstRun + k)];
      out += " " + std::to_string(r.RunLength) + "@" + std::to_string(r.RunStart);
    }
  }
  return out;
}

TEST(NtfsRecordSummary, Cases) {
  using Build = std::function<Buf()>;
  struct Case {
    const char* what;
    Build record;
    std::string summary;
  };
  // A file reference has the record number in its low 48 bits and a sequence number in the upper
  // 16. The summary must drop the 3 and report 0x1234, which is 4660.
  const uint64_t parent = (uint64_t(3) << 48) | 0x1234;  // a sequence number above the record
  // Values that don't fit their attribute are left out one by one and don't spoil the rest of the
  // summary. Name space 1 counts as long, 2 and 3 as short. Flags 0x10000020 fold to 0x30, shown
  // as 48. Run starts are absolute although stored as differences, so the run at cluster 50 after
  // the one at 100 is stored as -50.
  const Case cases[] = {
      {"the three times at 8, 16 and 24 of the value",
       [] { return Record().add(resident(0x10, standardInformation(1, 2, 3, 4))).finish(); },
       "base 0; times 2 3 4"},
      {"a standard information value too short for its times is left out",
       [] { return Record().add(resident(0x10, standardInformation(1, 2, 3, 4, 24))).finish(); },
       "base 0"},
      {"names with their name spaces, parents and both flag bytes",
       [&] {
         return Record()
             .add(resident(0x30, fileNameValue(parent, 0x10000020, 1, "Long name.txt")))
             .add(resident(0x30, fileNameValue(parent, 0x20, 2, "LONGNA~1.TXT")))
             .add(resident(0x30, fileNameValue(5, 0x06, 3, "BOTH")))
             .finish();
       },
       "base 0; long 'Long name.txt' in 4660 attr 48; short 'LONGNA~1.TXT' in 4660 attr 32; "
       "short 'BOTH' in 5 attr 6"},
      {"a file name whose value is too short to hold a name is left out",
       [] { return Record().add(resident(0x30, Buf(40, 0))).finish(); }, "base 0"},
      {"a resident value that claims more than its attribute holds is left out",
       [] {
         Buf a = resident(0x10, standardInformation(1, 2, 3, 4));
         // Offset 16 holds the length of a resident value; 4000 reaches far past this attribute
         // and past the whole record.
         put32(a, 16, 4000);
         return Record().add(a).finish();
       },
       "base 0"},
      {"an unnamed resident data stream: its value's length, no runs",
       [] { return Record().add(resident(0x80, Buf(300, 7))).finish(); },
       "base 0; stream 128 '' unnamed-data resident size 300"},
      {"non-resident streams: the bytes in use, the runs in clusters from absolute starts",
       [] {
         Buf data = nonResident(0x80, encodeRuns({{4, 100}, {2, 50}}));
         // Offset 48 holds the stream's size in bytes, which is what the summary reports and not
         // the space of its six clusters. The other two streams leave it at 0.
         put64(data, 48, 20000);
         Buf named = nonResident(0x80, encodeRuns({{1, 7}}), u16("$Bad"));
         Buf index = nonResident(0xA0, encodeRuns({{8, 900}}), u16("$I30"));
         return Record().add(data).add(named).add(index).finish();
       },
       "base 0; stream 128 '' unnamed-data runs size 20000 4@100 2@50; "
       "stream 128 '$Bad' runs size 0 1@7; stream 160 '$I30' runs size 0 8@900"},
      {"a name that does not lie in its attribute is empty, the stream still named",
       [] {
         Buf named = nonResident(0x80, encodeRuns({{1, 7}}), u16("$Bad"));
         // Offset 10 holds the position of the name. The stream must not be taken for the file's
         // unnamed data just because its name can't be read, and the expected line has no runs for
         // it either.
         put16(named, 10, 4000);
         return Record().add(named).finish();
       },
       "base 0; stream 128 '' runs size 0"},
      {"an extension record: the base record's 48 bits",
       [&] {
         Record r;
         // Offset 32 of the record header refers to the base record. It is 0 in a base record, as
         // in the other cases.
         put64(r.b, 32, parent);
         return r.add(resident(0x10, standardInformation(1, 2, 3, 4))).finish();
       },
       "base 4660; times 2 3 4"},
      {"no signature: nothing",
       [] {
         Buf b = Record().add(resident(0x10, standardInformation(1, 2, 3, 4))).finish();
         b[0] = 'B';
         return b;
       },
       "not a file record"},
  };
  fs::ntfs::RecordSummary s;  // one summary for every case: each starts afresh
  for (const Case& c : cases) {
    Buf b = c.record();
    // PrepareRecord comes first because finish() leaves sequence numbers at the sector ends, and
    // the summary needs the true bytes put back.
    fs::ntfs::SummarizeRecord(fs::ntfs::PrepareRecord(b.data(), b.size(), 2), s);
    EXPECT_EQ(Describe(s), c.summary) << c.what;
  }
}

// The fix-ups are applied before the summary: a name across the end of the first sector reads
// whole, with its true bytes.
TEST(NtfsRecordSummary, ANameAcrossTheSectorEndReadsItsTrueBytes) {
  Record r;
  // Filler that moves the next attribute close to the end of the first sector.
  r.add(resident(0x80, Buf(310, 0)));
  const size_t at = r.next;
  r.add(resident(0x30, fileNameValue(5, 0x20, 1, "a name across the sector end")));
  // These two checks guard the layout: after 24 bytes of attribute header and 66 of fixed value,
  // the name's 28 two-byte units must start before byte 510 and end after 512. If a change moved
  // the name, the test could pass without any fix-up inside it.
  ASSERT_LT(at + 24 + 66, 510u);
  ASSERT_GT(at + 24 + 66 + 2 * 28, 512u);
  Buf b = r.finish();
  fs::ntfs::RecordSummary s;
  fs::ntfs::SummarizeRecord(fs::ntfs::PrepareRecord(b.data(), b.size(), 2), s);
  ASSERT_EQ(s.Names.size(), 1u);
  EXPECT_EQ(s.Names[0].Name, "a name across the sector end");
}

}  // namespace
}  // namespace vexa
