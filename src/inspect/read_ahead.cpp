#include "inspect/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace vexa::inspect {

ReadAheadDevice::ReadAheadDevice(std::unique_ptr<platform::Device> inner)
    : inner_(std::move(inner)) {}

bool ReadAheadDevice::readAt(uint64_t pos, uint8_t* buf, size_t n) {
  if (n > 0 && windowBytes_ > 0 && pos >= windowPos_ && n <= windowBytes_ &&
      pos - windowPos_ <= windowBytes_ - n) {
    std::memcpy(buf, window_.get() + (pos - windowPos_), n);
    lastEnd_ = pos + n;
    return true;
  }
  const bool follows = pos == lastEnd_;
  const uint64_t size = inner_->size();
  const bool inside = pos <= size && n <= size - pos;
  lastEnd_ = inside ? pos + n : UINT64_MAX;
  // Out of order, empty, past the end or as large as a window: the device's own read (a
  // large read is not copied through the window).
  if (!follows || n == 0 || !inside || n >= kWindow) return inner_->readAt(pos, buf, n);
  const size_t bytes = size_t(std::min<uint64_t>(kWindow, size - pos));
  if (!window_) window_.reset(new uint8_t[kWindow]);
  if (!inner_->readAt(pos, window_.get(), bytes)) {
    // Something in the window could not be read: the read itself may still succeed.
    windowBytes_ = 0;
    return inner_->readAt(pos, buf, n);
  }
  windowPos_ = pos;
  windowBytes_ = bytes;
  std::memcpy(buf, window_.get(), n);
  return true;
}

}  // namespace vexa::inspect
