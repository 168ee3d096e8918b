// Ctrl+C delivery. Every case runs in a forked child (a death test), so the
// test process itself never takes SIGINT over.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "client/interrupts.hpp"

namespace {

// Sends SIGINT to the process and waits for it to end; SIGALRM ends a child
// whose interrupt is never handled instead of hanging the suite.
[[noreturn]] void interruptAndWait() {
  alarm(5);
  kill(getpid(), SIGINT);
  for (;;)
    pause();
}

TEST(InterruptsDeathTest, WithoutAnyHandlerTheSignalKills) {
  EXPECT_EXIT(interruptAndWait(), testing::KilledBySignal(SIGINT), "");
}

TEST(InterruptsDeathTest, ReleasedHandlerLeavesExitWith130) {
  auto run = [] {
    {
      CLIInterruptHandler h([] { std::_Exit(1); });
    }
    interruptAndWait();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(130), "");
}

TEST(InterruptsDeathTest, ReleasingTheOlderInstanceClearsTheNewerAction) {
  auto run = [] {
    std::optional<CLIInterruptHandler> first(std::in_place, [] { exitOffMainThread(1); });
    CLIInterruptHandler second([] { exitOffMainThread(2); });
    first.reset();
    interruptAndWait();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(130), "");
}

TEST(InterruptsDeathTest, NewestActionRunsOnAnotherThread) {
  auto run = [] {
    CLIInterruptHandler first([] { exitOffMainThread(1); });
    auto main = std::this_thread::get_id();
    CLIInterruptHandler second(
        [main] { exitOffMainThread(std::this_thread::get_id() == main ? 3 : 7); });
    interruptAndWait();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "");
}

TEST(InterruptsDeathTest, ActionMayReplaceItselfAndTheProcessGoesOn) {
  // The first Ctrl+C installs a new action from inside the action (no
  // deadlock); the second runs the new one.
  auto run = [] {
    auto count = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<CLIInterruptHandler> inner;
    CLIInterruptHandler outer([&inner, count] {
      inner = std::make_unique<CLIInterruptHandler>([count] { exitOffMainThread(10 + *count); });
      ++*count;
    });
    alarm(5);
    kill(getpid(), SIGINT);
    while (*count == 0)
      usleep(1000);
    interruptAndWait();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(11), "");
}

TEST(InterruptsDeathTest, ExitOffMainThreadFlushesBufferedStdout) {
  auto run = [] {
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::printf("buffered");
    std::thread([] { exitOffMainThread(5); }).join();
    std::_Exit(0);
  };
  // The death test captures stderr only: point stdout at it.
  auto redirected = [&] {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    run();
  };
  EXPECT_EXIT(redirected(), testing::ExitedWithCode(5), "buffered");
}

} // namespace
