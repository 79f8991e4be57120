// The record walk with its attribute lists and run lists, over any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/input_lists.h"
#include "fs/ntfs_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace nt = vexa::fs::ntfs;
  std::vector<uint8_t> buf(data, data + size);
  nt::ApplyFixups(buf.data(), buf.size(), 2);
  vexa::platform::Bytes rec(buf);
  volatile int64_t sink = 0;
  std::vector<int32_t> pending;
  // A list in clusters is read from the input itself.
  auto lists = vexa::fuzz::ListsFromInput(data, size, size ? 1 + data[size - 1] % 8 : 1);
  nt::WalkAttributes(rec, [&](const nt::Attribute& a) {
    nt::AttributeListRecords(rec, a, uint16_t(a.type), 0, pending, &lists);
    sink = sink + int64_t(pending.size());
    for (bool fallback : {false, true})
      nt::DecodeRunList(rec, nt::RunListStart(rec, a, fallback), a.offset + a.length, 8,
                        [&](const vexa::SectorRun& r) { sink = sink + r.FirstSector + r.Sectors; });
  });
  for (const auto& r : nt::DecodeRuns(data, size, 3)) sink = sink + r.Sectors;
  return 0;
}
