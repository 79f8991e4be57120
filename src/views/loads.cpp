/*
 * Wraps each directory load in a closure that borrows the caller's Program, valid because the call
 * waits.
 */
#include "views/loads.h"

#include "fs/dirmodel.h"
#include "kit/worker.h"

namespace vexa::views {

void ReadSelectedPartition(Program& p) {
  kit::RunOffWindowThread([&p] { fs::LoadSelectedPartition(p); });
}

void ReadFolder(Program& p) {
  kit::RunOffWindowThread([&p] { fs::LoadFolder(p); });
}

}  // namespace vexa::views
