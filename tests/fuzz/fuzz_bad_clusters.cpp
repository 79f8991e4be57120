// The bad-cluster file's runs, as its record parser gives them from any bytes, applied to
// bitmaps (the record decoding itself is fuzz_ntfs_record's too).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/input_lists.h"
#include "model/program.h"
#include "ops/bad_clusters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buf(data, data + size);
  // A list in clusters is read from the input itself.
  auto lists = vexa::fuzz::ListsFromInput(data, size, size ? 1 + data[0] % 8 : 1);
  vexa::fs::ntfs::BadClusterParse out;
  vexa::fs::ntfs::ParseBadClusterRecord(buf.data(), buf.size(), size > 1 ? 1 + data[1] % 8 : 2,
                                        out, &lists);
  // The runs on bitmaps of a size from the input, as the copy applies them.
  vexa::Program p;
  p.ops.BadClusterRuns = out.runs;
  p.ops.BadClusterRunCount = int32_t(out.runs.size());
  p.disk.VolumeBitmapSectors = size > 2 ? data[2] % 16 : 0;
  p.disk.VolumeBitmap.assign(size_t(p.disk.VolumeBitmapSectors) * 512 + (size > 3 ? data[3] : 0),
                             0xFF);
  vexa::ops::ClearBadClusterBits(p);
  vexa::ops::MarkBadClusterBits(p);
  return 0;
}
