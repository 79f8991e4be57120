// What the NTFS tools list of a folder, for the tests that compare the panes with them:
// ntfsls for the records of a folder's entries, ntfsinfo for each record's names (their folder
// and name space), fls for the names it lists. The tools read the partition image.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model/program.h"
#include "support/fixtures.h"

namespace vexa::test::ntfstools {

inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// A pair as a pane shows it: its name, the side's long name, the side's bits (1 the entry,
// 4 the long name) and the record it names.
struct Shown {
  std::string name, longName;
  int flags;
  int32_t record;
  auto key() const { return std::tie(name, longName, flags, record); }
  bool operator<(const Shown& o) const { return key() < o.key(); }
  bool operator==(const Shown& o) const { return key() == o.key(); }
};
inline std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{" << s.name << " [" << s.longName << "] " << s.flags << " #" << s.record << "}";
}

// `ntfsls -a -i -p` of a folder: the records of its entries (ordinary files and folders) with
// the name listed for each entry.
inline std::set<std::pair<int32_t, std::string>> Ntfsls(const std::string& part,
                                                        const std::string& path) {
  std::set<std::pair<int32_t, std::string>> out;
  for (const std::string& line :
       lines(run("ntfsls -a -i -p '" + path + "' '" + part + "' 2>/dev/null"))) {
    std::istringstream in(line);
    int32_t record;
    std::string name;
    if (!(in >> record) || !std::getline(in, name)) continue;
    name = name.substr(name.find_first_not_of(' '));
    if (record >= 16 && name != "." && name != "..") out.insert({record, name});
  }
  return out;
}

// One file name of a record as ntfsinfo shows it.
struct FileName {
  int32_t parent;
  std::string space, name;
};
inline std::vector<FileName> NtfsinfoNames(const std::string& part, int32_t record) {
  std::vector<FileName> out;
  FileName n{};
  for (const std::string& line : lines(
           run("ntfsinfo -i " + std::to_string(record) + " '" + part + "' 2>/dev/null"))) {
    auto value = [&](const char* field) -> std::string {
      const size_t at = line.find(field);
      if (at == std::string::npos) return "";
      const std::string v = line.substr(at + std::string(field).size());
      return v.substr(v.find_first_not_of("\t "));
    };
    if (line.find("Parent directory:") != std::string::npos) {
      n.parent = std::stoi(value("Parent directory:"));
    } else if (line.find("Namespace:") != std::string::npos) {
      n.space = value("Namespace:");
    } else if (line.find("Filename:") != std::string::npos) {
      const std::string quoted = value("Filename:");
      n.name = quoted.substr(1, quoted.size() - 2);
      out.push_back(n);
    }
  }
  return out;
}

// What the panes of folder `folder` (at `path`) must show, from the tools: a DOS name with the
// Win32 name of the same folder beside it, a Win32-and-DOS name upper-cased alone, and every
// other name (POSIX, or Win32 without a DOS twin) as a pair named by itself.
inline std::vector<Shown> FromTheTools(const std::string& part, const std::string& path,
                                int32_t folder) {
  std::set<int32_t> records;
  for (const auto& [record, name] : Ntfsls(part, path)) records.insert(record);
  std::vector<Shown> want;
  for (int32_t record : records) {
    std::vector<FileName> here;
    for (const FileName& n : NtfsinfoNames(part, record))
      if (n.parent == folder) here.push_back(n);
    const FileName* dos = nullptr;
    const FileName* twin = nullptr;
    for (const FileName& n : here) {
      if (n.space == "DOS" && !dos) dos = &n;
      if (n.space == "Win32" && !twin) twin = &n;
    }
    for (const FileName& n : here) {
      if (&n == dos)
        want.push_back({n.name, twin ? twin->name : "", twin ? 5 : 1, record});
      else if (n.space == "Win32 & DOS")
        want.push_back({Upper(n.name), "", 1, record});
      else if (&n != twin || !dos)
        want.push_back({n.name, n.name, 5, record});
    }
  }
  std::sort(want.begin(), want.end());
  return want;
}

// `fls -a` of the folder of `record`: each name it lists with its record, upper-cased.
inline std::set<std::pair<int32_t, std::string>> Fls(const std::string& part, int32_t record) {
  std::set<std::pair<int32_t, std::string>> out;
  for (const std::string& line :
       lines(run("fls -a '" + part + "' " + std::to_string(record) + " 2>/dev/null"))) {
    // Deleted ("*") and virtual ("V/V") entries aside.
    if (line.size() < 4 || line.find('*') != std::string::npos || line.rfind("V/V", 0) == 0)
      continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const int32_t r = std::stoi(line.substr(4));
    const std::string name = line.substr(tab + 1);
    if (r >= 16 && name != "." && name != "..") out.insert({r, Upper(name)});
  }
  return out;
}

// The folder of `record` at `path` loaded on both sides: the pairs of each side as the tools
// list the folder, and fls's names (`withFls`: The Sleuth Kit reads no cluster above 64 KiB).
// Returns how many pairs the tools give.
inline size_t ExpectFolderAsTheToolsList(const Program& p, const std::string& part,
                                         const std::string& path, int32_t record,
                                         bool withFls = true) {
  const DirModel& d = p.fs.dir;
  std::vector<Shown> system, backup;
  std::set<std::pair<int32_t, std::string>> named;
  for (int32_t i = 0; i < d.PairCount; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    EXPECT_EQ(pr.PairFlags & 0x13, 3) << pr.Name;  // on both sides, alike
    const int32_t start = d.Entries[size_t(pr.SystemEntry)].Start;
    if (start < 16) continue;  // metadata the root's index root may hold
    system.push_back({pr.Name, pr.SystemLongName.str(), pr.PairFlags & 5, start});
    backup.push_back({pr.Name, pr.BackupLongName.str(), (pr.PairFlags & 10) >> 1,
                      d.Entries[size_t(pr.BackupEntry)].Start});
    named.insert({start, Upper((pr.PairFlags & 4) ? pr.SystemLongName.str() : pr.Name)});
  }
  std::sort(system.begin(), system.end());
  std::sort(backup.begin(), backup.end());
  const std::vector<Shown> want = FromTheTools(part, path, record);
  EXPECT_FALSE(want.empty()) << path;
  EXPECT_EQ(system, want) << path;
  EXPECT_EQ(backup, want) << path;
  if (withFls) {
    EXPECT_EQ(named, Fls(part, record)) << path;
  }
  return want.size();
}

}  // namespace vexa::test::ntfstools
