#include "ops/backup.h"

#include "model/program.h"

namespace vexa::ops {

void BackupPartition(Program&, int) {}
bool RestorePartition(Program&, int) { return false; }
void CopyFatPartition(Program&) {}
void CopyNtfsPartition(Program&) {}
std::string IntegrityWarningText(const std::string& result) { return result; }
void ReleaseWorkArrays(Program&) {}

}  // namespace vexa::ops
