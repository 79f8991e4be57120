// NTFS partition images made at test time: mkntfs formats a partition image, the populate
// helper (libntfs-3g) fills it from a manifest under faketime, and the partition is placed at
// sector 63 of a disk image whose master boot record fdisk writes, for the program to read
// through its partition tables.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "fs/dirmodel.h"
#include "fs/test_ntfs_builder.h"
#include "model/program.h"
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
  std::string disk;  // the partition at sector 63 of a disk image, with its table
  uint32_t start = 63;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Removes an image's folder.
inline void remove(const Image& img) {
  if (!img.dir.empty()) run("rm -rf '" + img.dir + "'");
}

// `manifest` in the populate helper's format; `sizeMiB` of the partition (cut to whole tracks,
// so that its table entry ends on the last sector of a track); `mkntfsArgs` extra.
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
  const uint64_t sectors = uint64_t(sizeMiB) * 2048 / 63 * 63;
  std::string out = run("truncate -s " + std::to_string(sectors * 512) + " '" + img.part +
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
  // fdisk in DOS mode, with the 255/63 geometry the partition was formatted for.
  const uint64_t end = 63 + sectors - 1;
  out = run("truncate -s " + std::to_string((63 + sectors) * 512) + " '" + img.disk +
                "' && printf '%s\\n' o n p 1 63 " + std::to_string(end) +
                " t 7 w | fdisk -c=dos -u=sectors -H 255 -S 63 '" + img.disk + "' 2>&1",
            &status);
  if (status != 0) {
    img.error = "fdisk: " + out;
    return img;
  }
  out = run("dd if='" + img.part + "' of='" + img.disk +
                "' bs=1M seek=32256 oflag=seek_bytes conv=notrunc,sparse status=none 2>&1",
            &status);
  if (status != 0) img.error = "dd: " + out;
  return img;
}

// A later state of `base`: a copy of its partition changed by the populate helper with
// `manifest` (W, R, A and new F lines), under faketime `when`, placed in a disk of its own.
// The base stays as it was: the older image of the same disk.
inline Image changedCopy(const Image& base, const std::string& name, const std::string& manifest,
                         const std::string& when = "2020-02-01 00:00:00") {
  Image img;
  img.dir = outputDir() + "/ntfs-" + name + "-" + std::to_string(getpid());
  img.part = img.dir + "/part.img";
  img.disk = img.dir + "/disk.img";
  run("rm -rf '" + img.dir + "' && mkdir -p '" + img.dir + "'");
  {
    std::ofstream m(img.dir + "/manifest.txt");
    m << manifest;
  }
  int status = 0;
  std::string out = run("cp '" + base.part + "' '" + img.part + "' && cp '" + base.disk + "' '" +
                            img.disk + "' && faketime '" + when + "' '" + populateTool() + "' '" +
                            img.part + "' '" + img.dir + "/manifest.txt' 2>&1 >/dev/null",
                        &status);
  if (status != 0) {
    img.error = "populate: " + out;
    return img;
  }
  out = run("dd if='" + img.part + "' of='" + img.disk +
                "' bs=1M seek=32256 oflag=seek_bytes conv=notrunc,sparse status=none 2>&1",
            &status);
  if (status != 0) img.error = "dd: " + out;
  return img;
}

// A folder that libntfs-3g gives an attribute list in clusters: 3,000 files with long names,
// each with data in clusters of its own, so that the folder's index buffers lie scattered
// between them and its allocation's run list outgrows the folder's record. Its index root
// (holding entries of its own) and the later part of its index allocation go to extension
// records that only that list names. The DOS names are given: the helper's search for free
// ~N names would take minutes over one folder of 3,000.
constexpr int kScatteredFiles = 3000;
inline std::string scatteredFolderManifest() {
  std::ostringstream m;
  m << "D\t/big\t946683000\n";
  for (int i = 0; i < kScatteredFiles; ++i) {
    char dos[16];
    std::snprintf(dos, sizeof dos, "L%05d.TXT", i);
    m << "F\t/big/A long file name, one of many in a big folder, number " << i << ".txt\t5000\t"
      << (900000000 + 60 * i) << "\t" << dos << "\n";
  }
  m << "F\t/readme.txt\t100\t946683000\n";
  return m.str();
}

// What ntfsinfo says of the attributes of a file: the records that hold a piece of each type
// (its attribute list's entries resolved), and whether its attribute list lies in clusters.
struct AttributeHolders {
  std::map<uint32_t, std::set<int32_t>> records;
  bool listInClusters = false;
};
inline AttributeHolders ntfsinfoHolders(const Image& img, int32_t record) {
  AttributeHolders out;
  std::istringstream in(run("ntfsinfo -v -i " + std::to_string(record) + " '" + img.part +
                            "' 2>/dev/null"));
  std::string line;
  uint32_t type = 0;
  while (std::getline(in, line)) {
    // "Dumping attribute $INDEX_ROOT (0x90) from mft record 95 (0x5f)"
    if (line.rfind("Dumping attribute ", 0) == 0) {
      const size_t open = line.find("(0x");
      const size_t from = line.find("from mft record ");
      if (open == std::string::npos || from == std::string::npos) continue;
      type = uint32_t(std::stoul(line.substr(open + 1), nullptr, 16));
      out.records[type].insert(std::stoi(line.substr(from + 16)));
    } else if (type == 0x20 && line.find("Resident:") != std::string::npos) {
      out.listInClusters = line.find("No") != std::string::npos;
      type = 0;
    }
  }
  return out;
}

// The drive `disk` as start-up reads it: discovery, the partition table and the boot sector,
// the volume list. The first partition gets `flags` (2: it has a backup side).
inline void readDisk(Program& p, const std::string& disk, uint16_t flags = 2) {
  ntfsb::useDrive(p, disk);
  disk::DiscoverDrives(p);
  disk::ReadPartitionTables(p);
  disk::BuildVolumeList(p);
  if (!p.disk.VolumeList.empty()) p.disk.VolumeList[0].PartitionFlags = flags;
}
inline void readTables(Program& p, const Image& img, uint16_t flags = 2) {
  readDisk(p, img.disk, flags);
}

// From the folder loaded last, the folders named by the pairs `names` opened one after the
// other, each loaded on both sides. The record of the last one (5 for none), or -1 when a name
// is not among the pairs or is no folder.
inline int32_t openFolders(Program& p, const std::vector<std::string>& names) {
  int32_t record = 5;
  for (const std::string& name : names) {
    int32_t at = -1;
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
      if (p.fs.dir.Pairs[size_t(i)].Name == name) at = i;
    if (at < 0 || !fs::PushFolderLevel(p, Side::System, at, 0, 0)) return -1;
    record = p.fs.dir.SystemFolderStart;
    fs::LoadFolder(p);
  }
  return record;
}

// The volume-list record of the image's partition, as the partition tables give it.
inline Partition partition(const Image& img, uint16_t flags = 2) {
  Program p;
  readTables(p, img, flags);
  return p.disk.PartitionCount == 1 ? p.disk.VolumeList[0] : Partition{};
}

}  // namespace vexa::test::ntfsimg
