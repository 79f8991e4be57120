// The inspector's read-ahead gives every read the bytes and the result the device itself
// gives, while sequential reads reach the device in a few large pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "inspect/read_ahead.h"
#include "support/devices.h"

namespace vexa {
namespace {

using inspect::ReadAheadDevice;

// A device in memory with a byte pattern, an optional range it refuses to read, and a count
// of the reads that reach it.
std::unique_ptr<test::FailingDevice> PatternDevice(size_t size, size_t badFrom = 0, size_t badTo = 0) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(size);
  for (size_t i = 0; i < size; ++i) (*bytes)[i] = uint8_t(i * 131 + (i >> 9));
  auto mem = std::make_unique<test::MemDevice>(bytes, platform::Geometry{7, 12, 255, 63, 512});
  return std::make_unique<test::FailingDevice>(std::move(mem), test::BadBytes(badFrom, badTo));
}

struct Read {
  uint64_t pos;
  size_t n;
};

// Each read through the read-ahead against the same read on a device of its own: the same
// result, the same bytes, and an untouched buffer where the read fails.
void expectSameReads(const std::vector<Read>& reads, size_t size, size_t badFrom = 0,
                     size_t badTo = 0) {
  ReadAheadDevice ahead{PatternDevice(size, badFrom, badTo)};
  auto direct = PatternDevice(size, badFrom, badTo);
  for (const Read& r : reads) {
    SCOPED_TRACE(testing::Message() << "read of " << r.n << " at " << r.pos);
    std::vector<uint8_t> a(r.n + 1, 0xEE), b(r.n + 1, 0xEE);
    EXPECT_EQ(ahead.readAt(r.pos, a.data(), r.n), direct->readAt(r.pos, b.data(), r.n));
    EXPECT_EQ(a, b);
  }
}

TEST(ReadAhead, SequentialReadsGiveTheDevicesBytesInFewReads) {
  constexpr size_t kSize = size_t(6) << 20;
  auto device = PatternDevice(kSize);
  const test::FailingDevice* inner = device.get();
  ReadAheadDevice ahead{std::move(device)};
  auto direct = PatternDevice(kSize);
  std::vector<uint8_t> a(4096), b(4096);
  int readsMade = 0;
  for (uint64_t pos = 0; pos + 4096 <= kSize; pos += 4096) {
    ASSERT_TRUE(ahead.readAt(pos, a.data(), 4096));
    ASSERT_TRUE(direct->readAt(pos, b.data(), 4096));
    ASSERT_EQ(a, b) << "at " << pos;
    ++readsMade;
  }
  // 1536 reads of 4 KiB: the first alone, then one window of 64 KiB for each sixteen.
  EXPECT_EQ(readsMade, 1536);
  EXPECT_LE(inner->reads, 1u + 1536 / 16 + 1);
  EXPECT_EQ(ahead.size(), kSize);
  EXPECT_EQ(ahead.geometry().cylinders, 7);
}

TEST(ReadAhead, EveryKindOfReadGivesWhatTheDeviceGives) {
  constexpr size_t kSize = (size_t(3) << 20) + 1234;  // not a whole number of windows
  const std::vector<Read> cases = {
      // Runs of sectors and clusters, crossing the edges of windows.
      {0, 512}, {512, 512}, {1024, 3072}, {4096, 65536}, {69632, 512}, {70144, 200000},
      // Back to a place inside the last window, and before it.
      {70144, 100}, {1000, 24},
      // Reads at the end: up to it, across it, from it, beyond it.
      {kSize - 4096, 4096}, {kSize - 100, 200}, {kSize, 0}, {kSize, 1}, {kSize + 10, 5},
      // Empty reads, and a read as large as a window.
      {300, 0}, {0, size_t(64) << 10}, {size_t(64) << 10, 4096}, {(size_t(64) << 10) + 4096, 4096},
      {0, size_t(1) << 20}, {size_t(1) << 20, 4096}, {(size_t(1) << 20) + 4096, 4096}};
  expectSameReads(cases, kSize);

  // Random runs of reads, each sometimes following on from the last.
  std::mt19937 rng(3);
  std::vector<Read> random;
  uint64_t pos = 0;
  for (int i = 0; i < 3000; ++i) {
    if (rng() % 5 == 0) pos = rng() % (kSize + 100);
    const size_t n = 1 + rng() % 9000;
    random.push_back({pos, n});
    pos += n;
  }
  expectSameReads(random, kSize);
}

TEST(ReadAhead, ABadRangeFailsOnlyTheReadsThatTouchIt) {
  constexpr size_t kSize = size_t(2) << 20;
  // A refused range 200 KiB in: the windows that would hold it cannot be read, the reads
  // around it still can, and the reads of it fail as they do on the device.
  std::vector<Read> reads;
  for (uint64_t pos = 0; pos < 400 * 1024; pos += 4096) reads.push_back({pos, 4096});
  expectSameReads(reads, kSize, 200 * 1024, 200 * 1024 + 600);
}

}  // namespace
}  // namespace vexa
