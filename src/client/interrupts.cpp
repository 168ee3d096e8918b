#include "client/interrupts.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "client/locked.hpp"
#include "client/terminal.hpp"

namespace {

using Action = CLIInterruptHandler::Action;

// The one place the installed action is kept. A counted reference lets the
// dispatcher run an action outside the lock while the slot moves on.
using InterruptHandlerSlot = Locked<std::shared_ptr<const Action>>;

InterruptHandlerSlot &interruptHandlerSlot() {
  // Never destroyed: the dispatcher thread may still reach it while exit()
  // runs static destructors.
  static InterruptHandlerSlot *slot = new InterruptHandlerSlot();
  return *slot;
}

// The write end of the self-pipe, set before the signal handler is installed.
std::atomic<int> wakeFd{-1};

extern "C" void onInterruptSignal(int) {
  int savedErrno = errno;
  char byte = 0;
  // Non-blocking: when the pipe is full a wake-up is pending anyway.
  [[maybe_unused]] ssize_t n = write(wakeFd.load(std::memory_order_relaxed), &byte, 1);
  errno = savedErrno;
}

void handleInterruptSignal() {
  std::shared_ptr<const Action> action;
  interruptHandlerSlot().withLock([&](auto &installed) { action = installed; });
  if (!action)
    exitOffMainThread(130);
  try {
    (*action)();
  } catch (...) {
    // An action that fails must not take Ctrl+C handling down with it.
  }
}

[[noreturn]] void dispatchInterrupts(int readFd) {
  for (;;) {
    char bytes[64];
    // One read takes every signal that arrived since the last one: they run
    // the action once.
    ssize_t n = read(readFd, bytes, sizeof bytes);
    if (n > 0)
      handleInterruptSignal();
    else if (n < 0 && errno != EINTR)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Takes SIGINT over for the rest of the process: from here on the signal only
// wakes the dispatcher thread. Runs once.
void makeInterruptSignalSource() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    // Without a pipe Ctrl+C cannot reach an action; keep its default effect.
    return;
  }
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  wakeFd.store(fds[1]);
  std::thread(dispatchInterrupts, fds[0]).detach();

  struct sigaction sa {};
  sa.sa_handler = onInterruptSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

} // namespace

CLIInterruptHandler::CLIInterruptHandler(Action action) {
  auto installed = action ? std::make_shared<const Action>(std::move(action)) : nullptr;
  // The previous action is released here, outside the lock.
  std::shared_ptr<const Action> previous;
  interruptHandlerSlot().withLock([&](auto &slot) { previous = std::exchange(slot, installed); });
  // The action is in place before the signal is first taken over.
  static std::once_flag once;
  std::call_once(once, makeInterruptSignalSource);
}

CLIInterruptHandler::~CLIInterruptHandler() {
  std::shared_ptr<const Action> previous;
  interruptHandlerSlot().withLock([&](auto &slot) { previous = std::exchange(slot, nullptr); });
}

void exitOffMainThread(int status) {
  terminal::restoreTerminals();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
