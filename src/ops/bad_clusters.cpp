#include "ops/bad_clusters.h"

#include "model/program.h"

namespace vexa::ops {

void ParseBadClusterRecord(uint8_t*, size_t, int32_t, BadClusterParse&, fs::ntfs::ListReader*) {}
void ParseBadClusterRecord(Program&, Side, fs::ntfs::ListReader*) {}
void ReadBadClusters(Program&, Side, const Partition&) {}
void ReadSystemBadClusters(Program&) {}
void ReadBackupBadClusters(Program&) {}
void ClearBadClusterBits(Program&) {}
void MarkBadClusterBits(Program&) {}

}  // namespace vexa::ops
