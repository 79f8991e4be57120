// The test devices: disks held in memory (whole images or single sectors over a nominal
// size), a drive whose later reads give an older image's bytes (the system side and the backup
// side of one disk), a drive that refuses chosen sectors, a slow drive, and an opener that
// makes a fresh device for each open from a factory. Header only and free of the test
// framework, so that the fuzz targets use the same devices as the tests.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace vexa::test {

// A disk image's bytes, shared by every device opened on it.
using Image = std::shared_ptr<const std::vector<uint8_t>>;

inline platform::Geometry Geo(int64_t cyl, uint32_t heads, uint32_t spt,
                              int32_t media = platform::kMediaFixed) {
  platform::Geometry g;
  g.cylinders = cyl;
  g.tracksPerCylinder = heads;
  g.sectorsPerTrack = spt;
  g.mediaType = media;
  return g;
}

// The geometry the file layer gives an image: 255 heads, 63 sectors, cylinders from the size.
inline platform::Geometry LegacyGeometry(uint64_t bytes) {
  return Geo(int64_t(bytes / (255ull * 63 * 512)), 255, 63);
}

// The reads a device was asked for, kept where a test looks at them; shared by every device
// an opener opens, so that it outlives them.
struct ReadLog {
  uint64_t count = 0;   // every read asked for
  uint64_t failed = 0;  // the reads a failing device refused
  bool keepPlaces = false;
  std::vector<std::pair<uint64_t, size_t>> places;  // byte position and length, when kept
  void note(uint64_t pos, size_t n) {
    ++count;
    if (keepPlaces) places.push_back({pos, n});
  }
};

// A device held in memory. Either a whole image (shared, or bytes the caller keeps alive, as a
// fuzzer's input), or single sectors over a nominal size (copies share the sectors; sectors
// never written read as zeros). Reads past the size fail and leave the buffer untouched, as on
// a real device.
class MemDevice : public platform::Device {
 public:
  MemDevice(uint64_t size, platform::Geometry g)
      : size_(size), g_(g), sectors_(std::make_shared<std::map<uint64_t, std::vector<uint8_t>>>()) {}
  explicit MemDevice(Image bytes) : MemDevice(bytes, LegacyGeometry(bytes->size())) {}
  MemDevice(Image bytes, platform::Geometry g)
      : size_(bytes->size()), g_(g), data_(bytes->data()), keep_(std::move(bytes)) {}
  // The bytes at `data`, which must outlive the device.
  static MemDevice Borrowing(const uint8_t* data, size_t size) {
    MemDevice d(size, LegacyGeometry(size));
    d.sectors_.reset();
    d.data_ = data;
    return d;
  }

  uint64_t size() const override { return size_; }
  platform::Geometry geometry() const override { return g_; }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    ++reads;
    if (log) log->note(pos, n);
    if (pos > size_ || n > size_ - pos) return false;
    if (!sectors_) {
      if (n) std::memcpy(buf, data_ + pos, n);
      return true;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = pos + i;
      auto it = sectors_->find(at / 512);
      buf[i] = it == sectors_->end() ? 0 : it->second[at % 512];
    }
    return true;
  }

  // A sector of a sector-by-sector device (not of a whole image), made (as zeros) when first
  // asked for.
  std::vector<uint8_t>& sector(uint64_t s) {
    auto& v = (*sectors_)[s];
    v.resize(512);
    return v;
  }
  // The sector as written, or null where it never was.
  const std::vector<uint8_t>* held(uint64_t s) const {
    if (!sectors_) return nullptr;
    auto it = sectors_->find(s);
    return it == sectors_->end() ? nullptr : &it->second;
  }

  uint64_t reads = 0;       // reads of this device
  ReadLog* log = nullptr;   // and of every device that shares the log

 private:
  uint64_t size_;
  platform::Geometry g_;
  std::shared_ptr<std::map<uint64_t, std::vector<uint8_t>>> sectors_;
  const uint8_t* data_ = nullptr;
  Image keep_;
};

// One drive with two faces: the first read of a place answers from the system image, every
// later read of it from the backup image, as the same drive read by the system side and then
// by the backup side after it changed in between.
class TwoFacedDevice : public platform::Device {
 public:
  TwoFacedDevice(Image system, Image backup) : a_(std::move(system)), b_(std::move(backup)) {}
  uint64_t size() const override { return a_->size(); }
  platform::Geometry geometry() const override { return LegacyGeometry(a_->size()); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    ++reads;
    const Image& from = seen_.insert(pos).second ? a_ : b_;
    if (pos > from->size() || n > from->size() - pos) return false;
    if (n) std::memcpy(buf, from->data() + pos, n);
    return true;
  }
  uint64_t reads = 0;

 private:
  Image a_, b_;
  std::set<uint64_t> seen_;
};

// The places a failing device refuses: every read that touches one of the sectors or one of
// the byte ranges [from, to). Shared, so that a test can choose them after the drive is open.
struct BadPlaces {
  std::set<uint64_t> sectors;
  std::vector<std::pair<uint64_t, uint64_t>> byteRanges;
  bool touched(uint64_t pos, size_t n) const {
    if (n == 0) return false;
    auto it = sectors.lower_bound(pos / 512);
    if (it != sectors.end() && *it * 512 < pos + n) return true;
    for (const auto& [from, to] : byteRanges)
      if (pos < to && pos + n > from) return true;
    return false;
  }
};
using Bad = std::shared_ptr<BadPlaces>;
inline Bad BadSectors(std::set<uint64_t> sectors) {
  auto b = std::make_shared<BadPlaces>();
  b->sectors = std::move(sectors);
  return b;
}
inline Bad BadBytes(uint64_t from, uint64_t to) {
  auto b = std::make_shared<BadPlaces>();
  b->byteRanges.push_back({from, to});
  return b;
}

// Another device whose reads touching a bad place fail with the buffer zeroed, as a drive's
// bad sectors do; every read is noted in `log` when there is one.
class FailingDevice : public platform::Device {
 public:
  FailingDevice(std::unique_ptr<platform::Device> inner, Bad bad, ReadLog* log = nullptr)
      : inner_(std::move(inner)), bad_(std::move(bad)), log_(log) {}
  uint64_t size() const override { return inner_->size(); }
  platform::Geometry geometry() const override { return inner_->geometry(); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    ++reads;
    if (log_) log_->note(pos, n);
    if (bad_ && bad_->touched(pos, n)) {
      if (log_) ++log_->failed;
      std::fill(buf, buf + n, uint8_t(0));
      return false;
    }
    return inner_->readAt(pos, buf, n);
  }
  uint64_t reads = 0;

 private:
  std::unique_ptr<platform::Device> inner_;
  Bad bad_;
  ReadLog* log_;
};

// Another device whose every read first waits: `wait` moves a test's clock on (what a slow
// disk shows, without the real time passing), or sleeps.
class SlowDevice : public platform::Device {
 public:
  SlowDevice(std::unique_ptr<platform::Device> inner, std::function<void()> wait)
      : inner_(std::move(inner)), wait_(std::move(wait)) {}
  uint64_t size() const override { return inner_->size(); }
  platform::Geometry geometry() const override { return inner_->geometry(); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    if (wait_) wait_();
    return inner_->readAt(pos, buf, n);
  }

 private:
  std::unique_ptr<platform::Device> inner_;
  std::function<void()> wait_;
};
inline std::function<void()> Sleeping(std::chrono::microseconds delay) {
  return [delay] { std::this_thread::sleep_for(delay); };
}

// Opens drive n and volume L from factories (a missing or empty one: the name does not open),
// a fresh device for each open so that handles are independent.
class FactoryOpener : public platform::DeviceOpener {
 public:
  using Factory = std::function<std::unique_ptr<platform::Device>()>;
  FactoryOpener() = default;
  explicit FactoryOpener(Factory drive0) { drives.push_back(std::move(drive0)); }
  std::unique_ptr<platform::Device> open(const std::string& name, std::string* why) override {
    ++opens;
    const int n = platform::physicalDriveNumber(name);
    if (n >= 0 && size_t(n) < drives.size() && drives[size_t(n)]) return drives[size_t(n)]();
    const char l = platform::volumeLetter(name);
    if (l && volumes.count(l) && volumes[l]) return volumes[l]();
    if (why) *why = "no such drive";
    return nullptr;
  }
  std::vector<Factory> drives;
  std::map<char, Factory> volumes;
  int opens = 0;
  ReadLog log;  // for the factories' devices to note their reads in
};

// Factories.
// A copy of `proto` (a sector-by-sector device shares its sectors with its copies).
inline FactoryOpener::Factory Mem(const MemDevice& proto) {
  return [proto]() { return std::make_unique<MemDevice>(proto); };
}
// The image; with a backup image, the two-faced drive over both.
inline FactoryOpener::Factory Mem(Image system, Image backup = nullptr) {
  return [system, backup]() -> std::unique_ptr<platform::Device> {
    if (backup) return std::make_unique<TwoFacedDevice>(system, backup);
    return std::make_unique<MemDevice>(system);
  };
}
// Bytes the caller keeps alive, with every read noted in `log`.
inline FactoryOpener::Factory Borrowed(const uint8_t* data, size_t size, ReadLog* log = nullptr) {
  return [data, size, log]() {
    auto d = std::make_unique<MemDevice>(MemDevice::Borrowing(data, size));
    d->log = log;
    return d;
  };
}

// A file with another geometry than the file layer gives.
class FileWithGeometry : public platform::Device {
 public:
  FileWithGeometry(std::unique_ptr<platform::FileDevice> f, platform::Geometry g)
      : f_(std::move(f)), g_(g) {}
  uint64_t size() const override { return f_->size(); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override { return f_->readAt(pos, buf, n); }
  platform::Geometry geometry() const override { return g_; }

 private:
  std::unique_ptr<platform::FileDevice> f_;
  platform::Geometry g_;
};
inline FactoryOpener::Factory FileAs(const std::string& path, platform::Geometry g) {
  return [path, g]() -> std::unique_ptr<platform::Device> {
    auto f = platform::FileDevice::open(path, nullptr);
    if (!f) return nullptr;
    return std::make_unique<FileWithGeometry>(std::move(f), g);
  };
}
// The file, read only.
inline FactoryOpener::Factory File(const std::string& path) {
  return [path]() -> std::unique_ptr<platform::Device> {
    return platform::FileDevice::open(path, nullptr);
  };
}
// What `inner` opens, refusing the bad places and noting every read in `log`.
inline FactoryOpener::Factory Failing(FactoryOpener::Factory inner, Bad bad, ReadLog* log = nullptr) {
  return [inner, bad, log]() -> std::unique_ptr<platform::Device> {
    auto d = inner ? inner() : nullptr;
    if (!d) return nullptr;
    return std::make_unique<FailingDevice>(std::move(d), bad, log);
  };
}
// What `inner` opens, each read waiting first.
inline FactoryOpener::Factory Slow(FactoryOpener::Factory inner, std::function<void()> wait) {
  return [inner, wait]() -> std::unique_ptr<platform::Device> {
    auto d = inner ? inner() : nullptr;
    if (!d) return nullptr;
    return std::make_unique<SlowDevice>(std::move(d), wait);
  };
}

}  // namespace vexa::test
