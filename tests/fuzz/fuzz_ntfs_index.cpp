// The index root and index buffer parsers on both sides, over any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/ntfs.h"
#include "model/program.h"

// Runs one input through the index root and index buffer parsers, system side first, then backup,
// into a folder model kept between calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vexa::Program* p = new vexa::Program();
  vexa::DirModel& d = p->fs.dir;
  d.PairCount = d.EntryCount = d.SystemPairEnd = d.FolderFirstPair = 0;
  vexa::fs::NtfsVolume v;
  v.RecordSectors = 2;
  // Independent of the input's length: a first byte of 19 claims 9 sectors, 4608 bytes, even when
  // fewer follow.
  const int32_t sectors = size ? int32_t(data[0] % 10) : 0;
  for (vexa::Side side : {vexa::Side::System, vexa::Side::Backup}) {
    // The pairs counted so far are the system side's.
    if (side == vexa::Side::Backup) d.SystemPairEnd = d.PairCount;
    vexa::fs::BeginFolderSide(*p, side);
    p->disk.side[size_t(vexa::idx(side))].Buffer.assign(data, data + size);
    vexa::fs::ParseIndexRoot(*p, side, v, 5);
    // Refilled so that the second parser starts from the input's own bytes.
    p->disk.side[size_t(vexa::idx(side))].Buffer.assign(data, data + size);
    vexa::fs::ParseIndexBuffer(*p, side, sectors);
    vexa::fs::EndFolderSide(*p, side);
  }
  return 0;
}
