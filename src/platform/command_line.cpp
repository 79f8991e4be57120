/*
 * Gathers the drive, volume and version options into a CommonOptions and words the complaint for
 * an option that getopt_long refused. A program puts its own entries after the shared table, then
 * offers each returned code to TakeCommonOption, where NotOurs hands the code back to it. Paths
 * are stored as text and not opened here. The version option and the integer settings of the
 * environment go through one parser, so both accept the same spellings.
 */
#include "platform/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vexa::platform {

namespace {

// A whole number, all of `text`: decimal, 0x hexadecimal or 0 octal, as the settings read.
bool parseInt(const char* text, int* value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtol reports overflow only through errno, so a value left by an earlier call has to be
  // cleared first. The end pointer must reach the terminator: "5x" is refused, "010" reads as 8,
  // and *value is written on success alone.
  errno = 0;
  const long v = std::strtol(text, &end, 0);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = int(v);
  return true;
}

}  // namespace

const char kCommonShortOptions[] = "d:b:";

// --drive and --backup-drive return their short letters, so both spellings reach one case in
// TakeCommonOption.
std::vector<option> CommonLongOptions() {
  return {
      {"drive", required_argument, nullptr, 'd'},
      {"backup-drive", required_argument, nullptr, 'b'},
      {"volume", required_argument, nullptr, kOptionVolume},
      {"nt-major", required_argument, nullptr, kOptionNtMajor},
  };
}

Taken TakeCommonOption(int code, const char* arg, CommonOptions& out, std::string* why) {
  const std::string value = arg ? arg : "";
  switch (code) {
    case 'd':
      out.drives.drivesSet = true;
      // The order of the options is the drive number: "-d a -d b" makes a drive 0 and b drive 1.
      out.drives.drives.push_back(value);
      return Taken::Yes;
    case 'b':
      // An empty one keeps that drive's backup side on the drive itself.
      out.drives.backupsSet = true;
      out.drives.backups.push_back(value);
      return Taken::Yes;
    case kOptionVolume: {
      char c = value.empty() ? 0 : value[0];
      if (c >= 'a' && c <= 'z') c = char(c - 32);
      // At least one character must follow the '='. "c=/x" is stored as C with "/x", and a
      // repeated letter replaces its earlier path.
      if (value.size() < 3 || value[1] != '=' || c < 'A' || c > 'Z') {
        if (why) *why = "--volume takes LETTER=PATH (C=/path/part.img), not '" + value + "'";
        return Taken::BadValue;
      }
      out.drives.volumesSet = true;
      out.drives.volumes[c] = value.substr(2);
      return Taken::Yes;
    }
    case kOptionNtMajor: {
      int major = 0;
      // A negative number is refused, which keeps ntMajor's -1 free to mean that the option was
      // not given.
      if (!parseInt(arg, &major) || major < 0) {
        if (why) *why = "--nt-major takes a version number (4 or 5), not '" + value + "'";
        return Taken::BadValue;
      }
      out.ntMajor = major;
      return Taken::Yes;
    }
    default:
      return Taken::NotOurs;
  }
}

const char* CommonOptionsHelp() {
  return "  -d, --drive PATH         a file or block device for the next drive (0, 1, ...);\n"
         "                           repeatable, in place of VEXATOUR_DRIVES\n"
         "  -b, --backup-drive PATH  what the next drive's backup side reads (\"\" keeps the\n"
         "                           drive itself); repeatable, in place of\n"
         "                           VEXATOUR_BACKUP_DRIVES\n"
         "      --volume L=PATH      a file or device for drive letter L; repeatable, in\n"
         "                           place of VEXATOUR_VOLUMES\n"
         "      --nt-major N         the system's major version, in place of\n"
         "                           VEXATOUR_NT_MAJOR\n";
}

std::string OptionError(int code, int optoptValue, const char* word) {
  const std::string w = word ? word : "";
  // A long option's word may carry its value after '='.
  const std::string name = w.substr(0, w.find('='));
  if (code == ':') {
    // For a long option optopt holds the table's code, so --drive without a value also arrives as
    // 'd'. The leading "--" of the word tells the two spellings apart.
    if (optoptValue > 0 && optoptValue < 0x100 && name.rfind("--", 0) != 0)
      return std::string("option -") + char(optoptValue) + " needs a value";
    return "option " + name + " needs a value";
  }
  if (optoptValue > 0 && optoptValue < 0x100 && name.rfind("--", 0) != 0)
    return std::string("unknown option -") + char(optoptValue);
  // getopt_long leaves optopt 0 for a long name it does not know; a nonzero one here means a known
  // option was given a value it does not take.
  if (optoptValue != 0 && name.rfind("--", 0) == 0)
    return "option " + name + " takes no value";
  return "unknown option " + name;
}

int IntSetting(const char* name, int fallback) {
  int v = 0;
  return parseInt(std::getenv(name), &v) ? v : fallback;
}

}  // namespace vexa::platform
