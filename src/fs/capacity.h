// The capacity summary: used clusters of every FAT16 and NTFS partition, and Legend1's sentence.
#pragma once

#include <string>

namespace vexa {
struct Program;
}

namespace vexa::fs {

void SummarizeCapacity(Program& p);

}  // namespace vexa::fs
