// NTFS loads and the capacity summary on images made by mkntfs and the populate helper.
// The images are built once into VEXATOUR_BENCH_DIR (default /tmp/vexatour-bench) and reused.
//
//   bench_ntfs [--benchmark_filter=...]
//
// Needs mkntfs, faketime, gcc and libntfs-3g (the populate helper is built from its source).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <string>

#include "fs/capacity.h"
#include "fs/dirmodel.h"
#include "platform/device.h"
#include "model/program.h"

namespace {

using namespace vexa;

std::string benchDir() {
  const char* d = std::getenv("VEXATOUR_BENCH_DIR");
  return d ? d : "/tmp/vexatour-bench";
}

// A path that cannot be reached, for whatever reason, counts as absent.
bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

bool sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// Compiles the helper on first need and then reuses the binary for as long as it stays in the
// bench directory, so after an edit to its source the old binary has to be deleted.
std::string populateTool() {
  const std::string tool = benchDir() + "/ntfs-populate";
  if (exists(tool)) return tool;
  std::string src = __FILE__;
  src = src.substr(0, src.rfind('/')) + "/../tests/fixtures/ntfs-populate.c";
  sh("gcc -O2 -o '" + tool + "' '" + src + "' $(pkg-config --cflags --libs libntfs-3g)");
  return tool;
}

// A partition of `mib` MiB at sector 63 of a disk image with a partition table (so that the
// inspector finds it too), filled from a manifest.
std::string makeDisk(const std::string& name, long mib, const std::string& manifest) {
  const std::string dir = benchDir() + "/" + name;
  const std::string disk = dir + "/disk.img";
  // A finished image is returned without looking at `mib` or `manifest`; after changing either,
  // use a new name or delete the old directory.
  if (exists(disk)) return disk;
  sh("mkdir -p '" + dir + "'");
  std::ofstream(dir + "/manifest.txt") << manifest;
  const std::string part = dir + "/part.img";
  // The steps are chained with &&, so one failure gives an empty path. The partition lands at byte
  // 32256, which is 63 * 512; seek_bytes allows that offset although it is no multiple of the 1
  // MiB block.
  if (!sh("truncate -s " + std::to_string(mib) + "M '" + part + "' && mkntfs -F -f -q -p 63 -H 255 -S 63 '" + part +
          "' >/dev/null 2>&1 && faketime '2020-01-01 00:00:00' '" + populateTool() + "' '" + part + "' '" + dir +
          "/manifest.txt' >/dev/null && truncate -s $((63*512)) '" + disk + ".tmp' && dd if='" + part +
          "' of='" + disk + ".tmp' bs=1M seek=32256 oflag=seek_bytes conv=notrunc,sparse status=none"))
    return "";
  // The master boot record: one NTFS entry at sector 63, ending on head 254, sector 63.
  const uint32_t sectors = uint32_t(mib * 2048);
  // Cylinder of the last sector, held at 1023 because the field has ten bits. For 4096 MiB: (63 +
  // 8388608 - 1) / 16065 = 522, or 0x20A, so e[7] gets 0x0A and the top two bits go into e[6], 63
  // | 0x80 = 0xBF.
  const uint32_t cyl = std::min<uint32_t>((63 + sectors - 1) / (255 * 63), 1023);
  uint8_t mbr[512] = {};
  uint8_t* e = mbr + 446;
  e[1] = 1, e[2] = 1, e[4] = 7, e[5] = 254, e[6] = uint8_t(63 | ((cyl >> 2) & 0xC0)), e[7] = uint8_t(cyl);
  e[8] = 63;
  for (int i = 0; i < 4; ++i) e[12 + i] = uint8_t(sectors >> (8 * i));
  mbr[510] = 0x55, mbr[511] = 0xAA;
  // Opened for update, since "wb" would cut off the partition already copied in behind the first
  // sector.
  FILE* f = fopen((disk + ".tmp").c_str(), "r+b");
  if (!f) return "";
  fwrite(mbr, 1, 512, f);
  fclose(f);
  // The rename comes last, so an interrupted build leaves no disk.img for the next run to take as
  // finished.
  if (!sh("mv '" + disk + ".tmp' '" + disk + "'")) return "";
  return disk;
}

// Fills the volume entry straight from the NTFS boot sector at sector 63. If the file does not
// open, the buffer stays zero, and the divisor below is held at 1 or more.
Partition partitionOf(const std::string& disk) {
  uint8_t b[512] = {};
  if (FILE* f = fopen(disk.c_str(), "rb")) {
    fseeko(f, 63 * 512, SEEK_SET);
    if (fread(b, 1, 512, f) != 512) b[0] = 0;
    fclose(f);
  }
  auto u32 = [&](int o) { return uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24); };
  Partition p;
  p.FsType = 7;
  p.PartitionFlags = 2;
  p.DriveNumber = 1;
  p.StartSector = 63;
  p.ClusterSectors = b[13];
  p.SectorCount = u32(40);
  p.ClusterCount = p.SectorCount / std::max<uint32_t>(p.ClusterSectors, 1);
  // A count of 1 to 8 is in clusters. NTFS writes a negative byte for records smaller than a
  // cluster: 0xF6 (-10, 2^10 bytes) reads here as 246 and takes the other branch, 2 sectors.
  p.RecordSectors = u32(64) < 9 ? u32(64) * p.ClusterSectors : 2;
  p.IndexBufferSectors = u32(68) * p.ClusterSectors;
  p.MftSector = double(u32(48)) * p.ClusterSectors;
  return p;
}

// Sets the volume list by hand, without drive discovery, so the timings start from a known single
// partition; the blank second entry is not counted.
void useDisk(Program& p, const std::string& disk) {
  p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{disk},
                                                   std::map<char, std::string>{}));
  p.disk.VolumeList = {partitionOf(disk), Partition{}};
  p.disk.PartitionCount = 1;
}

std::string bigFolderDisk() {
  std::string m = "D\t/big\t946683000\n";
  for (int i = 0; i < 20000; ++i)
  {
    // Explicit short names: the helper's own ~N search grows with the folder.
    char dos[16];
    // Five digits keep all 20,000 names distinct and the base at eight characters: 7 gives
    // D00007~1.TXT.
    std::snprintf(dos, sizeof dos, "D%05d~1.TXT", i);
    m += "F\t/big/Document number " + std::to_string(i) + ".txt\t" + std::to_string(i) + "\t946683000\t" +
         dos + "\n";
  }
  for (int i = 0; i < 200; ++i) m += "F\t/root file " + std::to_string(i) + ".dat\t10\t946683000\n";
  return makeDisk("folder20k", 512, m);
}

void BM_LoadRoot(benchmark::State& state) {
  const std::string disk = bigFolderDisk();
  if (disk.empty()) return state.SkipWithError("image not built");
  Program p;
  useDisk(p, disk);
  for (auto _ : state) {
    fs::LoadSelectedPartition(p);
    benchmark::DoNotOptimize(p.fs.dir.PairCount);
  }
  state.counters["pairs"] = p.fs.dir.PairCount;
}
BENCHMARK(BM_LoadRoot)->Unit(benchmark::kMillisecond);

// The root is loaded once, outside the timing, only to learn where the folder starts; zero means
// it was not found.
void BM_LoadFolder20000(benchmark::State& state) {
  const std::string disk = bigFolderDisk();
  if (disk.empty()) return state.SkipWithError("image not built");
  Program p;
  useDisk(p, disk);
  fs::LoadSelectedPartition(p);
  int32_t start = 0;
  for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
    if (p.fs.dir.Pairs[size_t(i)].Name == "BIG")
      start = p.fs.dir.Entries[size_t(p.fs.dir.Pairs[size_t(i)].SystemEntry)].Start;
  if (!start) return state.SkipWithError("folder not found");
  for (auto _ : state) {
    // Path and starts are set again on each pass, so every load begins from the same state
    // whatever the one before left. Both sides point at the same folder.
    p.fs.dir.PathDepth = 1;
    PathLevel& l = p.fs.dir.levelAt(1);
    l.Name = "BIG";
    l.SystemStart = l.BackupStart = start;
    p.fs.dir.SystemFolderStart = p.fs.dir.BackupFolderStart = start;
    fs::LoadFolder(p);
    benchmark::DoNotOptimize(p.fs.dir.PairCount);
  }
  state.counters["pairs"] = p.fs.dir.PairCount;
}
BENCHMARK(BM_LoadFolder20000)->Unit(benchmark::kMillisecond);

// One large file on a 4 GiB volume, so the directory work is small beside the number of clusters
// to account for.
void BM_CapacityNtfs4GiB(benchmark::State& state) {
  const std::string disk =
      makeDisk("capacity4g", 4096, "D\t/d\t946683000\nF\t/d/large.bin\t200000000\t946683000\n");
  if (disk.empty()) return state.SkipWithError("image not built");
  Program p;
  useDisk(p, disk);
  for (auto _ : state) {
    fs::SummarizeCapacity(p);
    benchmark::DoNotOptimize(p.partition(0).UsedClusters);
  }
  state.counters["clusters"] = p.partition(0).ClusterCount;
  state.counters["used"] = p.partition(0).UsedClusters;
}
BENCHMARK(BM_CapacityNtfs4GiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
