// The Configure menu's dialogs: Options only displays, Boot disk only closes; and the look
// of every form.
#include <gtest/gtest.h>

#include <QTest>

#include "shell/harness.h"
#include "shell/main_window.h"
#include "support/devices.h"
#include "tour/tour_message.h"

namespace vexa {
namespace {

using test::TourRun;

// The values come in bit order: position i is the box for bit i of State.Options, so the expected
// vectors below read from the lowest bit up.
std::vector<int> ticks(forms::frmOptions& f) {
  return {f.Check1->value(), f.Check2->value(), f.Check3->value(), f.Check4->value(),
          f.Check5->value()};
}

TEST(Options, OpensWithOnlyAlwaysSelectTickedEveryTime) {
  TourRun r(test::kNoDrives);
  // Neither start-up nor a disk read runs here, so the flag is set by hand, and before get()
  // creates the main window.
  r.p->disk.ConfigureMenuEnabled = true;
  forms::frmMain& m = r.w->main.get();
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE(opening);
    m.CONFIGURE_OPTIONS->trigger();
    // peek() gives the form only if the menu command has created it; get() would create it and
    // hide a command that did nothing.
    forms::frmOptions* f = r.w->options.peek();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(ticks(*f), (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(f->Label1->caption(), "Always select");
    if (opening == 0) test::saveShot(f, "options");
    // The user changes every box; none of it is kept.
    QTest::mouseClick(f->Check1, Qt::LeftButton);
    QTest::mouseClick(f->Check4, Qt::LeftButton);
    f->Check5->setValue(1);
    // From {0, 0, 0, 1, 0}, the clicks turn the first box on and the fourth off, and setValue
    // turns the fifth on. Written back, with the fourth bit inverted, this would be 1 + 8 + 16 =
    // 25, so the 0 expected after closing shows that nothing was stored.
    EXPECT_EQ(ticks(*f), (std::vector<int>{1, 0, 0, 0, 1}));
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    EXPECT_FALSE(r.w->options.loaded());
    EXPECT_EQ(r.p->State.Options, 0u);
  }
}

// The load reads each box from its bit; "Always select" shows the bit's inverse.
TEST(Options, EachBoxShowsItsBitOfTheOptionWord) {
  struct Case {
    uint32_t options;
    std::vector<int> ticks;
  };
  // 8 sets only the inverted bit, so no box is ticked; 31 sets all five, so only "Always select"
  // is clear. 0xFFFFFFE0 has the low five bits clear and must look like 0, whatever the higher
  // bits hold.
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 1, 0}},  {1, {1, 0, 0, 1, 0}},  {2, {0, 1, 0, 1, 0}},
      {4, {0, 0, 1, 1, 0}},  {8, {0, 0, 0, 0, 0}},  {16, {0, 0, 0, 1, 1}},
      {31, {1, 1, 1, 0, 1}}, {0xFFFFFFE0u, {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TourRun r(test::kNoDrives);
    // The word is set before get(), because the boxes are filled when the form loads.
    r.p->State.Options = c.options;
    EXPECT_EQ(ticks(r.w->options.get()), c.ticks);
    EXPECT_EQ(r.p->State.Options, c.options);
  }
}

TEST(Options, SecondOpeningBringsTheSameWindowForward) {
  TourRun r(test::kNoDrives);
  r.p->disk.ConfigureMenuEnabled = true;
  forms::frmMain& m = r.w->main.get();
  m.CONFIGURE_OPTIONS->trigger();
  forms::frmOptions* first = r.w->options.peek();
  ASSERT_NE(first, nullptr);
  first->Check2->setValue(1);
  m.CONFIGURE_OPTIONS->trigger();
  EXPECT_EQ(r.w->options.peek(), first);
  // A reloaded form would show 0 here, since the option word is still 0; the 1 proves that the
  // form was neither replaced nor loaded again.
  EXPECT_EQ(first->Check2->value(), 1);
}

TEST(Options, UnavailableWhileConfigureIsGreyed) {
  TourRun r(test::kNoDrives);
  r.p->disk.ConfigureMenuEnabled = true;
  forms::frmMain& m = r.w->main.get();
  // ConfigureMenuEnabled stays true, so the greyed menu alone has to stop both commands, even
  // though they are triggered directly.
  m.CONFIGURE_MENU->setEnabled(false);
  m.CONFIGURE_OPTIONS->trigger();
  m.CONFIGURE_BOOTDISK->trigger();
  EXPECT_FALSE(r.w->options.loaded());
  EXPECT_FALSE(r.w->boot.loaded());
}

TEST(BootDisk, CreateClosesWithoutTouchingAnyDrive) {
  TourRun r(test::kNoDrives);
  // Opens nothing, and counts every open of a drive or volume.
  auto opener = std::make_unique<test::FactoryOpener>();
  // The program takes ownership in the next call, so this plain pointer is kept to read the count;
  // it is valid only while the program keeps this opener.
  const test::FactoryOpener* counted = opener.get();
  // Installed before the main window exists, so opens made while that window loads would be
  // counted too.
  r.p->useOpener(std::move(opener));
  r.p->disk.ConfigureMenuEnabled = true;
  forms::frmMain& m = r.w->main.get();
  m.CONFIGURE_BOOTDISK->trigger();
  forms::frmBoot* f = r.w->boot.peek();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->heightTw(), 2250);
  EXPECT_EQ(kit::heightTw(f->Label1), 1155);
  EXPECT_EQ(kit::heightTw(f->Frame1), 1455);
  EXPECT_EQ(kit::topTw(f->Command1), 1500);
  test::saveShot(f, "boot");
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_FALSE(r.w->boot.loaded());
  EXPECT_EQ(counted->opens, 0);
  EXPECT_TRUE(r.w->main.loaded());
}

TEST(CloseDialogs, UnloadsTheOpenDialogsInTheirOrder) {
  struct Case {
    const char* name;
    bool automatic, boot, message, options, integrity;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"all five", true, true, true, true, true,
       {"frmAuto", "frmBoot", "frmMessage", "frmOptions", "frmInt"}},
      {"two of them", false, true, false, false, true, {"frmBoot", "frmInt"}},
      {"none", false, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TourRun r(test::kNoDrives);
    std::vector<std::string> order;
    auto open = [&order](bool on, auto& holder) {
      if (!on) return;
      // get() creates the form, so a dialog whose flag is off must return before this point to
      // stay unloaded.
      kit::Form& f = holder.get();
      QObject::connect(&f, &kit::Form::Unloading,
                       [&order, &f] { order.push_back(f.objectName().toStdString()); });
      f.Show();
    };
    // Opened in another order than they close.
    open(c.integrity, r.w->integrity);
    open(c.options, r.w->options);
    open(c.message, r.w->message);
    open(c.boot, r.w->boot);
    open(c.automatic, r.w->automatic);
    // The calls above open in exactly the reverse of the expected order. With two dialogs, frmInt
    // opens before frmBoot but must unload after it, so closing in opening order would fail.
    shell::CloseDialogs(*r.w);
    EXPECT_EQ(order, c.order);
    // A window that was not open is left alone: nothing is created to be closed.
    EXPECT_FALSE(r.w->automatic.loaded());
    EXPECT_FALSE(r.w->boot.loaded());
    EXPECT_FALSE(r.w->message.loaded());
    EXPECT_FALSE(r.w->options.loaded());
    EXPECT_FALSE(r.w->integrity.loaded());
    // Closing the dialogs must not create the main window either.
    EXPECT_FALSE(r.w->main.loaded());
  }
}

TEST(Help, ContentsOpensOurHelpWindow) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  r.startToPage1();
  // Cleared so that a nonzero value afterwards can only come from the help command.
  r.p->disk.LastResult = 0;
  r.w->main.peek()->HELP_CONTENTS->trigger();
  EXPECT_NE(r.p->disk.LastResult, 0);
  QWidget* help = r.w->help.window();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  help->close();
}

TEST(Forms, Screenshots) {
  TourRun r(test::kNoDrives);
  forms::frmStartup& s = r.w->startup.get();
  s.Show();
  EXPECT_FALSE(s.closeCommandEnabled());
  // With its Close command disabled, the splash must ignore the request and stay loaded.
  s.requestClose();
  EXPECT_TRUE(r.w->startup.loaded());
  test::saveShot(&s, "splash");
  r.w->automatic->Show();
  test::saveShot(r.w->automatic.peek(), "auto");
  r.w->integrity->Show();
  test::saveShot(r.w->integrity.peek(), "integrity");
  for (int state : {0, 1, 2}) {
    // Set before the call, which sizes the form for the state: state 1 gives a picture height of
    // 300 and a form height of 825, the others 540 and 1065.
    r.w->shell.TourMessageState = state;
    tour::ShowTourMessage(*r.w);
    forms::frmTourMess& m = *r.w->tourMess.peek();
    EXPECT_EQ(m.heightTw(), kit::heightTw(m.Picture1) + 525);
    EXPECT_EQ(kit::heightTw(m.Picture1), state == 1 ? 300 : 540);
    m.Show();
    test::saveShot(&m, "tourmess-" + std::to_string(state));
  }
}

}  // namespace
}  // namespace vexa
