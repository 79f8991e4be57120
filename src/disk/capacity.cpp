#include "disk/capacity.h"

#include "shell/program.h"

// Placeholder until the capacity summary lands.
namespace vexa::disk {
void SummarizeCapacity(Program&) {}
}  // namespace vexa::disk
