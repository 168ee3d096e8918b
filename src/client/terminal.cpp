#include "client/terminal.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "client/text/text.hpp"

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

// ---- what signal handlers may reach ---------------------------------------
//
// Plain data in a fixed table: a handler reads it without a lock, so a slot
// is filled before it is marked live and marked closing before it is
// released. Settings are given back newest first, so a terminal changed
// twice ends with the oldest settings; they are made again oldest first.

enum SlotState : int { kFree, kFilling, kLive, kClosing };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<unsigned long> order{0};
  int fd = -1; // -1: no settings, only screen sequences
  termios saved{};
  termios changed{};
  const char *leave = nullptr;
  size_t leaveSize = 0;
  const char *enter = nullptr;
  size_t enterSize = 0;
};

constexpr size_t kSlots = 16;
std::array<Slot, kSlots> slots;
std::atomic<unsigned long> nextOrder{1};
std::atomic<bool> away{false}; // left on a stop, not yet entered again
std::atomic<unsigned> resumes{0};

// Calls `f` for each slot in `wanted` states, newest first or oldest first.
template <class F> void eachSlot(bool newestFirst, bool (*wanted)(int), F f) {
  unsigned long bound = newestFirst ? ~0UL : 0;
  for (;;) {
    Slot *next = nullptr;
    unsigned long best = newestFirst ? 0 : ~0UL;
    for (Slot &s : slots) {
      if (!wanted(s.state.load(std::memory_order_acquire)))
        continue;
      unsigned long o = s.order.load(std::memory_order_relaxed);
      if (newestFirst ? (o < bound && o > best) : (o > bound && o < best)) {
        best = o;
        next = &s;
      }
    }
    if (!next)
      return;
    f(*next);
    bound = best;
  }
}

bool changedOrClosing(int state) { return state == kLive || state == kClosing; }
bool live(int state) { return state == kLive; }

void writeAll(const char *bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// In a signal handler: only async-signal-safe calls below.
void leaveAll() {
  eachSlot(true, changedOrClosing, [](Slot &s) {
    if (s.leave)
      writeAll(s.leave, s.leaveSize);
    if (s.fd >= 0)
      tcsetattr(s.fd, TCSANOW, &s.saved);
  });
}

// True when `fd` is no controlling terminal or ours is its foreground job: a
// job sent to the background must leave the terminal to the shell.
bool inForeground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground == -1 || foreground == getpgrp();
}

void enterAll() {
  if (!inForeground(STDIN_FILENO) || !inForeground(STDOUT_FILENO))
    return;
  bool wasAway = away.exchange(false);
  eachSlot(false, live, [wasAway](Slot &s) {
    if (s.fd >= 0)
      tcsetattr(s.fd, TCSANOW, &s.changed);
    if (wasAway && s.enter)
      writeAll(s.enter, s.enterSize);
  });
  resumes.fetch_add(1);
}

constexpr std::array<int, 4> kEndingSignals{SIGHUP, SIGTERM, SIGQUIT, SIGINT};

void setAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals)
    sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  // Giving settings back from the background must not stop us.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Takes `signal`'s default effect now, on this thread.
void defaultEffect(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

extern "C" void onEndingSignal(int signal) {
  leaveAll();
  defaultEffect(signal);
  _exit(128 + signal); // not reached: the signal ends the process
}

extern "C" void onStopSignal(int) {
  int savedErrno = errno;
  leaveAll();
  away.store(true);
  defaultEffect(SIGTSTP); // stops here until continued (unless the stop is discarded)
  setAction(SIGTSTP, onStopSignal);
  enterAll();
  errno = savedErrno;
}

extern "C" void onContinueSignal(int) {
  int savedErrno = errno;
  enterAll();
  errno = savedErrno;
}

bool hasDefaultAction(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_DFL;
}

// Once, before the first change: signals that would end or stop the process
// with its default effect get handlers that give the terminals back first.
// Signals the process ignores or handles itself keep that.
void takeSignals() {
  for (int s : kEndingSignals)
    if (hasDefaultAction(s))
      setAction(s, onEndingSignal);
  if (hasDefaultAction(SIGTSTP))
    setAction(SIGTSTP, onStopSignal);
  if (hasDefaultAction(SIGCONT))
    setAction(SIGCONT, onContinueSignal);
}

void restoreAtExit() { restoreTerminals(); }

// A filled slot for the caller, or -1 when all are taken (the change then has
// no signal protection, nothing worse).
int claimSlot(int fd, const termios &saved, const termios &changed, const std::string *leave,
              const std::string *enter) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(restoreAtExit);
    takeSignals();
  });
  for (size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling))
      continue;
    Slot &s = slots[i];
    s.fd = fd;
    s.saved = saved;
    s.changed = changed;
    s.leave = leave ? leave->data() : nullptr;
    s.leaveSize = leave ? leave->size() : 0;
    s.enter = enter ? enter->data() : nullptr;
    s.enterSize = enter ? enter->size() : 0;
    s.order.store(nextOrder.fetch_add(1), std::memory_order_relaxed);
    s.state.store(kLive, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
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
  // Known to the handlers before the change, so no signal finds it unknown.
  slot_ = claimSlot(fd, saved_, changed, nullptr, nullptr);
  if (tcsetattr(fd, TCSANOW, &changed) != 0) {
    if (slot_ >= 0)
      slots[static_cast<size_t>(slot_)].state.store(kFree);
    slot_ = -1;
    outcome_ = Outcome::Refused;
    return;
  }
  outcome_ = Outcome::Applied;
}

TerminalMode::~TerminalMode() { restore(); }

bool TerminalMode::restore() {
  if (!applied())
    return true;
  restored_ = true;
  // Closing: a signal now still gives the settings back, but never makes the
  // change again.
  if (slot_ >= 0)
    slots[static_cast<size_t>(slot_)].state.store(kClosing);
  bool ok = tcsetattr(fd_, TCSANOW, &saved_) == 0;
  if (slot_ >= 0)
    slots[static_cast<size_t>(slot_)].state.store(kFree);
  slot_ = -1;
  return ok;
}

ScreenSequences::ScreenSequences(std::string leave, std::string enter)
    : leave_(std::move(leave)), enter_(std::move(enter)) {
  if (isatty(STDOUT_FILENO))
    slot_ = claimSlot(-1, termios{}, termios{}, &leave_, &enter_);
}

ScreenSequences::~ScreenSequences() {
  if (slot_ >= 0)
    slots[static_cast<size_t>(slot_)].state.store(kFree);
}

int readInputByte() {
  unsigned char byte = 0;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR)
      continue;
    return n == 1 ? byte : -1;
  }
}

unsigned resumeCount() { return resumes.load(); }

std::string forTerminal(std::string_view text, int fd) {
  return isatty(fd) ? text::escapeControls(text) : std::string(text);
}

void restoreTerminals() {
  eachSlot(true, changedOrClosing, [](Slot &s) {
    if (s.fd >= 0)
      tcsetattr(s.fd, TCSANOW, &s.saved);
  });
}

} // namespace terminal
