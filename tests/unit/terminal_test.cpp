// Terminal modes on a pseudo-terminal: changed while a guard lives, given
// back on every way out.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "client/interrupts.hpp"
#include "client/terminal.hpp"

namespace {

// Opens a pseudo-terminal pair. Settings are read through the slave side, which is also the
// descriptor handed to the guards, and both ends are closed when the scope ends.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    close(master);
    close(slave);
  }
  termios settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

// Compares only the four flag words and the VMIN and VTIME control characters, which are the
// fields the mode changes are checked on.
bool sameSettings(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(Terminal, ChangesAreMadeAndUndone) {
  struct Row {
    void (*change)(termios &);
    tcflag_t lflagOff;
    tcflag_t iflagOff;
  };
  // Each row names a mode function and the local and input flags it must clear. For example,
  // rawInput clears ISIG, ICANON, ECHO and IEXTEN, plus ICRNL and IXON.
  const Row rows[] = {
      {terminal::keyInput, ICANON | ECHO, 0},
      {terminal::rawInput, ISIG | ICANON | ECHO | IEXTEN, ICRNL | IXON},
      {terminal::hiddenInput, ECHO, 0},
  };
  for (const Row &row : rows) {
    Pty pty;
    const termios before = pty.settings();
    // The checks below only mean something if the fresh pty starts in canonical mode.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
      terminal::TerminalMode mode(pty.slave, row.change);
      ASSERT_EQ(mode.outcome(), terminal::TerminalMode::Outcome::Applied);
      EXPECT_TRUE(sameSettings(mode.saved(), before));
      const termios during = pty.settings();
      EXPECT_EQ(during.c_lflag & row.lflagOff, 0u);
      EXPECT_EQ(during.c_iflag & row.iflagOff, 0u);
      // Flags the change does not name stay as they were.
      EXPECT_EQ(during.c_lflag | row.lflagOff, before.c_lflag | row.lflagOff);
      EXPECT_EQ(during.c_oflag, before.c_oflag);
    }
    // The guard's destructor at the end of the inner block must have written the original settings
    // back.
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
}

TEST(Terminal, KeyInputKeepsSignalKeys) {
  Pty pty;
  terminal::TerminalMode mode(pty.slave, terminal::keyInput);
  termios t = pty.settings();
  EXPECT_TRUE(t.c_lflag & ISIG);
  // With VMIN 1 and VTIME 0, a noncanonical read returns as soon as one byte is available.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(Terminal, NoTerminalIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    // The read end of a pipe is not a terminal, so the guard records NotATerminal and keeps a
    // zeroed termios. restore() still reports success.
    terminal::TerminalMode mode(fds[0], terminal::rawInput);
    EXPECT_EQ(mode.outcome(), terminal::TerminalMode::Outcome::NotATerminal);
    EXPECT_FALSE(mode.applied());
    EXPECT_TRUE(sameSettings(mode.saved(), termios{}));
    EXPECT_TRUE(mode.restore());
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(Terminal, ExplicitRestoreHappensOnce) {
  Pty pty;
  const termios before = pty.settings();
  terminal::TerminalMode mode(pty.slave, terminal::hiddenInput);
  EXPECT_TRUE(mode.restore());
  EXPECT_FALSE(mode.applied());
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  // Changed by someone else afterwards: the guard's release leaves it alone.
  termios other = before;
  terminal::keyInput(other);
  tcsetattr(pty.slave, TCSANOW, &other);
  EXPECT_TRUE(mode.restore());
  EXPECT_TRUE(sameSettings(pty.settings(), other));
}

TEST(Terminal, NestedGuardsAreRestoredOldestLast) {
  Pty pty;
  const termios before = pty.settings();
  terminal::TerminalMode outer(pty.slave, terminal::hiddenInput);
  terminal::TerminalMode inner(pty.slave, terminal::rawInput);
  // restoreTerminals must undo the live guards newest first, so the outer guard's saved settings,
  // taken before any change, are written last. The other order would leave behind the hidden-input
  // settings that the inner guard saved.
  terminal::restoreTerminals();
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

// Exits that skip destructors still give the terminal back. The pty belongs
// to the test; the child changes it and exits.
TEST(TerminalDeathTest, ExitsRestoreTheTerminal) {
  struct Row {
    const char *name;
    void (*exit)();
  };
  const Row rows[] = {
      {"std::exit", [] { std::exit(3); }},
      {"exitOffMainThread", [] { std::thread([] { exitOffMainThread(3); }).join(); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Pty pty;
    const termios before = pty.settings();
    auto run = [&] {
      terminal::TerminalMode mode(pty.slave, terminal::rawInput);
      // Exit codes 1 and 2 mark a guard that did not apply and an exit function that returned.
      // Only the code 3 from row.exit makes the expectation pass.
      if (!mode.applied())
        std::_Exit(1);
      row.exit();
      std::_Exit(2);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(3), "");
    // The child works on the same pty as the parent, so the settings seen here after it exits show
    // whether its exit path restored them.
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
}

} // namespace
