// The file-record decoding of every user over any bytes: the attribute walk with its attribute
// lists and run lists, the record summary the files backup compares, the bad-cluster stream
// and the volume bitmap's data runs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/bitmap.h"
#include "fs/ntfs_record.h"
#include "fuzz/input_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace nt = vexa::fs::ntfs;
  std::vector<uint8_t> buf(data, data + size);
  nt::ApplyFixups(buf.data(), buf.size(), 2);
  vexa::platform::Bytes rec(buf);
  // What the decoders return is summed into one value that the compiler cannot drop; in
  // unsigned arithmetic, since the values are anything the input says.
  volatile uint64_t sink = 0;
  auto keep = [&sink](uint64_t v) { sink = sink + v; };
  std::vector<int32_t> pending;
  // A list in clusters is read from the input itself.
  const int32_t spc = size ? 1 + data[size - 1] % 8 : 1;
  auto lists = vexa::fuzz::ListsFromInput(data, size, spc);
  nt::WalkAttributes(rec, [&](const nt::Attribute& a) {
    nt::AttributeListRecords(rec, a, uint16_t(a.type), 0, pending, &lists);
    keep(pending.size());
    for (bool fallback : {false, true})
      nt::DecodeRunList(rec, nt::RunListStart(rec, a, fallback), a.offset + a.length, 8,
                        [&](const vexa::SectorRun& r) {
                          keep(uint64_t(r.FirstSector) + uint64_t(r.Sectors));
                        });
  });
  for (const auto& r : nt::DecodeRuns(data, size, 3)) keep(uint64_t(r.Sectors));

  // The summary: every stream's runs lie in the summary's run list.
  nt::RecordSummary summary;
  nt::SummarizeRecord(rec, summary);
  for (const nt::RecordName& n : summary.Names) keep(n.Name.size());
  for (const nt::RecordStream& st : summary.Streams) {
    if (st.FirstRun < 0 || st.RunCount < 0 ||
        size_t(st.FirstRun) + size_t(st.RunCount) > summary.Runs.size())
      __builtin_trap();
    keep(uint64_t(st.Size));
  }

  // The bad-cluster stream and the bitmap's runs, each over its own copy (the fix-ups are
  // applied in place), with records of one to eight sectors.
  const int32_t spr = size > 1 ? 1 + data[1] % 8 : 2;
  std::vector<uint8_t> bad(data, data + size);
  auto badLists = vexa::fuzz::ListsFromInput(data, size, spc);
  nt::BadClusterParse badOut;
  nt::ParseBadClusterRecord(bad.data(), bad.size(), spr, badOut, &badLists);
  keep(badOut.runs.size());
  std::vector<uint8_t> bitmap(data, data + size);
  auto bitmapLists = vexa::fuzz::ListsFromInput(data, size, spc);
  vexa::fs::BitmapParse bitmapOut;
  vexa::fs::ParseBitmapRecordBuffer(bitmap.data(), bitmap.size(), spr, spc, bitmapOut,
                                    &bitmapLists);
  keep(uint64_t(bitmapOut.sectors));
  return 0;
}
