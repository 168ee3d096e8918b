#include "client/terminal.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace terminal {

void keyInput(termios &t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

void rawInput(termios &t) {
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

void hiddenInput(termios &t) { t.c_lflag &= ~static_cast<tcflag_t>(ECHO); }

namespace {

// The settings of every live guard that changed a terminal, oldest first.
struct Registry {
  std::mutex lock;
  std::vector<const TerminalMode *> live;
};

Registry &registry() {
  // Never destroyed: an exit taken on another thread may still restore
  // terminals while exit() runs static destructors.
  static Registry *r = new Registry();
  return *r;
}

void restoreAtExit() { restoreTerminals(); }

void track(const TerminalMode *mode) {
  Registry &r = registry();
  static std::once_flag hook;
  std::call_once(hook, [] { std::atexit(restoreAtExit); });
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.push_back(mode);
}

void untrack(const TerminalMode *mode) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.erase(std::remove(r.live.begin(), r.live.end(), mode), r.live.end());
}

} // namespace

TerminalMode::TerminalMode(int fd, void (*change)(termios &)) : fd_(fd) {
  if (!isatty(fd)) {
    outcome_ = Outcome::NotATerminal;
    return;
  }
  if (tcgetattr(fd, &saved_) != 0) {
    saved_ = termios{};
    outcome_ = Outcome::Unreadable;
    return;
  }
  termios changed = saved_;
  change(changed);
  if (tcsetattr(fd, TCSANOW, &changed) != 0) {
    outcome_ = Outcome::Refused;
    return;
  }
  outcome_ = Outcome::Applied;
  track(this);
}

TerminalMode::~TerminalMode() { restore(); }

bool TerminalMode::restore() {
  if (!applied())
    return true;
  restored_ = true;
  untrack(this);
  return tcsetattr(fd_, TCSANOW, &saved_) == 0;
}

void restoreTerminals() {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Newest first, so a terminal changed twice ends with the oldest settings.
  for (auto it = r.live.rbegin(); it != r.live.rend(); ++it)
    tcsetattr((*it)->fd(), TCSANOW, &(*it)->saved());
}

} // namespace terminal
