// A device read with read-ahead, for the inspector's one pass over a disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/device.h"

namespace vexa::inspect {

// The readers take a folder's index and directory clusters a few sectors at a time, in
// order: thousands of reads, each a system call. Where a read follows on from the last one,
// this reads a window of 64 KiB from there and serves what follows from it. A read
// elsewhere, a read as large as a window, and any read the window cannot give go to the
// device as they are, so results and failures are the device's own. (64 KiB takes the
// system calls of a folder of 20,000 names from thousands to dozens, and stays small enough
// for the allocator to reuse.)
class ReadAheadDevice : public platform::Device {
 public:
  explicit ReadAheadDevice(std::unique_ptr<platform::Device> inner);
  uint64_t size() const override { return inner_->size(); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override;
  platform::Geometry geometry() const override { return inner_->geometry(); }

  static constexpr size_t kWindow = size_t(64) << 10;

 private:
  std::unique_ptr<platform::Device> inner_;
  std::unique_ptr<uint8_t[]> window_;  // kWindow bytes once a window is read
  uint64_t windowPos_ = 0;
  size_t windowBytes_ = 0;  // 0: nothing held
  uint64_t lastEnd_ = UINT64_MAX;  // where the last read ended
};

}  // namespace vexa::inspect
