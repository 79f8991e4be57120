// The core's loads and operations on the worker thread, as the windows run them: what they
// show reaches views on the window thread through the queued calls of the window side, the
// same steps in the same order as when the core runs on the window thread itself. Built with
// -fsanitize=thread as well (VEXATOUR_TSAN=ON, scripts/test), which checks that the two
// threads never touch the core's state, or what a step takes along, at once.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <string>
#include <vector>

#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "kit/worker.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/integrity.h"
#include "ops/recorders.h"
#include "platform/device.h"
#include "shell/windows.h"
#include "support/fixtures.h"
#include "views/integrity_view.h"
#include "views/progress_view.h"

namespace vexa {
namespace {

// Recorders that also note whether every call came on the window thread.
struct OnWindowThread {
  const QThread* window = QThread::currentThread();
  bool always = true;
  void note() { always = always && QThread::currentThread() == window; }
};
class LoadRecorder : public test::RecordingLoadView {
 public:
  explicit LoadRecorder(OnWindowThread& t) : t_(t) {}
  void showPathLabel(const std::string& s) override {
    t_.note();
    RecordingLoadView::showPathLabel(s);
  }
  void resetPaneScroll() override {
    t_.note();
    RecordingLoadView::resetPaneScroll();
  }

 private:
  OnWindowThread& t_;
};
class ProgressRecorder : public test::RecordingProgressView {
 public:
  explicit ProgressRecorder(OnWindowThread& t) : t_(t) {}
  void setStatus(StatusLine l, const std::string& s, bool refresh) override {
    t_.note();
    RecordingProgressView::setStatus(l, s, refresh);
  }
  void paintCell(int x, int y, MapCell c) override {
    t_.note();
    RecordingProgressView::paintCell(x, y, c);
  }

 private:
  OnWindowThread& t_;
};
class IntegrityRecorder : public test::RecordingIntegrityView {
 public:
  explicit IntegrityRecorder(OnWindowThread& t) : t_(t) {}
  void setElapsed(const std::string& s) override {
    t_.note();
    RecordingIntegrityView::setElapsed(s);
  }
  void setProgressLine(const std::string& s) override {
    t_.note();
    RecordingIntegrityView::setProgressLine(s);
  }

 private:
  OnWindowThread& t_;
};

// A program on the demo disk (C: FAT16, D: NTFS), its clock standing still, and what it showed.
struct Shown {
  OnWindowThread thread;
  LoadRecorder load{thread};
  ProgressRecorder progress{thread};
  IntegrityRecorder integrity{thread};
  Program p;
  Shown() {
    p.useClock(std::make_unique<ManualClock>(platform::DateSerial(1997, 7, 14) + 0.5, 1000));
    p.useOpener(std::make_unique<platform::DriveMap>(std::vector<std::string>{test::fixture("demo.img")},
                                                     std::map<char, std::string>{}));
  }
};

// The window steps' loads and operations in turn, each handed to `run` (at once, or to the
// worker as the windows do); the partition's folders and its operations, then the files
// backup of C:.
void Walk(Program& p, int partition, const std::function<void(const std::function<void()>&)>& run) {
  run([&p] { fs::LoadSystemDisks(p); });
  for (Partition& part : p.disk.VolumeList) part.PartitionFlags |= kPartitionHasBackup;
  p.State.IntegrityFrequency = ops::kCheckDaily;
  p.State.SelectedPartition = int16_t(partition);
  run([&p] { fs::LoadSelectedPartition(p); });
  int32_t folder = -1;
  for (int32_t i = 0; i < p.fs.dir.PairCount && folder < 0; ++i) {
    const EntryPair& pair = p.fs.dir.Pairs[size_t(i)];
    if ((pair.PairFlags & kPairSystem) && (p.fs.dir.Entries[size_t(pair.SystemEntry)].Attributes & kAttrFolder))
      folder = i;
  }
  ASSERT_GE(folder, 0) << "a folder in the root of partition " << partition;
  ASSERT_TRUE(fs::PushFolderLevel(p, Side::System, folder, 0, 0));
  run([&p] { fs::LoadFolder(p); });
  run([&p, partition] { ops::BackupVerify(p, partition); });
  run([&p, partition] { ops::CopyPartition(p, partition, ops::CopyDirection::Backup); });
  run([&p, partition] { ops::CheckBackupIntegrity(p, partition); });
  run([&p, partition] { ops::CopyPartition(p, partition, ops::CopyDirection::Restore); });
  ops::ReleaseWorkArrays(p);
  run([&p] { ops::FilesBackup(p, ops::Form::Manual); });
  run([&p] { ops::ReloadDirectoryView(p); });
}

void ExpectSameShown(const Shown& direct, const Shown& worker) {
  EXPECT_EQ(worker.load.steps, direct.load.steps);
  const test::RecordingProgressView& a = direct.progress;
  const test::RecordingProgressView& b = worker.progress;
  EXPECT_EQ(b.steps, a.steps);
  EXPECT_EQ(b.cells, a.cells);
  EXPECT_EQ(b.barSlices, a.barSlices);
  EXPECT_EQ(b.history, a.history);
  EXPECT_EQ(b.unitsLeftPlaces, a.unitsLeftPlaces);
  EXPECT_EQ(b.dateBox, a.dateBox);
  EXPECT_EQ(b.timeBox, a.timeBox);
  EXPECT_EQ(b.searchLines, a.searchLines);
  EXPECT_EQ(b.mapRefreshes, a.mapRefreshes);
  EXPECT_EQ(worker.integrity.steps, direct.integrity.steps);
  EXPECT_EQ(worker.integrity.progressLines, direct.integrity.progressLines);
  EXPECT_EQ(worker.integrity.results, direct.integrity.results);
  EXPECT_EQ(worker.integrity.estimates, direct.integrity.estimates);
  EXPECT_EQ(worker.integrity.elapsed, direct.integrity.elapsed);
  // And what the core left.
  EXPECT_EQ(worker.p.ops.IntegrityResult, direct.p.ops.IntegrityResult);
  EXPECT_EQ(worker.p.ops.CheckBytes, direct.p.ops.CheckBytes);
  EXPECT_EQ(worker.p.ops.files.Report, direct.p.ops.files.Report);
  EXPECT_EQ(worker.p.fs.dir.PairCount, direct.p.fs.dir.PairCount);
  EXPECT_EQ(worker.p.io.openHandles(), 0u);
}

TEST(OffTheWindowThread, TheCoreShowsTheSameStepsInTheSameOrderOnTheWindowThread) {
  if (test::fixtureDir().empty()) GTEST_SKIP() << "no fixtures";
  for (int partition : {0, 1}) {  // C: FAT16, D: NTFS
    SCOPED_TRACE("partition " + std::to_string(partition));
    Shown direct;
    direct.p.loadView = &direct.load;
    direct.p.progressView = &direct.progress;
    direct.p.integrityView = &direct.integrity;
    Walk(direct.p, partition, [](const std::function<void()>& work) { work(); });

    // The window side's queued views, in front of the recorders.
    Shown worker;
    shell::QueuedLoadView load(worker.load);
    views::QueuedProgressView progress(worker.progress);
    views::QueuedIntegrityView integrity(worker.integrity);
    worker.p.loadView = &load;
    worker.p.progressView = &progress;
    worker.p.integrityView = &integrity;
    Walk(worker.p, partition, [](const std::function<void()>& work) { kit::RunOffWindowThread(work); });

    ASSERT_FALSE(direct.progress.cells.empty());
    ASSERT_FALSE(direct.integrity.steps.empty());
    ASSERT_FALSE(direct.load.steps.empty());
    EXPECT_TRUE(worker.thread.always) << "a step reached a view off the window thread";
    ExpectSameShown(direct, worker);
  }
}

}  // namespace
}  // namespace vexa
