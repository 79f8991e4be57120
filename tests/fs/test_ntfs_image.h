// NTFS partition images made at test time: mkntfs formats a partition image, the populate
// helper (libntfs-3g) fills it from a manifest under faketime, and the partition is placed at
// sector 63 of a disk image for the program to read.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "model/disk_state.h"
#include "support/fixtures.h"

namespace vexa::test::ntfsimg {

inline bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The populate helper: the one the fixture script built, else one built here from its source.
inline std::string populateTool() {
  const std::string built = fixtureDir().empty() ? "" : fixture("ntfs-populate");
  if (!built.empty() && exists(built)) return built;
  const std::string mine = outputDir() + "/ntfs-populate";
  if (exists(mine)) return mine;
  std::string here = __FILE__;  // <source>/tests/fs/test_ntfs_image.h
  here = here.substr(0, here.rfind('/'));
  const std::string src = here + "/../fixtures/ntfs-populate.c";
  int status = 0;
  run("gcc -O1 -o '" + mine + "' '" + src + "' $(pkg-config --cflags --libs libntfs-3g) 2>&1",
      &status);
  return status == 0 ? mine : "";
}

struct Image {
  std::string dir;   // this process's folder: test processes run side by side
  std::string part;  // the partition image
  std::string disk;  // the partition at sector 63 of a disk image
  uint32_t start = 63;
  std::string error;
  bool ok() const { return error.empty(); }
};

// `manifest` in the populate helper's format; `sizeMiB` of the partition; `mkntfsArgs` extra.
// Removes an image's folder.
inline void remove(const Image& img) {
  if (!img.dir.empty()) run("rm -rf '" + img.dir + "'");
}

inline Image make(const std::string& name, int sizeMiB, const std::string& manifest,
                  const std::string& mkntfsArgs = "") {
  Image img;
  const std::string dir = outputDir() + "/ntfs-" + name + "-" + std::to_string(getpid());
  img.dir = dir;
  run("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  img.part = dir + "/part.img";
  img.disk = dir + "/disk.img";
  const std::string tool = populateTool();
  if (tool.empty()) {
    img.error = "no populate helper";
    return img;
  }
  {
    std::ofstream m(dir + "/manifest.txt");
    m << manifest;
  }
  int status = 0;
  std::string out = run("truncate -s " + std::to_string(sizeMiB) + "M '" + img.part +
                            "' && mkntfs -F -f -q -p 63 -H 255 -S 63 " + mkntfsArgs + " '" +
                            img.part + "' 2>&1",
                        &status);
  if (status != 0) {
    img.error = "mkntfs: " + out;
    return img;
  }
  out = run("faketime '2020-01-01 00:00:00' '" + tool + "' -s 1234ABCD '" + img.part + "' '" + dir +
                "/manifest.txt' 2>&1 >/dev/null",
            &status);
  if (status != 0) {
    img.error = "populate: " + out;
    return img;
  }
  out = run("truncate -s $((63*512)) '" + img.disk + "' && dd if='" + img.part + "' of='" +
                img.disk + "' bs=1M seek=32256 oflag=seek_bytes conv=notrunc,sparse status=none 2>&1",
            &status);
  if (status != 0) img.error = "dd: " + out;
  return img;
}

// The volume-list record of the image's partition, from its boot sector.
inline Partition partition(const Image& img, uint16_t flags = 2) {
  Partition p;
  uint8_t b[512] = {};
  if (FILE* f = fopen(img.part.c_str(), "rb")) {
    if (fread(b, 1, 512, f) != 512) b[0] = 0;
    fclose(f);
  }
  auto u32 = [&](int o) { return uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24); };
  p.FsType = 7;
  p.PartitionFlags = flags;
  p.DriveNumber = 1;
  p.StartSector = img.start;
  p.TableSector = 0;
  p.ClusterSectors = b[13];
  p.SectorCount = u32(40);
  p.ClusterCount = p.ClusterSectors ? p.SectorCount / p.ClusterSectors : 0;
  const uint32_t f = u32(64);
  p.RecordSectors = f < 9 ? f * p.ClusterSectors : 2;
  p.IndexBufferSectors = u32(68) * p.ClusterSectors;
  p.MftSector = double(u32(48)) * p.ClusterSectors;
  p.MftMirrorSector = double(u32(56)) * p.ClusterSectors;
  return p;
}

}  // namespace vexa::test::ntfsimg
