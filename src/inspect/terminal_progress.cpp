/*
 * Keeps one progress line up to date in place on a file descriptor while a long operation runs.
 * The constructor hooks the object into the program as its progress view; the operation's
 * callbacks then gather the current counts through figures() and hand them to show(), which words
 * them with ProgressLine and passes the text to write(). A backup has two phases, each with a
 * clock and a line of its own. The destructor puts the earlier view back, so nested views must end
 * in reverse order.
 */
#include "inspect/terminal_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/program.h"
#include "ops/operation.h"
#include "ops/progress.h"

namespace vexa::inspect {

namespace {

std::string Grouped(double v) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", std::max(0.0, std::floor(v)));
  const std::string s = digits;
  std::string out;
  for (size_t k = 0; k < s.size(); ++k) {
    // A comma goes in where the digits still to come are a multiple of three: for 1234 that is at
    // k = 1, giving 1,234.
    if (k != 0 && (s.size() - k) % 3 == 0) out.push_back(',');
    out.push_back(s[k]);
  }
  return out;
}

std::string Bytes(double v) {
  static const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  char buf[32];
  if (u == 0)
    std::snprintf(buf, sizeof buf, "%.0f B", v);
  else
    std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
  return buf;
}

std::string Amount(double v, const std::string& unit) {
  return unit.empty() ? Bytes(v) : Grouped(v) + " " + unit;
}

}  // namespace

std::string ProgressLine(const std::string& what, double done, double total,
                         const std::string& unit, double seconds, bool finished) {
  std::string line = what;
  const bool hasTotal = total > 0;
  if (hasTotal) {
    const double fraction = std::clamp(done / total, 0.0, 1.0);
    char pct[16];
    // Rounded down, so 99.9 percent reads 99% and 100% appears only once done has reached the
    // total.
    std::snprintf(pct, sizeof pct, "  %3d%%", int(std::floor(fraction * 100)));
    line += pct;
    line += "  " + (unit.empty() ? Bytes(done) + " of " + Bytes(total)
                                  : Grouped(done) + " of " + Grouped(total) + " " + unit);
  } else {
    line += "  " + Amount(done, unit);
  }
  if (seconds > 0.05 && done > 0) {
    const double rate = done / seconds;
    line += "  " + (unit.empty() ? Bytes(rate) : Grouped(rate) + " " + unit) + "/s";
  }
  if (finished) {
    line += "  in " + ops::HoursMinutesSeconds(int64_t(std::lround(seconds)));
  } else if (hasTotal && seconds > 0.05 && done > 0) {
    // Takes the average speed so far to hold: 10 of 30 done in 5 seconds leaves 20 * 5 / 10 = 10
    // seconds. Rounding up avoids a time of zero while work remains.
    const double left = std::max(0.0, total - done) * seconds / done;
    line += "  " + ops::HoursMinutesSeconds(int64_t(std::ceil(left))) + " left";
  }
  return line;
}

TerminalProgress::TerminalProgress(Program& p, int fd, ProgressKind kind, int partition)
    : p_(p), previous_(p.progressView), fd_(fd), kind_(kind),
      label_(ops::LetterText(partition) + ":") {
  start_ = phaseStart_ = lastShown_ = Clock::now();
  if (partition >= 0 && size_t(partition) < p.disk.VolumeList.size()) {
    const Partition& part = p.disk.VolumeList[size_t(partition)];
    fsType_ = part.FsType;
    // What the check reads: the table, the allocation data and every used cluster.
    const double data = double(part.UsedClusters) * double(part.ClusterSectors);
    // Counted in sectors. The NTFS allocation data takes one bit per cluster: 1,000,000 clusters
    // are 125,000 bytes, or 245 sectors once rounded up.
    const double meta = part.FsType == kFsNtfs
                            ? 2.0 + double(part.RecordSectors) +
                                  std::ceil(double(part.ClusterCount) / 8 / 512)
                            : 3.0 + 2.0 * double(part.SectorsPerFat) + double(part.RootDirSectors);
    integrityTotal_ = (data + meta) * 512;
    walkUnit_ = part.FsType == kFsNtfs ? "records" : "entries";
  }
  p.progressView = this;
}

TerminalProgress::~TerminalProgress() {
  p_.progressView = previous_;
  Figures f = figures();
  // The whole is known once it is done.
  f.total = f.done;
  if (shown_ || f.done > 0) {
    show(f, true, true);
    write("\n");
  }
}

TerminalProgress::Figures TerminalProgress::figures() const {
  Figures f;
  switch (kind_) {
    case ProgressKind::Backup: {
      const ProgressState& s = p_.progress;
      f.done = std::max(0, s.UnitsDone);
      f.total = std::max(0, s.UnitsTotal);
      f.unit = copying_ || fsType_ != kFsNtfs ? "clusters" : "tracks";
      f.what = "backup " + label_ + (copying_ ? " copy" : " verify");
      break;
    }
    case ProgressKind::Integrity:
      f.done = double(p_.ops.CheckBytes);
      // The expected total is an estimate; raising it to what was read keeps done from passing it.
      f.total = std::max(integrityTotal_, f.done);
      f.what = "integrity " + label_;
      break;
    case ProgressKind::FilesBackup:
      f.done = double(walkDone_);
      f.total = double(walkTotal_);
      f.unit = walkUnit_;
      f.what = "files-backup " + label_;
      break;
  }
  return f;
}

void TerminalProgress::countsChanged() {
  if (kind_ == ProgressKind::Backup && !copying_ && p_.progress.StepCalls > 0) {
    // The verify is over (its counts are gone already): its line stays, whole, and the
    // copy's begins.
    if (shown_) {
      lastVerify_.done = lastVerify_.total;
      // Must come before phaseStart_ is reset, so that this line gives the verify's own time and
      // the copy's rate starts afresh.
      show(lastVerify_, true, true);
      write("\n");
    }
    copying_ = true;
    shown_ = false;
    phaseStart_ = Clock::now();
  }
  const Figures f = figures();
  // Saved even when show() skips the line for coming too soon, so the closing line has the latest
  // figures.
  if (kind_ == ProgressKind::Backup && !copying_) lastVerify_ = f;
  show(f, !shown_);
}

void TerminalProgress::walkProgress(int64_t done, int64_t total) {
  walkDone_ = done;
  walkTotal_ = total;
  show(figures(), !shown_);
}

void TerminalProgress::show(const Figures& f, bool force, bool finished) {
  const Clock::time_point now = Clock::now();
  // Forced calls get past the interval: the first line of a phase and a finished one.
  if (!force && now - lastShown_ < kInterval) return;
  lastShown_ = now;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - phaseStart_).count();
  std::string line = ProgressLine(f.what, f.done, f.total, f.unit, seconds, finished);
  // A line longer than the terminal is wide would wrap, and the next one could not take its
  // place.
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && line.size() >= ws.ws_col)
    line.resize(size_t(ws.ws_col - 1));
  // The return goes back to the line's start; the escape sequence erases what a longer earlier
  // line left behind.
  write("\r" + line + "\033[K");
}

void TerminalProgress::write(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
    // On an error the rest of the text is dropped and the operation goes on.
    if (n <= 0) return;
    at += size_t(n);
  }
}

}  // namespace vexa::inspect
