// exFAT's decoders over the fuzzer's bytes. The input is a volume from its first byte, on a
// device as long as the input: its boot region is parsed and, when it reads, the root and the
// folders under it are walked through their chains as the volume reader walks them (the FAT and
// the clusters read from the input, every walk bounded by the clusters the device holds), and
// the allocation bitmap is counted. Whatever the boot region holds, the input is also decoded
// as a directory, whole and in pieces (which must agree), and read as a FAT whose chain is
// walked from a place its last bytes give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/exfat.h"

namespace {

namespace ex = vexa::fs::exfat;
using vexa::fs::ExfatVolume;
using vexa::platform::Bytes;

// A directory holds at most 256 MiB; the walk visits no more folders than this.
constexpr uint64_t kMaxDirectoryBytes = uint64_t(256) << 20;
constexpr int kMaxFolders = 64;

// The bytes of the input at a byte of the volume, as far as the input holds them.
Bytes At(Bytes in, uint64_t at, uint64_t n) {
  if (at >= in.size()) return Bytes();
  return Bytes(in.data() + at, size_t(std::min<uint64_t>(n, in.size() - at)));
}

struct Walk {
  Bytes in;
  ExfatVolume v;
  ex::ClusterSet passed;
  int folders = 0;
  uint64_t sink = 0;

  ex::FatEntryReader fat() const {
    return [this](uint32_t c) { return In(v.fatByte() + uint64_t(c) * 4).u32(0); };
  }
  Bytes In(uint64_t at) const { return At(in, at, 4); }

  // The clusters of a stream that the device holds, at most `bytes` of them.
  ex::Chain Chain(uint32_t first, uint64_t bytes, bool noFatChain) {
    const uint64_t wanted = bytes == ex::kToEndMark
                                ? v.clustersOnDevice()
                                : std::min(ex::ClustersFor(v, bytes), v.clustersOnDevice());
    return ex::WalkChain(v, first, wanted, noFatChain, fat(), &passed);
  }

  ex::Directory Folder(const ex::Chain& c, uint64_t bytes) {
    ex::Directory d;
    ex::EntrySetReader reader;
    for (const ex::ClusterRun& r : c.Runs)
      for (uint32_t k = 0; k < r.Count && bytes > 0; ++k) {
        const uint64_t n = std::min(bytes, v.clusterBytes());
        reader.feed(At(in, v.clusterByte(r.First + k), n), d);
        bytes -= n;
      }
    reader.finish(d);
    return d;
  }

  void Tree(const ex::Directory& d) {
    for (const ex::FileSet& f : d.Files) {
      sink += f.DataLength + f.Name.size();
      std::string date, time;
      ex::TimestampTexts(f.Modified, &date, &time);
      sink += date.size() + time.size();
      if (!f.isFolder() || ++folders > kMaxFolders) continue;
      const uint64_t bytes = std::min(f.DataLength, kMaxDirectoryBytes);
      Tree(Folder(Chain(f.FirstCluster, bytes, f.noFatChain()), bytes));
    }
  }
};

bool Same(const ex::Directory& a, const ex::Directory& b) {
  if (a.Files.size() != b.Files.size() || a.Damaged != b.Damaged || a.Ended != b.Ended ||
      a.Label != b.Label || a.Bitmap[0].FirstCluster != b.Bitmap[0].FirstCluster)
    return false;
  for (size_t i = 0; i < a.Files.size(); ++i)
    if (a.Files[i].Name != b.Files[i].Name || a.Files[i].DataLength != b.Files[i].DataLength)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes in(data, size);
  volatile uint64_t sink = 0;

  Walk w;
  w.in = in;
  if (ex::ParseBootRegion(in, 0, size, w.v) == ex::BootFault::None) {
    const ex::Chain root = w.Chain(w.v.RootCluster, ex::kToEndMark, false);
    const ex::Directory d = w.Folder(root, root.Clusters * w.v.clusterBytes());
    if (d.Bitmap[0].Found) {
      const ex::Chain bitmap = w.Chain(d.Bitmap[0].FirstCluster, d.Bitmap[0].DataLength, false);
      uint64_t at = 0;
      for (const ex::ClusterRun& r : bitmap.Runs)
        for (uint32_t k = 0; k < r.Count; ++k, at += w.v.clusterBytes())
          sink = sink + ex::UsedClusters(w.v, at, At(in, w.v.clusterByte(r.First + k), w.v.clusterBytes()));
    }
    w.Tree(d);
    sink = sink + w.sink;
    sink = sink + ex::BadClusters(w.v, 0, At(in, w.v.fatByte(), uint64_t(w.v.FatSectors) * w.v.SectorBytes));
  }

  // The input as a directory, whole and in pieces of a size its first byte gives.
  const ex::Directory whole = ex::DecodeDirectory(in);
  const size_t piece = size ? 1 + data[0] % 97 : 1;
  ex::Directory pieces;
  ex::EntrySetReader reader;
  for (size_t at = 0; at < size && reader.feed(At(in, at, piece), pieces); at += piece) {
  }
  reader.finish(pieces);
  if (!Same(whole, pieces)) __builtin_trap();

  // The input as a FAT: a chain from a cluster its last bytes give, over a heap they give.
  if (size >= 16) {
    const Bytes tail(data + size - 16, 16);
    ExfatVolume v;
    v.SectorBytes = 512;
    v.ClusterSectors = 1;
    v.ClusterCount = tail.u32(0);
    const ex::Chain c = ex::WalkChain(v, tail.u32(4), tail.u64(8) >> 1, tail.u8(8) & 1,
                                      [in](uint32_t n) { return At(in, uint64_t(n) * 4, 4).u32(0); });
    sink = sink + c.Clusters + c.Runs.size();
  }
  return 0;
}
