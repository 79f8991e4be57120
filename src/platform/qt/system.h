// The system services the program asks of the window side: version information, the system
// colours, the initialisation file, the help window, the locale's date names and the
// program's own folder. Each keeps the Win32 result convention (non-zero on success).
#pragma once

#include <QLocale>
#include <QPointer>
#include <QTextBrowser>
#include <array>
#include <cstdint>
#include <string>

#include "platform/dates.h"

class QPalette;
class QString;
class QWidget;

namespace vexa::platform {

// Platform id 2 (Windows NT) and major version 4 unless VEXATOUR_PLATFORM_ID or
// VEXATOUR_NT_MAJOR say otherwise. Either pointer may be null.
int32_t GetVersionExA(int32_t* majorVersion, int32_t* platformId);

// The 25 system colours (0 scroll bar .. 24 tooltip background) as 0x00BBGGRR. The table is
// the program's own, read from the application palette when the object is made; setting
// colours changes that table and the application's palette, never the user's desktop. When
// the object goes, the application palette it found comes back.
constexpr int kSysColourCount = 25;
class SystemColours {
 public:
  SystemColours();
  ~SystemColours();
  SystemColours(const SystemColours&) = delete;
  SystemColours& operator=(const SystemColours&) = delete;

  uint32_t GetSysColor(int index) const;  // 0 for an index out of range
  // Sets `count` entries and applies the whole table to the application palette. Returns 0
  // and changes nothing when an index is out of range or an array is missing.
  int32_t SetSysColors(int count, const int* indexes, const uint32_t* values);

 private:
  void apply() const;
  QPalette* original_;
  std::array<uint32_t, kSysColourCount> initial_{};
  std::array<uint32_t, kSysColourCount> current_{};
};

// Writes key=value under [section] of an INI file. An empty file name means the per-user
// file (DefaultIniPath()); its folder is created when missing.
int32_t WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                   const std::string& value, const std::string& fileName);
// <user configuration folder>/vexatour/VexaNT.ini, from XDG_CONFIG_HOME or ~/.config.
std::string DefaultIniPath();

// Help commands the program may pass.
constexpr uint32_t kHelpContext = 0x0001;
constexpr uint32_t kHelpQuit = 0x0002;
constexpr uint32_t kHelpContents = 0x0003;

// The program's help window. A help path whose file name is VexaNT.hlp (after the last '\'
// or '/') opens it with the help text we ship; kHelpQuit closes it. One window is reused and
// brought forward; it belongs to the owner's window and goes with it. No other program is
// started. WinHelpA returns 0 for any other help file.
class HelpWindow {
 public:
  HelpWindow();
  ~HelpWindow();
  HelpWindow(const HelpWindow&) = delete;
  HelpWindow& operator=(const HelpWindow&) = delete;
  int32_t WinHelpA(QWidget* owner, const QString& helpPath, uint32_t command, uint32_t data);
  // The window while it exists (null before the first WinHelpA).
  QWidget* window() const;

 private:
  QPointer<QTextBrowser> window_;
};
// The help text as shipped (HTML).
const char* HelpText();

// Day and month names of a locale for the date patterns, as UTF-8. QLocale() is the system's
// locale (from LC_ALL, LC_TIME or LANG, read once when the program starts) unless the program
// set a default of its own.
DateNames LocaleDateNames(const QLocale& locale = QLocale());

// The folder of the executable.
std::string AppPath();

}  // namespace vexa::platform
