// A folder's NTFS names joined by their records, on index buffers built in memory: 30,000
// records, each with a DOS name and a long name listed after all the DOS names (so every long
// name looks up its record's pair), numbered one after the other, or j << 17 (numbers that
// share all their low bits), or for more than 32,767 records (j << 17) + 16 (the same, and
// none of them below 16 in its low 32 bits, where the metadata files are passed over). The
// time must stay linear in the entries whatever the numbers.
//
//   bench_ntfs_join [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fs/ntfs.h"
#include "model/program.h"

namespace {

using namespace vexa;
using Buf = std::vector<uint8_t>;

constexpr int kSectors = 8;

void put16(Buf& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put64(Buf& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Named {
  uint64_t record;
  std::string name;
  uint8_t space;  // 2 DOS, 1 Win32
};

// Index buffers of 8 sectors holding the entries in order, their update sequence arrays
// written as the volume keeps them.
std::vector<Buf> Buffers(const std::vector<Named>& entries) {
  std::vector<Buf> out;
  constexpr size_t first = 64;
  size_t at = 0;
  Buf b;
  auto finish = [&] {
    Buf last(16, 0);
    put16(last, 8, 16);
    last[12] = 2;
    std::copy(last.begin(), last.end(), b.begin() + long(at));
    for (int k = 0; k < kSectors; ++k) {  // the true sector ends go into the array
      b[42 + 2 * size_t(k)] = b[512 * size_t(k) + 510];
      b[43 + 2 * size_t(k)] = b[512 * size_t(k) + 511];
    }
    out.push_back(std::move(b));
  };
  for (const Named& n : entries) {
    const size_t len = (82 + 2 * n.name.size() + 7) & ~size_t(7);
    if (b.empty() || at + len + 16 > b.size()) {
      if (!b.empty()) finish();
      b.assign(512 * kSectors, 0);
      b[0] = 'I', b[1] = 'N', b[2] = 'D', b[3] = 'X';
      put16(b, 24, first - 24);
      at = first;
    }
    put64(b, at, n.record);
    put16(b, at + 8, uint32_t(len));
    b[at + 80] = uint8_t(n.name.size());
    b[at + 81] = n.space;
    for (size_t k = 0; k < n.name.size(); ++k) b[at + 82 + 2 * k] = uint8_t(n.name[k]);
    at += len;
  }
  if (!b.empty()) finish();
  return out;
}

std::vector<Buf> Folder(int records, int numbering) {
  std::vector<Named> entries;
  auto number = [&](int j) {
    if (numbering == 0) return uint64_t(15 + j);
    return (uint64_t(j) << 17) + (numbering == 2 ? 16 : 0);
  };
  for (int j = 1; j <= records; ++j) entries.push_back({number(j), "S" + std::to_string(j), 2});
  for (int j = 1; j <= records; ++j)
    entries.push_back({number(j), "long name " + std::to_string(j), 1});
  return Buffers(entries);
}

// One system side of the folder: range(0) records, range(1) the numbering (0 one after the
// other, 1 j << 17, 2 (j << 17) + 16).
void BM_NtfsJoin(benchmark::State& state) {
  const int records = int(state.range(0));
  const std::vector<Buf> buffers = Folder(records, int(state.range(1)));
  Program p;
  p.disk.SectorsPerRecord = 2;
  for (auto _ : state) {
    DirModel& d = p.fs.dir;
    d.PairCount = d.EntryCount = 0;
    fs::BeginFolderSide(p, Side::System);
    for (const Buf& b : buffers) {
      p.disk.SystemBuffer() = b;
      fs::ParseIndexBuffer(p, Side::System, kSectors);
    }
    fs::EndFolderSide(p, Side::System);
    if (d.PairCount != records) state.SkipWithError("the pairs are not one a record");
    benchmark::DoNotOptimize(d.Pairs.data());
  }
  state.SetComplexityN(records);
  state.counters["entries"] = double(2 * records);
}
BENCHMARK(BM_NtfsJoin)
    ->ArgNames({"records", "numbering"})
    ->Args({30000, 0})
    ->Args({30000, 1})
    ->Args({30000, 2})
    ->Args({60000, 2})
    ->Args({120000, 2})
    ->Args({120000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
