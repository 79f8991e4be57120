// An attribute list in clusters, for the fuzz targets: its runs are read from the input itself,
// sector n at byte 512 n; a run beyond the input fails the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/ntfs_record.h"

namespace vexa::fuzz {

inline fs::ntfs::ListReader ListsFromInput(const uint8_t* data, size_t size,
                                           int32_t sectorsPerCluster) {
  fs::ntfs::ListReader lists;
  lists.sectorsPerCluster = sectorsPerCluster;
  lists.load = [data, size](const std::vector<SectorRun>& runs, std::vector<uint8_t>& out) {
    out.clear();
    for (const SectorRun& r : runs) {
      // Runs lead no further than 2^52 sectors: their bytes fit 64 bits.
      if (r.FirstSector < 0 || r.Sectors < 0) return false;
      const uint64_t from = uint64_t(r.FirstSector) * 512;
      const uint64_t n = uint64_t(r.Sectors) * 512;
      if (from > size || n > size - from) return false;
      out.insert(out.end(), data + from, data + from + n);
    }
    return true;
  };
  return lists;
}

}  // namespace vexa::fuzz
