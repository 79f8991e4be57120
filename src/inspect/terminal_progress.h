// The one-line progress of the inspector's long commands on a terminal: how far, how much,
// how fast and how long still, rewritten in place a few times a second on standard error.
// It is the operation's progress view for the command: the operations call it on their own
// thread (countsChanged at every completed cell and every few dozen reads, the files backup's
// walk at every folder or few dozen records), and it reads the counts they keep.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "model/views.h"

namespace vexa {
struct Program;
}

namespace vexa::inspect {

enum class ProgressKind { Backup, Integrity, FilesBackup };

// The line: "<what>  42%  12.5 MiB of 30.0 MiB  4.1 MiB/s  00:00:04 left", or for counted
// units "<what>  42%  1,234 of 2,900 clusters  310 clusters/s  00:00:05 left". `unit` empty
// means bytes. A total of 0 or below leaves out the fraction and the time left; a run of no
// measurable time leaves out the rate and the time left. Once `finished`, the time taken
// stands in place of the time left ("in 00:00:07").
std::string ProgressLine(const std::string& what, double done, double total,
                         const std::string& unit, double seconds, bool finished = false);

class TerminalProgress : public ProgressView {
 public:
  // Installs itself as `p`'s progress view until it is destroyed, when it writes the last
  // line and ends it; `partition` is the one the operation works on.
  TerminalProgress(Program& p, int fd, ProgressKind kind, int partition);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void countsChanged() override;
  void walkProgress(int64_t done, int64_t total) override;

  // Updates at most this often.
  static constexpr std::chrono::milliseconds kInterval{200};

 private:
  using Clock = std::chrono::steady_clock;
  // The figures of the moment from the operation's counts.
  struct Figures {
    double done = 0, total = 0;
    std::string unit, what;
  };
  Figures figures() const;
  void show(const Figures& f, bool force, bool finished = false);
  void write(const std::string& line);

  Program& p_;
  ProgressView* previous_;
  int fd_;
  ProgressKind kind_;
  std::string label_;
  uint16_t fsType_ = 0;
  Clock::time_point start_, phaseStart_, lastShown_;
  bool shown_ = false;
  // The backup runs the verify, then the copy (whose steps are counted): each its own line.
  bool copying_ = false;
  Figures lastVerify_;
  double integrityTotal_ = 0;  // the bytes the check is expected to read
  int64_t walkDone_ = 0, walkTotal_ = 0;
  const char* walkUnit_ = "entries";
};

}  // namespace vexa::inspect
