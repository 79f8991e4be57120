// The volume bitmap's record parser and the used-cluster count, over any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buf(data, data + size);
  vexa::fs::BitmapParse out;
  vexa::fs::ParseBitmapRecordBuffer(buf.data(), buf.size(), 2, size ? 1 + data[0] % 16 : 1, out);
  volatile uint32_t used = vexa::fs::CountUsedClusters(data, size, size ? uint32_t(data[size - 1]) * 997 : 0);
  (void)used;
  return 0;
}
