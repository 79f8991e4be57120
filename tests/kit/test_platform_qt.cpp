// The window-side system services: colours, version, INI stamp, help window, date names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/dates.h"
#include "platform/qt/system.h"
#include "support/fixtures.h"

namespace vp = vexa::platform;

namespace {

using vexa::test::ScopedEnv;

// Reads a colour with red in the low byte and blue in the third, so 0x800000 gives (0, 0, 128).
// The shift binds tighter than the mask, so each byte is moved down before it is cut out.
QColor bgr(uint32_t v) { return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)); }

// The tour's scheme, indexes 0 and 2 to 24 as the program sets them.
std::vector<int> schemeIndexes() {
  std::vector<int> ix{0};
  // Index 1, the desktop, is left out, which makes 24 indexes.
  for (int i = 2; i < vp::kSysColourCount; ++i) ix.push_back(i);
  return ix;
}
// Each position is a colour index, and the values have red in the low byte. Entry 1 is never sent
// through schemeIndexes(), but it has to stay so that the later entries keep their places.
const uint32_t kScheme[vp::kSysColourCount] = {
    0xC0C0C0, 0xC0C0C0, 0x800000, 0x800000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF};

// Picks table[i] for each index in ix, so the call gets two parallel arrays. The table must
// therefore be laid out by colour index, not in the order of ix. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void setColours(vp::SystemColours& c, const std::vector<int>& ix, const uint32_t* table) {
  std::vector<uint32_t> values;
  for (int i : ix) values.push_back(table[i]);
  ASSERT_NE(c.SetSysColors(int(ix.size()), ix.data(), values.data()), 0);
}

// Compares colour by colour over all groups and roles, so a failure names the exact group and role
// that differ.
void expectSamePalette(const QPalette& a, const QPalette& b) {
  for (int g = 0; g < int(QPalette::NColorGroups); ++g)
    for (int r = 0; r < int(QPalette::NColorRoles); ++r) {
      // NoRole has a number inside the loop's range but stands for no colour.
      if (r == int(QPalette::NoRole)) continue;
      const auto group = QPalette::ColorGroup(g);
      const auto role = QPalette::ColorRole(r);
      EXPECT_EQ(a.color(group, role), b.color(group, role)) << "group " << g << " role " << r;
    }
}

}  // namespace

// The application palette is shared by the whole process. Each test therefore starts from a
// palette made here, and the one found before is put back afterwards.
class SysColours : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = QApplication::palette();
    // A known starting palette that differs from the tour's scheme in every role we check.
    QPalette start = QApplication::palette();
    // The role's number is added to the blue byte, so each role has its own colour and a mix-up of
    // two roles shows. Window, role 10, gets blue 0x60.
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::Text,
                      QPalette::WindowText, QPalette::ButtonText, QPalette::Highlight,
                      QPalette::HighlightedText, QPalette::Light, QPalette::Mid, QPalette::Dark,
                      QPalette::Shadow, QPalette::Midlight, QPalette::ToolTipBase,
                      QPalette::ToolTipText})
      start.setColor(role, QColor(0x12, 0x34, 0x56 + int(role)));
    QApplication::setPalette(start);
    // Read back from the application and not taken from start, because Qt may resolve a palette
    // against its own defaults when it is set.
    start_ = QApplication::palette();
    // Made after the palette is set, because the colours are read from it at first use.
    c_ = std::make_unique<vp::SystemColours>();
  }
  void TearDown() override {
    // Goes before the palette is restored, so that anything it does to the palette on its way out
    // is overwritten.
    c_.reset();
    QApplication::setPalette(before_);  // the other window tests keep their palette
  }
  QPalette before_, start_;
  std::unique_ptr<vp::SystemColours> c_;
};

TEST_F(SysColours, ReadFromTheApplicationPaletteAtFirstUse) {
  EXPECT_EQ(bgr(c_->GetSysColor(15)), start_.color(QPalette::Active, QPalette::Button));
  EXPECT_EQ(bgr(c_->GetSysColor(5)), start_.color(QPalette::Active, QPalette::Base));
  EXPECT_EQ(bgr(c_->GetSysColor(8)), start_.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(bgr(c_->GetSysColor(13)), start_.color(QPalette::Active, QPalette::Highlight));
  // Index 17 is the greyed text and comes from the Disabled group; the other indexes checked here
  // come from the Active one.
  EXPECT_EQ(bgr(c_->GetSysColor(17)), start_.color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(bgr(c_->GetSysColor(24)), start_.color(QPalette::Active, QPalette::ToolTipBase));
  // Valid indexes run from 0 to 24. Outside them the answer is 0, which is also the value of
  // black, so the result alone does not tell an error.
  EXPECT_EQ(c_->GetSysColor(-1), 0u);
  EXPECT_EQ(c_->GetSysColor(25), 0u);
}

TEST_F(SysColours, SchemeReachesThePaletteAndRestoringGivesItBack) {
  // All 25 colours are read before anything changes. Index 1 is included, so that saved has the
  // same layout as kScheme and can be passed to setColours().
  std::vector<uint32_t> saved;
  for (int i = 0; i < vp::kSysColourCount; ++i) saved.push_back(c_->GetSysColor(i));

  setColours(*c_, schemeIndexes(), kScheme);
  for (int i : schemeIndexes()) EXPECT_EQ(c_->GetSysColor(i), kScheme[i]) << i;

  // Which index feeds which palette role. One index can feed several: 15 gives both Button and
  // Window, 16 both Mid and Dark, and 17 the three disabled text roles.
  struct Use {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    int index;
  } uses[] = {
      {QPalette::Active, QPalette::Button, 15},      {QPalette::Active, QPalette::Window, 15},
      {QPalette::Inactive, QPalette::Window, 15},    {QPalette::Active, QPalette::Base, 5},
      {QPalette::Active, QPalette::WindowText, 8},   {QPalette::Active, QPalette::Text, 8},
      {QPalette::Active, QPalette::ButtonText, 18},  {QPalette::Active, QPalette::Highlight, 13},
      {QPalette::Active, QPalette::HighlightedText, 14},
      {QPalette::Disabled, QPalette::Text, 17},      {QPalette::Disabled, QPalette::WindowText, 17},
      {QPalette::Disabled, QPalette::ButtonText, 17}, {QPalette::Active, QPalette::Light, 20},
      {QPalette::Active, QPalette::Mid, 16},         {QPalette::Active, QPalette::Dark, 16},
      {QPalette::Active, QPalette::Shadow, 21},      {QPalette::Active, QPalette::Midlight, 22},
      {QPalette::Active, QPalette::ToolTipText, 23}, {QPalette::Active, QPalette::ToolTipBase, 24},
  };
  // Taken straight after the call, so the palette must have changed by the time SetSysColors
  // returns.
  const QPalette now = QApplication::palette();
  for (const Use& u : uses)
    EXPECT_EQ(now.color(u.group, u.role), bgr(kScheme[u.index]))
        << "index " << u.index << " role " << int(u.role);
  // 0x800000 is blue 0x80: the navy highlight, not a dark red.
  EXPECT_EQ(now.color(QPalette::Active, QPalette::Highlight), QColor(0, 0, 0x80));
  // A window made now takes the scheme.
  QWidget w;
  EXPECT_EQ(w.palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0));

  // The saved colours, set back the way the program does it, give the starting palette back.
  std::vector<int> ix = schemeIndexes();
  setColours(*c_, ix, saved.data());
  // Covers all groups and roles, including those the table above does not list, so a role changed
  // by the scheme but not restored shows here.
  expectSamePalette(QApplication::palette(), start_);
  for (int i : ix) EXPECT_EQ(c_->GetSysColor(i), saved[size_t(i)]) << i;
}

TEST_F(SysColours, DesktopColourIsStoredButPaintsNothing) {
  const int ix[] = {1};
  const uint32_t v[] = {0x00336699};
  // This index has no palette role: the value can be read back, but the palette stays as it
  // started.
  ASSERT_NE(c_->SetSysColors(1, ix, v), 0);
  EXPECT_EQ(c_->GetSysColor(1), 0x00336699u);
  expectSamePalette(QApplication::palette(), start_);
}

TEST_F(SysColours, BadCallsChangeNothing) {
  const uint32_t before = c_->GetSysColor(15);
  // 15 is valid and 25 is one past the last. The call has to refuse both: applying the first pair
  // before finding the bad second one would change colour 15 and fail the checks below.
  const int ix[] = {15, 25};
  const uint32_t v[] = {0x00010203, 0x00040506};
  EXPECT_EQ(c_->SetSysColors(2, ix, v), 0);
  // An empty list and a null index array are refused with 0 as well, as the bad index is.
  EXPECT_EQ(c_->SetSysColors(0, ix, v), 0);
  EXPECT_EQ(c_->SetSysColors(1, nullptr, v), 0);
  EXPECT_EQ(c_->GetSysColor(15), before);
  expectSamePalette(QApplication::palette(), start_);
}

TEST(Version, DefaultsAndSettings) {
  // A null setting means the variable is unset. "0" is a readable number and must be taken as
  // such, whereas an empty string keeps the default of 2.
  struct Case {
    const char* major;
    const char* platform;
    int32_t wantMajor, wantPlatform;
  } cases[] = {
      {nullptr, nullptr, 4, 2},
      {"5", nullptr, 5, 2},
      {nullptr, "1", 4, 1},
      {"3", "0", 3, 0},
      {"five", "", 4, 2},  // unreadable settings keep the defaults
  };
  for (const Case& c : cases) {
    ScopedEnv m("VEXATOUR_NT_MAJOR", c.major);
    ScopedEnv p("VEXATOUR_PLATFORM_ID", c.platform);
    // No case expects -7, so an output the call did not write is noticed.
    int32_t major = -7, platform = -7;
    EXPECT_NE(vp::GetVersionExA(&major, &platform), 0);
    EXPECT_EQ(major, c.wantMajor) << (c.major ? c.major : "(unset)");
    EXPECT_EQ(platform, c.wantPlatform) << (c.platform ? c.platform : "(unset)");
  }
}

namespace {
// A file that cannot be opened reads as empty text, so the checks for expected content fail
// instead of the helper.
QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}
}  // namespace

TEST(IniStamp, WritesTheKeyAndKeepsTheRestOfTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("stamp.ini");
  {
    // The inner block closes the file, so its bytes are on disk before the call below opens the
    // same path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Other]\nkeep=1\n");
  }
  EXPECT_NE(vp::WritePrivateProfileStringA("Options", "LoadStateNT", "4242", path.toStdString()), 0);
  QString text = readText(path);
  EXPECT_TRUE(text.contains("[Options]")) << text.toStdString();
  EXPECT_TRUE(text.contains("LoadStateNT=4242")) << text.toStdString();
  EXPECT_TRUE(text.contains("keep=1")) << text.toStdString();

  // Writing the same key again has to replace its value: a second line added below the first would
  // leave 4242 in the file.
  EXPECT_NE(vp::WritePrivateProfileStringA("Options", "LoadStateNT", "77", path.toStdString()), 0);
  text = readText(path);
  EXPECT_TRUE(text.contains("LoadStateNT=77")) << text.toStdString();
  EXPECT_FALSE(text.contains("4242")) << text.toStdString();
}

TEST(IniStamp, AFileThatCannotBeWrittenFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A plain file where the folder should be.
  {
    // A path that runs through a plain file cannot be created even by a user with full rights,
    // which a write-protected folder would not ensure.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  const QString path = dir.filePath("blocker/stamp.ini");
  EXPECT_EQ(vp::WritePrivateProfileStringA("Options", "LoadStateNT", "1", path.toStdString()), 0);
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(IniStamp, EmptyNameMeansThePerUserFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Set before the path is asked for, so the per-user file falls inside the temporary folder and
  // the real user's settings stay untouched.
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().toUtf8().constData());
  const QString expected = dir.filePath("vexatour/VexaNT.ini");
  EXPECT_EQ(QString::fromStdString(vp::DefaultIniPath()), expected);
  // Nothing in this test makes the vexatour folder, yet the write has to succeed.
  EXPECT_NE(vp::WritePrivateProfileStringA("Options", "LoadStateNT", "123456", ""), 0);
  const QString text = readText(expected);
  EXPECT_TRUE(text.contains("[Options]")) << text.toStdString();
  EXPECT_TRUE(text.contains("LoadStateNT=123456")) << text.toStdString();
}

TEST(Help, OneWindowWithOurTextThatFollowsItsOwner) {
  const QString helpPath = QString::fromStdString(vp::AppPath()) + "\\VexaNT.hlp";
  auto owner = std::make_unique<QWidget>();
  vp::HelpWindow help;
  ASSERT_NE(help.WinHelpA(owner.get(), helpPath, vp::kHelpContents, 0), 0);
  // A QPointer turns null when its widget is deleted, which is how the end of the test sees that
  // the window is gone.
  QPointer<QWidget> w = help.window();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  auto* browser = qobject_cast<QTextBrowser*>(w.data());
  ASSERT_NE(browser, nullptr);
  const QString text = browser->toPlainText();
  EXPECT_TRUE(text.contains("read only")) << text.toStdString();
  EXPECT_TRUE(text.contains("simulated"));
  EXPECT_TRUE(text.contains("VEXATOUR_DRIVES"));

  // Asking again, after the user closed it, brings the same window back.
  w->close();
  // Closing must only hide the window: the next call has to show this same object again.
  EXPECT_FALSE(w->isVisible());
  ASSERT_NE(help.WinHelpA(owner.get(), helpPath, vp::kHelpContents, 0), 0);
  EXPECT_EQ(help.window(), w.data());
  EXPECT_TRUE(w->isVisible());
  // Counted by object name among all top-level widgets, hidden ones included, so a second window
  // would be found even if it were not visible.
  int helpWindows = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "VexaHelp") ++helpWindows;
  EXPECT_EQ(helpWindows, 1);

  // Another help file is not ours; quitting closes ours.
  EXPECT_EQ(help.WinHelpA(owner.get(), "C:\\other.hlp", vp::kHelpContents, 0), 0);
  // Quitting returns success and hides the window.
  EXPECT_NE(help.WinHelpA(owner.get(), helpPath, vp::kHelpQuit, 0), 0);
  EXPECT_FALSE(w->isVisible());

  // The window goes with its owner, and a later call makes a new one.
  owner.reset();
  // Both the pointer held here and the one inside the help object must be cleared, otherwise the
  // next call would use a deleted widget.
  EXPECT_FALSE(w);
  EXPECT_EQ(help.window(), nullptr);
  // Works without an owner too.
  ASSERT_NE(help.WinHelpA(nullptr, helpPath, vp::kHelpContents, 0), 0);
  ASSERT_NE(help.window(), nullptr);
}

TEST(LocaleNames, SundayFirst) {
  const vp::DateNames names = vp::LocaleDateNames();
  const QLocale sys = QLocale::system();
  // QLocale numbers the days from Monday as 1 to Sunday as 7, while DateNames starts with Sunday
  // as 1. So day 1 is QLocale's 7, and each later day is QLocale's number plus one. Months count
  // from 1 in both.
  EXPECT_EQ(names.day(1), sys.dayName(7).toStdString());  // Sunday
  EXPECT_EQ(names.day(2), sys.dayName(1).toStdString());  // Monday
  EXPECT_EQ(names.day(7), sys.dayName(6).toStdString());  // Saturday
  EXPECT_EQ(names.month(7), sys.monthName(7).toStdString());
  // 15 July 1997 was a Tuesday: day 3 for DateNames and 2 for QLocale. This checks that FormatDate
  // uses the same Sunday-first numbering as the names.
  const double tue = vp::DateSerial(1997, 7, 15);
  EXPECT_EQ(vp::FormatDate(tue, "dddd", names), sys.dayName(2).toStdString());
}

// The default locale for one test, and the one before it back afterwards.
class ScopedDefaultLocale {
 public:
  explicit ScopedDefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
  ~ScopedDefaultLocale() { QLocale::setDefault(before_); }

 private:
  // A default-constructed QLocale is a copy of the current default. Members are initialised before
  // the constructor's body runs, so this holds the old locale by the time setDefault() replaces
  // it.
  QLocale before_;
};

TEST(LocaleNames, AreTheDefaultLocalesInUtf8) {
  // Expected bytes written out: a name decoded or encoded one byte a character would not match.
  struct Case {
    QLocale locale;
    // Counted from Sunday as 1, so 2 is Monday and 5 is Thursday.
    int day;
    const char* dayName;
    int month;
    const char* monthName;
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), 2, "Montag", 3, "M\xC3\xA4rz"},
      {QLocale(QLocale::German, QLocale::Germany), 5, "Donnerstag", 8, "August"},
      {QLocale(QLocale::French, QLocale::France), 5, "jeudi", 3, "mars"},
      {QLocale(QLocale::French, QLocale::France), 1, "dimanche", 8, "ao\xC3\xBBt"},
      {QLocale(QLocale::French, QLocale::France), 7, "samedi", 2, "f\xC3\xA9vrier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    {
      // It needs a name: an unnamed temporary would be destroyed, and the default put back, before
      // the names are read. The block ends before the next check, so that one runs under the
      // earlier default.
      const ScopedDefaultLocale scoped(c.locale);
      const vp::DateNames names = vp::LocaleDateNames();
      EXPECT_EQ(names.day(c.day), c.dayName);
      EXPECT_EQ(names.month(c.month), c.monthName);
    }
    // Given a locale, the names are that locale's whatever the default.
    const vp::DateNames given = vp::LocaleDateNames(c.locale);
    EXPECT_EQ(given.day(c.day), c.dayName);
    EXPECT_EQ(given.month(c.month), c.monthName);
  }
}

TEST(AppPath, IsTheFolderOfTheProgram) {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  // Looks for the running program inside the folder instead of comparing path strings, so another
  // spelling of the same folder also passes.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(vp::AppPath()) + "/" + exe.fileName()));
}
