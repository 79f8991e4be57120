#include "fs/ntfs.h"

#include "shell/program.h"

// Placeholder until the NTFS reader lands: NTFS partitions load as empty directories.
namespace vexa::fs {
void LoadNtfsRoot(Program&) {}
void LoadNtfsFolder(Program&) {}
double RecordToSector(Program&, Side, int32_t) { return 0; }
}  // namespace vexa::fs
