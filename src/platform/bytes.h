// Little-endian readers over a byte span with bounds checks. Every on-disk field is read
// through these: a field that lies outside the span reads as 0, never outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::platform {

class Bytes {
 public:
  Bytes() = default;
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit Bytes(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  bool has(size_t off, size_t n) const { return off <= size_ && n <= size_ - off; }

  uint8_t u8(size_t off) const { return has(off, 1) ? data_[off] : 0; }
  uint16_t u16(size_t off) const {
    return has(off, 2) ? uint16_t(data_[off] | (data_[off + 1] << 8)) : 0;
  }
  uint32_t u32(size_t off) const {
    if (!has(off, 4)) return 0;
    return uint32_t(data_[off]) | (uint32_t(data_[off + 1]) << 8) |
           (uint32_t(data_[off + 2]) << 16) | (uint32_t(data_[off + 3]) << 24);
  }
  uint64_t u64(size_t off) const {
    if (!has(off, 8)) return 0;
    return uint64_t(u32(off)) | (uint64_t(u32(off + 4)) << 32);
  }
  // n bytes (0..8) little-endian, unsigned.
  uint64_t uN(size_t off, unsigned n) const {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= uint64_t(u8(off + i)) << (8 * i);
    return v;
  }
  // n bytes (1..8) little-endian, sign-extended from the field's own width.
  int64_t sN(size_t off, unsigned n) const {
    if (n == 0) return 0;
    uint64_t v = uN(off, n);
    if (n < 8 && (v >> (8 * n - 1)) & 1) v |= ~uint64_t(0) << (8 * n);
    return int64_t(v);
  }
  bool matches(size_t off, const char* sig, size_t n) const {
    if (!has(off, n)) return false;
    for (size_t i = 0; i < n; ++i)
      if (data_[off + i] != uint8_t(sig[i])) return false;
    return true;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vexa::platform
