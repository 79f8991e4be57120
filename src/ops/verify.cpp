#include "ops/verify.h"

#include "model/program.h"

namespace vexa::ops {

void VerifyPartition(Program&, int) {}
void VerifyFatPartition(Program&) {}
void VerifyNtfsPartition(Program&) {}

}  // namespace vexa::ops
