// The bad-cluster file's record parser, and its runs applied to bitmaps, over any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/program.h"
#include "ops/bad_clusters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buf(data, data + size);
  // A list in clusters is read from the input itself, sector n at byte 512 n.
  vexa::fs::ntfs::ListReader lists;
  lists.sectorsPerCluster = size ? 1 + data[0] % 8 : 1;
  lists.load = [&](const std::vector<vexa::SectorRun>& runs, std::vector<uint8_t>& out) {
    out.clear();
    for (const vexa::SectorRun& r : runs) {
      const uint64_t from = uint64_t(uint32_t(r.FirstSector)) * 512;
      const uint64_t n = uint64_t(uint32_t(r.Sectors)) * 512;
      if (from > size || n > size - from) return false;
      out.insert(out.end(), data + from, data + from + n);
    }
    return true;
  };
  vexa::ops::BadClusterParse out;
  vexa::ops::ParseBadClusterRecord(buf.data(), buf.size(), size > 1 ? 1 + data[1] % 8 : 2, out,
                                   &lists);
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
