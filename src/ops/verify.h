// The verify: the partition's units (every cluster of a FAT16 partition, every track of an
// NTFS one) stepped over on the progress map in the verify colour. The backup disk is
// simulated, so it reads nothing.
#pragma once

namespace vexa {
struct Program;
}

namespace vexa::ops {

// The verify of the partition at `partition` in the volume list (the tour's is 0, C:), into the
// progress view that the caller has brought up: the status lines, the estimate from its
// VerifySeconds, the body by its type, the final elapsed time. On return the progress view
// still shows the finished verify.
void VerifyPartition(Program& p, int partition = 0);
// The bodies, on CurrentPartition. They store VerifySeconds.
void VerifyFatPartition(Program& p);
void VerifyNtfsPartition(Program& p);

}  // namespace vexa::ops
