// The whole read path over a disk image: discovery, the partition tables, the boot sectors,
// the capacity summary (the volume bitmap and the FAT count), the roots and first folders
// of every partition on both sides, and the operations' reads (the backup's counting and the
// integrity check over every partition, the files backup's walk of the first). The input is
// the disk itself, or two disks, the system side's and the backup side's, with
// diskwalk::kBackupMark between them; the seeds are small disks made by the real tools
// (tests/fuzz/make-disk-seeds.sh), so that the cluster, record and index-buffer sizes are
// the input's own, as the fuzzer mutates them.
#include <cstddef>
#include <cstdint>

#include "fuzz/disk_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexa::Program p;
  p.useOpener(vexa::diskwalk::InputAsDrive0(data, size));
  vexa::diskwalk::Walk(p);
  if (p.io.openHandles() != 0) __builtin_trap();  // every load closes what it opened
  vexa::diskwalk::WalkOperations(p);
  if (p.io.openHandles() != 0) __builtin_trap();  // and every operation
  return 0;
}
