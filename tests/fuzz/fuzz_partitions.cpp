// Drive discovery, the partition tables with their extended chains, the boot sectors and the
// volume list over fuzzer bytes.
//
// Input: 4 header bytes (drive count, heads, sectors per track, media type and sector size),
// then sector contents. Every sector of every drive, however far out a chain points, reads one
// of the input's 512-byte blocks (sector number modulo the block count), so chains, boot
// sectors and volumes all see fuzzer data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "platform/device.h"
#include "model/program.h"

namespace {

class BlockDevice : public vexa::platform::Device {
 public:
  BlockDevice(const std::vector<uint8_t>& blocks, vexa::platform::Geometry g, uint64_t salt)
      : blocks_(blocks), geometry_(g), salt_(salt) {}
  uint64_t size() const override { return uint64_t(1) << 41; }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    if (blocks_.empty() || pos > size() || n > size() - pos) return false;
    const size_t count = blocks_.size() / 512;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = pos + i;
      const size_t block = size_t((at / 512 + salt_) % count);
      buf[i] = blocks_[block * 512 + size_t(at % 512)];
    }
    return true;
  }
  vexa::platform::Geometry geometry() const override { return geometry_; }

 private:
  const std::vector<uint8_t>& blocks_;
  vexa::platform::Geometry geometry_;
  uint64_t salt_;
};

class BlockOpener : public vexa::platform::DeviceOpener {
 public:
  BlockOpener(const std::vector<uint8_t>& blocks, int drives, vexa::platform::Geometry g)
      : blocks_(blocks), drives_(drives), geometry_(g) {}
  std::unique_ptr<vexa::platform::Device> open(const std::string& name, std::string*) override {
    const int n = vexa::platform::physicalDriveNumber(name);
    const char letter = vexa::platform::volumeLetter(name);
    if (n >= 0 && n < drives_) return std::make_unique<BlockDevice>(blocks_, geometry_, uint64_t(n));
    if (letter >= 'C' && letter < 'C' + 4)
      return std::make_unique<BlockDevice>(blocks_, geometry_, uint64_t(letter));
    return nullptr;
  }

 private:
  const std::vector<uint8_t>& blocks_;
  int drives_;
  vexa::platform::Geometry geometry_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 + 512) return 0;
  static std::vector<uint8_t> blocks;
  blocks.assign(data + 4, data + 4 + (size - 4) / 512 * 512);
  vexa::platform::Geometry g;
  g.cylinders = int64_t(data[0]) * 977;
  g.tracksPerCylinder = data[1];
  g.sectorsPerTrack = data[2];
  g.mediaType = (data[3] & 1) ? vexa::platform::kMediaRemovable : vexa::platform::kMediaFixed;
  // Sectors of 4096 bytes, of 512, or of the size the tables show (an image's).
  g.bytesPerSector = (data[3] & 2) ? 4096 : (data[3] & 4) ? 0 : 512;

  vexa::Program p;
  p.useOpener(std::make_unique<BlockOpener>(blocks, 1 + data[0] % 3, g));
  vexa::disk::DiscoverDrives(p);
  vexa::disk::ReadPartitionTables(p);
  vexa::disk::BuildVolumeList(p);
  if (p.disk.VolumeList.size() < size_t(p.disk.PartitionCount) + 1) __builtin_trap();
  if (p.io.openHandles() != 0) __builtin_trap();
  return 0;
}
