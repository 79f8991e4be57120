#include "platform/qt/system.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBrowser>

#include <array>
#include <cstdlib>

#include "platform/dates.h"

namespace vexa::platform {

namespace {

// ---- Version --------------------------------------------------------------------------

int32_t intSetting(const char* name, int32_t fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok ? int32_t(v) : fallback;
}

// ---- System colours -------------------------------------------------------------------

enum Groups : unsigned { kActive = 1, kInactive = 2, kDisabled = 4, kAll = 7, kEnabled = 3 };

struct RoleUse {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  unsigned groups;  // where the colour is applied
};

// Where each system colour lives in a palette. The first use is where the colour is read
// from at start; all uses receive it when it is set. Captions, borders and the desktop
// belong to the window manager, scroll bars and menus are painted from the button, window
// and text colours, and no window of ours has a workspace behind documents: those indexes
// are kept in the table but paint nothing here.
struct ColourMap {
  std::array<RoleUse, 3> uses;
  int count;  // uses that are applied; 0: table only (the first entry is still read)
};

const ColourMap& colourMap(int index) {
  using P = QPalette;
  static const ColourMap map[kSysColourCount] = {
      /* 0 scroll bar            */ {{{{P::Active, P::Button, 0}}}, 0},
      /* 1 desktop               */ {{{{P::Active, P::Window, 0}}}, 0},
      /* 2 active caption        */ {{{{P::Active, P::Highlight, 0}}}, 0},
      /* 3 inactive caption      */ {{{{P::Inactive, P::Highlight, 0}}}, 0},
      /* 4 menu                  */ {{{{P::Active, P::Window, 0}}}, 0},
      /* 5 window                */ {{{{P::Active, P::Base, kAll}}}, 1},
      /* 6 window frame          */ {{{{P::Active, P::Shadow, 0}}}, 0},
      /* 7 menu text             */ {{{{P::Active, P::WindowText, 0}}}, 0},
      /* 8 window text           */
      {{{{P::Active, P::Text, kEnabled}, {P::Active, P::WindowText, kEnabled}}}, 2},
      /* 9 caption text          */ {{{{P::Active, P::HighlightedText, 0}}}, 0},
      /* 10 active border        */ {{{{P::Active, P::Window, 0}}}, 0},
      /* 11 inactive border      */ {{{{P::Inactive, P::Window, 0}}}, 0},
      /* 12 application workspace */ {{{{P::Active, P::Dark, 0}}}, 0},
      /* 13 highlight            */ {{{{P::Active, P::Highlight, kAll}}}, 1},
      /* 14 highlight text       */ {{{{P::Active, P::HighlightedText, kAll}}}, 1},
      /* 15 button face          */
      {{{{P::Active, P::Button, kAll}, {P::Active, P::Window, kAll}}}, 2},
      /* 16 button shadow        */
      {{{{P::Active, P::Dark, kAll}, {P::Active, P::Mid, kAll}}}, 2},
      /* 17 grey text            */
      {{{{P::Disabled, P::Text, kDisabled},
         {P::Disabled, P::WindowText, kDisabled},
         {P::Disabled, P::ButtonText, kDisabled}}},
       3},
      /* 18 button text          */ {{{{P::Active, P::ButtonText, kEnabled}}}, 1},
      /* 19 inactive caption text*/ {{{{P::Inactive, P::HighlightedText, 0}}}, 0},
      /* 20 button highlight     */ {{{{P::Active, P::Light, kAll}}}, 1},
      /* 21 3D dark shadow       */ {{{{P::Active, P::Shadow, kAll}}}, 1},
      /* 22 3D light             */ {{{{P::Active, P::Midlight, kAll}}}, 1},
      /* 23 tooltip text         */ {{{{P::Active, P::ToolTipText, kAll}}}, 1},
      /* 24 tooltip background   */ {{{{P::Active, P::ToolTipBase, kAll}}}, 1},
  };
  return map[index];
}

uint32_t toColorRef(const QColor& c) {
  return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

QColor fromColorRef(uint32_t v) { return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)); }

// ---- Help -----------------------------------------------------------------------------

bool isOurHelpFile(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return path.mid(cut + 1).compare(QLatin1String("VexaNT.hlp"), Qt::CaseInsensitive) == 0;
}

}  // namespace

int32_t GetVersionExA(int32_t* majorVersion, int32_t* platformId) {
  if (majorVersion) *majorVersion = intSetting("VEXATOUR_NT_MAJOR", 4);
  if (platformId) *platformId = intSetting("VEXATOUR_PLATFORM_ID", 2);
  return 1;
}

SystemColours::SystemColours() : original_(new QPalette(QGuiApplication::palette())) {
  for (int i = 0; i < kSysColourCount; ++i) {
    const RoleUse& u = colourMap(i).uses[0];
    initial_[size_t(i)] = toColorRef(original_->color(u.group, u.role));
  }
  current_ = initial_;
}

SystemColours::~SystemColours() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setPalette(*original_);
  delete original_;
}

uint32_t SystemColours::GetSysColor(int index) const {
  if (index < 0 || index >= kSysColourCount) return 0;
  return current_[size_t(index)];
}

int32_t SystemColours::SetSysColors(int count, const int* indexes, const uint32_t* values) {
  if (count <= 0 || !indexes || !values) return 0;
  for (int i = 0; i < count; ++i)
    if (indexes[i] < 0 || indexes[i] >= kSysColourCount) return 0;
  for (int i = 0; i < count; ++i) current_[size_t(indexes[i])] = values[i] & 0xFFFFFFu;
  apply();
  return 1;
}

// Builds the palette from the one the program started with, changing only the colours that
// differ from their starting values: setting the starting colours back gives the user's
// palette back exactly.
void SystemColours::apply() const {
  QPalette pal = *original_;
  for (int i = 0; i < kSysColourCount; ++i) {
    if (current_[size_t(i)] == initial_[size_t(i)]) continue;
    const ColourMap& m = colourMap(i);
    const QColor c = fromColorRef(current_[size_t(i)]);
    for (int k = 0; k < m.count; ++k) {
      const RoleUse& u = m.uses[size_t(k)];
      if (u.groups & kActive) pal.setColor(QPalette::Active, u.role, c);
      if (u.groups & kInactive) pal.setColor(QPalette::Inactive, u.role, c);
      if (u.groups & kDisabled) pal.setColor(QPalette::Disabled, u.role, c);
    }
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setPalette(pal);
}

std::string DefaultIniPath() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(base).filePath(QStringLiteral("vexatour/VexaNT.ini")).toStdString();
}

int32_t WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                   const std::string& value, const std::string& fileName) {
  if (section.empty() || key.empty()) return 0;
  const QString path = QString::fromStdString(fileName.empty() ? DefaultIniPath() : fileName);
  if (fileName.empty() && !QDir().mkpath(QFileInfo(path).absolutePath())) return 0;
  QSettings ini(path, QSettings::IniFormat);
  ini.beginGroup(QString::fromStdString(section));
  ini.setValue(QString::fromStdString(key), QString::fromStdString(value));
  ini.endGroup();
  ini.sync();
  return ini.status() == QSettings::NoError ? 1 : 0;
}

HelpWindow::HelpWindow() = default;

HelpWindow::~HelpWindow() { delete window_.data(); }

int32_t HelpWindow::WinHelpA(QWidget* owner, const QString& helpPath, uint32_t command,
                             uint32_t data) {
  (void)data;  // one page of help: a context number leads to the same text
  if (!isOurHelpFile(helpPath)) return 0;
  QPointer<QTextBrowser>& w = window_;
  if (command == kHelpQuit) {
    if (w) w->close();
    return 1;
  }
  if (!w) {
    // Owned by the owner's window, so it goes when that window goes.
    QWidget* parent = owner ? owner->window() : nullptr;
    w = new QTextBrowser(parent);
    w->setWindowFlags(Qt::Window);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    w->setObjectName(QStringLiteral("VexaHelp"));
    w->setWindowTitle(QStringLiteral("VexaCopy Tour Help"));
    w->setOpenLinks(false);
    w->setHtml(QString::fromUtf8(HelpText()));
    w->resize(560, 520);
  }
  w->show();
  w->raise();
  w->activateWindow();
  return 1;
}

QWidget* HelpWindow::window() const { return window_.data(); }

DateNames LocaleDateNames(const QLocale& locale) {
  DateNames n;
  // QLocale counts weekdays from Monday (1) to Sunday (7); ours start with Sunday.
  for (int weekday = 1; weekday <= 7; ++weekday)
    n.days[size_t(weekday - 1)] =
        locale.dayName(weekday == 1 ? 7 : weekday - 1, QLocale::LongFormat).toUtf8().toStdString();
  for (int month = 1; month <= 12; ++month)
    n.months[size_t(month - 1)] = locale.monthName(month, QLocale::LongFormat).toUtf8().toStdString();
  return n;
}

std::string AppPath() { return QCoreApplication::applicationDirPath().toStdString(); }

}  // namespace vexa::platform
