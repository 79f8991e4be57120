// FAT16 directory loads through the program's own steps, on an image built by mkfs.fat and
// mtools at start: a root of 512 entries, a folder of 5,000, and the pair order alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "model/program.h"

namespace {

using vexa::Program;

// Builds (once) a disk with a FAT16 primary at sector 63: 512 files in the root, 5,000 in BIG.
const std::string& Image() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/vexa-bench-fat." + std::to_string(getpid());
    std::string img = dir + "/disk.img";
    std::string script = dir + ".sh";
    FILE* f = std::fopen(script.c_str(), "w");
    if (!f) return std::string();
    std::fprintf(f, "%s",
                 ("set -e; export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin\n"
                  "mkdir -p " + dir + "; cd " + dir + "\n" +
                  R"(truncate -s $((128457*512)) part.img
mkfs.fat -F 16 -R 1 -a -f 2 -h 63 -g 255/63 --invariant -i 0BE4C4F0 -s 4 part.img >/dev/null
truncate -s $((128520*512)) disk.img; echo '63,128457,6' | sfdisk -q disk.img >/dev/null
dd if=part.img of=disk.img bs=512 seek=63 conv=notrunc,sparse status=none; rm part.img
mkdir -p root big/BIG; for i in $(seq 1 511); do echo $i > root/r$i.txt; done
for i in $(seq 1 5000); do echo $i > big/BIG/file$i.dat; done
touch -d '2003-01-09 00:05' root/* big/BIG/* big/BIG
mcopy -s -m -i disk.img@@63S big/BIG root/* ::/
rm -rf root big
)").c_str());
    std::fclose(f);
    int rc = std::system(("bash " + script).c_str());
    std::remove(script.c_str());
    if (rc != 0) return std::string();
    return img;
  }();
  return path;
}

// A Program on the image with the volume list built as at start-up.
std::unique_ptr<Program> Prepared() {
  auto p = std::make_unique<Program>();
  p->useOpener(std::make_unique<vexa::platform::DriveMap>(std::vector<std::string>{Image()},
                                                          std::map<char, std::string>{}));
  vexa::fs::LoadSystemDisks(*p);
  p->disk.VolumeList[0].PartitionFlags |= 2;
  p->State.SelectedPartition = 0;
  return p;
}

void BM_LoadRoot512(benchmark::State& state) {
  if (Image().empty()) return state.SkipWithError("image not built");
  auto p = Prepared();
  for (auto _ : state) {
    vexa::fs::LoadSelectedPartition(*p);
    benchmark::DoNotOptimize(p->fs.dir.PairCount);
  }
  if (p->fs.dir.PairCount != 512) state.SkipWithError("root does not hold 512 pairs");
  state.counters["pairs"] = p->fs.dir.PairCount;
}
BENCHMARK(BM_LoadRoot512)->Unit(benchmark::kMillisecond);

void BM_LoadFolder5000(benchmark::State& state) {
  if (Image().empty()) return state.SkipWithError("image not built");
  auto p = Prepared();
  vexa::fs::LoadSelectedPartition(*p);
  vexa::DirModel& d = p->fs.dir;
  int32_t big = -1;
  for (int32_t i = 0; i < d.PairCount; ++i)
    if (d.Pairs[size_t(i)].Name == "BIG         ") big = i;
  if (big < 0) return state.SkipWithError("no BIG folder");
  int32_t sys = d.Entries[size_t(d.Pairs[size_t(big)].SystemEntry)].Start;
  int32_t bak = d.Entries[size_t(d.Pairs[size_t(big)].BackupEntry)].Start;
  d.PathDepth = 1;
  d.levelAt(1).Name = "BIG";
  for (auto _ : state) {
    d.SystemFolderStart = sys;
    d.BackupFolderStart = bak;
    vexa::fs::LoadFolder(*p);
    benchmark::DoNotOptimize(d.PairCount);
  }
  if (d.PairCount != 5000) state.SkipWithError("folder does not hold 5000 pairs");
  state.counters["pairs"] = d.PairCount;
}
BENCHMARK(BM_LoadFolder5000)->Unit(benchmark::kMillisecond);

// The order alone, for lists far longer than a folder: a files-backup walk sorts all of them.
// range(1) = 1: names repeat (many folders' files in one list), 0: every name differs.
void BM_SortPairs(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool repeats = state.range(1) != 0;
  vexa::DirModel base;
  std::mt19937 rng(11);
  for (int i = 0; i < n; ++i) {
    vexa::DirEntry& e = base.entryAt(base.EntryCount);
    e.Attributes = rng() % 10 == 0 ? 0x10 : 0x20;
    vexa::EntryPair& pr = base.pairAt(base.PairCount++);
    char name[16];
    unsigned v = repeats ? unsigned(rng() % unsigned(n / 4 + 1)) : unsigned(i) * 7919u % 10000000u;
    std::snprintf(name, sizeof name, "F%07u.TXT", v);
    pr.Name = name;
    pr.PairFlags = 3;
    pr.SystemEntry = pr.BackupEntry = base.EntryCount++;
  }
  for (auto _ : state) {
    state.PauseTiming();
    vexa::DirModel d = base;
    state.ResumeTiming();
    vexa::fs::SortPairs(d);
    benchmark::DoNotOptimize(d.Pairs.data());
  }
}
BENCHMARK(BM_SortPairs)
    ->Args({5000, 0})
    ->Args({40000, 0})
    ->Args({5000, 1})
    ->Args({40000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
