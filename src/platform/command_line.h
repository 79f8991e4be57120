// The options both programs take in place of their settings: the drives, the backup sides,
// the lettered volumes and the system's major version. Each program runs getopt_long over its
// own table, which begins with these, and hands the codes it does not know itself to
// TakeCommonOption.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

#include "platform/device.h"

namespace vexa::platform {

struct CommonOptions {
  DriveOverrides drives;
  int ntMajor = -1;  // -1: VEXATOUR_NT_MAJOR's, or 4
};

// getopt_long codes of the long options that have no short form.
enum : int { kOptionVolume = 0x100, kOptionNtMajor, kOptionFirstOwn = 0x180 };

// The short options ("d:b:") and the long ones, without the table's closing entry.
extern const char kCommonShortOptions[];
std::vector<option> CommonLongOptions();

enum class Taken { Yes, NotOurs, BadValue };
// Takes one option getopt_long returned, with its argument; a bad value sets *why to the line
// that says so.
Taken TakeCommonOption(int code, const char* arg, CommonOptions& out, std::string* why);

// The options' lines for --help, each "  -d, --drive PATH   ..." ending in a newline.
const char* CommonOptionsHelp();

// The line for an option getopt_long did not take (`code` '?' or ':', with optopt and the
// word it stopped at), without the program's name.
std::string OptionError(int code, int optoptValue, const char* word);

// An integer setting of the environment (decimal, 0x hexadecimal), or `fallback` when it is
// unset or not a number.
int IntSetting(const char* name, int fallback);

}  // namespace vexa::platform
