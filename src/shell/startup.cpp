#include "shell/startup.h"

#include <QWindow>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "forms/frmMain.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "platform/qt/system.h"
#include "shell/colours.h"
#include "shell/layouts.h"
#include "shell/main_window.h"
#include "shell/message.h"
#include "shell/windows.h"
#include "views/panes.h"
#include "views/selection_list.h"

namespace vexa::shell {

uint32_t SplashHoldMs() {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue("VEXATOUR_SPLASH_MS", &ok);
  return ok && v >= 0 ? uint32_t(v) : 1000u;
}

void ConnectSplash(Windows& w, forms::frmStartup& f) {
  f.setCloseCommandEnabled(false);
  w.p.disk.LastResult = 1;
}

void WriteLoadStateStamp(Windows& w) {
  w.p.disk.LastResult = platform::WritePrivateProfileStringA(
      "Options", "LoadStateNT", std::to_string(w.shell.MainWindowHandle), w.shell.IniPath);
}

namespace {

// How long start-up waits at most for the splash to be on the screen before it reads the disk.
constexpr int kSplashExposeMs = 1000;

// Keeps the splash up for the chosen time, counted as a difference of ticks so that a
// wrapping tick count ends it just the same. Part of start-up's work: the window thread waits
// meanwhile as for the disk.
void holdSplash(Program& p, uint32_t since, uint32_t hold) {
  while (p.GetTickCount() - since < hold) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

void RunStartup(Windows& w) {
  Program& p = w.p;
  w.shell.MessageMode = 0;
  p.ScheduleWatch = kWatchIdle;
  w.shell.AppPath = platform::AppPath();
  // Anything but NT is refused before anything has been changed.
  int32_t major = 0, platformId = 0;
  p.disk.LastResult = platform::GetVersionExA(&major, &platformId);
  p.MajorVersion = major;
  p.PlatformId = platformId;
  if (platformId != 2) {
    ShowMessage(w, "This program Is designed specifically for Windows NT.", 0);
    w.End();
    return;
  }
  SaveColours(w);
  FillTourColours(w);
  // The welcome page; Next closes it, Exit Tour ends the program.
  p.TourPage = TourPage::Welcome;
  w.tour->ShowModal();
  if (w.ended()) return;
  forms::frmStartup& splash = w.startup.get();
  splash.Show();
  // Drawn before the disk is read.
  kit::AwaitWindowSystem([&splash] { return splash.windowHandle() && splash.windowHandle()->isExposed(); },
                         kSplashExposeMs);
  splash.Refresh();
  const uint32_t splashShown = p.GetTickCount();
  // Loaded, not shown, while the disk is read.
  forms::frmMain& main = w.main.get();
  w.shell.MainWindowHandle = uint32_t(main.winId());
  WriteLoadStateStamp(w);
  ApplyVersionLayout(w);
  w.shell.HelpPath = w.shell.AppPath + "\\VexaNT.hlp";
  main.setProperty("HelpContextID", 1);
  kit::RunOffWindowThread([&p] { fs::LoadSystemDisks(p); });
  ApplyMenuFlags(w, main);
  if (p.disk.PartitionCount <= 1) {
    p.State.SelectedPartition = 0;
    main.Selectscroll->hide();
  }
  kit::RunOffWindowThread([&p, splashShown, hold = SplashHoldMs()] {
    holdSplash(p, splashShown, hold);
    p.State.SelectedPartition = 0;
    fs::LoadSelectedPartition(p);
  });
  w.startup.unload();
  ApplyTourColours(w);
  // Maximized as designed.
  main.setWindowStateV(forms::frmMain::kDesignWindowState);
  main.Show();
  main.Refresh();
  views::DrawPanes(p, main);
  // Everything selected for backup; only the first partition has one.
  const size_t shown = size_t(std::max<int>(1, p.disk.PartitionCount));
  for (size_t i = 0; i < shown && i < p.Backups.size(); ++i) p.Backups[i].Marks = 4;
  p.disk.VolumeList[0].PartitionFlags |= 2;
  // With no partition at all the one empty entry is still shown.
  main.Selectscroll->setMax(std::max<int>(0, p.disk.PartitionCount - 1));
  main.Selectscroll->setValueV(p.State.SelectedPartition);
  views::DrawSelectionList(p, main);
  p.State.IntegrityFrequency = 4;
  // The window that Next prepared with page 1.
  w.tour->Show();
}

}  // namespace vexa::shell
