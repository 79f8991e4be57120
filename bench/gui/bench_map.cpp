// The progress map of a backup drawn on the real main window: a FAT16 partition of 65,000
// clusters, nearly all of them used, made by mkfs.fat and mtools at start. Times the copy
// body alone (its 2,322 cells, the bar and the labels, each repainted as it changes), on the
// window thread and on the worker thread with its steps queued to the window thread, and the
// whole backup as the tour runs it (verify, copy, integrity check, reload), a few runs each,
// and prints the times.
//
// Run it on a display, e.g. through bench/map-under-xvfb.sh.
//
//   bench_map [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/wiring.h"
#include "forms/frmMain.h"
#include "forms/frmTour.h"
#include "kit/kit.h"
#include "model/program.h"
#include "ops/backup.h"
#include "shell/layouts.h"
#include "shell/startup.h"
#include "shell/windows.h"
#include "tour/demos.h"

namespace {

// Five cylinders less the first track, 65,000 clusters of one sector; one file fills all but
// a few of them.
std::string MakeDisk() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp ? tmp : "/tmp") + "/vexa-bench-map." + std::to_string(getpid());
  const std::string script =
      "set -e; export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin\n"
      "mkdir -p " + dir + "; cd " + dir + "\n"
      "truncate -s $((80262*512)) part.img\n"
      "mkfs.fat -F 16 -R 14722 -a -f 2 -s 1 -h 63 -g 255/63 --invariant -i 0BE4C4F1 part.img >/dev/null\n"
      "truncate -s $((5*16065*512)) disk.img; echo '63,80262,6' | sfdisk -q disk.img >/dev/null\n"
      "dd if=part.img of=disk.img bs=512 seek=63 conv=notrunc,sparse status=none; rm part.img\n"
      "head -c $((64990*512)) /dev/zero > BIG.DAT; mcopy -i disk.img@@63S BIG.DAT ::/; rm BIG.DAT\n";
  const std::string path = dir + ".sh";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  std::fputs(script.c_str(), f);
  std::fclose(f);
  const int rc = std::system(("bash " + path).c_str());
  std::remove(path.c_str());
  return rc == 0 ? dir + "/disk.img" : std::string();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vexa::kit::SetupApplication(app);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string disk = MakeDisk();
  if (disk.empty()) {
    std::fprintf(stderr, "bench_map: could not make the disk\n");
    return 1;
  }
  qputenv("VEXATOUR_SPLASH_MS", "0");
  vexa::Program p;
  p.useOpener(std::make_unique<vexa::platform::DriveMap>(std::vector<std::string>{disk},
                                                           std::map<char, std::string>{}));
  vexa::shell::Windows w(p);
  vexa::app::Wire(w);
  w.onEnd = [] {};
  // Start-up as the program runs it, with Next pressed on the welcome page.
  QTimer::singleShot(0, [&w] {
    if (auto* t = w.tour.peek()) emit t->Command1->Click();
  });
  vexa::shell::RunStartup(w);
  vexa::forms::frmMain* m = w.main.peek();
  if (!m) {
    std::fprintf(stderr, "bench_map: no main window\n");
    return 1;
  }
  w.tour.unload();
  QCoreApplication::processEvents();

  std::vector<double> copy, copyOffThread, backup;
  int cells = 0;
  for (int i = 0; i < runs; ++i) {
    // The copy body in the progress view, as the backup runs it after its verify: on the
    // window thread, then on the worker thread with its steps queued to the window thread.
    vexa::shell::ShowOperationLayout(w);
    p.progressView->showStatusLines();
    p.fs.OperationModeFlag = false;
    p.fs.dir.CurrentPartition = 0;
    QElapsedTimer t;
    t.start();
    vexa::ops::CopyFatPartition(p, vexa::ops::CopyDirection::Backup);
    copy.push_back(double(t.nsecsElapsed()) / 1e6);
    cells = p.progress.BlockCount;
    t.start();
    vexa::kit::RunOffWindowThread(
        [&p] { vexa::ops::CopyFatPartition(p, vexa::ops::CopyDirection::Backup); });
    copyOffThread.push_back(double(t.nsecsElapsed()) / 1e6);
    vexa::shell::ShowDirectoryLayout(w);

    t.start();
    vexa::tour::RunBackupDemo(w);
    backup.push_back(double(t.nsecsElapsed()) / 1e6);
    QCoreApplication::processEvents();
  }
  std::printf("platform %s, %u used clusters of %llu, %d cells a map, %d runs\n",
              qPrintable(QGuiApplication::platformName()), p.partition(0).UsedClusters,
              static_cast<unsigned long long>(p.partition(0).ClusterCount), cells, runs);
  std::printf("copy body (map, bar, labels): median %.1f ms, best %.1f ms\n", Median(copy),
              *std::min_element(copy.begin(), copy.end()));
  std::printf("copy body on the worker thread: median %.1f ms, best %.1f ms\n",
              Median(copyOffThread), *std::min_element(copyOffThread.begin(), copyOffThread.end()));
  std::printf("whole backup as the tour runs it (verify, copy, integrity check, reload): median "
              "%.1f ms, best %.1f ms\n",
              Median(backup), *std::min_element(backup.begin(), backup.end()));
  std::filesystem::remove_all(disk.substr(0, disk.rfind('/')));
  w.End();
  return 0;
}
