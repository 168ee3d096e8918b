#pragma once
// Terminal modes that are always given back.
//
// A TerminalMode changes the settings of one terminal for its lifetime and
// restores the settings it found when it is released: on return, on an
// exception, on `std::exit` (through an exit hook) and on `exitOffMainThread`
// (Ctrl+C actions and followers), which calls `restoreTerminals`.
//
// Signals are covered too, from the first change on. A hang-up, a
// termination request, Ctrl+\ (and Ctrl+C while nothing else handles it)
// give every changed terminal its settings back, then end the process by
// that same signal. Ctrl+Z gives them back and stops; when the process
// continues in the foreground, the changes are made again. A screen of ours
// adds the bytes that leave and re-enter it (ScreenSequences) and redraws
// itself when `resumeCount` moves.
//
//   terminal::TerminalMode keys(STDIN_FILENO, terminal::keyInput);
//   if (keys.applied()) ...   // otherwise input arrives as the pipe delivers it

#include <termios.h>

#include <string>
#include <string_view>

namespace terminal {

// Changes a guard can make to a copy of the settings it found.

// Keys arrive one by one without echo; Ctrl+C and the other signal keys still
// raise their signals (the watch screen).
void keyInput(termios &t);
// Every byte arrives as typed, signal keys included, without echo, CR
// untranslated and flow control off (the line editor).
void rawInput(termios &t);
// Lines are still edited by the terminal, but not echoed (password entry).
void hiddenInput(termios &t);

class TerminalMode {
public:
  enum class Outcome {
    Applied,      // the change is in effect until restore() or release
    NotATerminal, // fd is no terminal: nothing was changed
    Unreadable,   // its settings could not be read: nothing was changed
    Refused,      // the changed settings could not be applied
  };

  // Applies `change` to the settings of `fd`, effective at once (TCSANOW).
  TerminalMode(int fd, void (*change)(termios &));
  // Restores the saved settings if they are still changed.
  ~TerminalMode();

  TerminalMode(const TerminalMode &) = delete;
  TerminalMode &operator=(const TerminalMode &) = delete;

  int fd() const { return fd_; }
  Outcome outcome() const { return outcome_; }
  bool applied() const { return outcome_ == Outcome::Applied && !restored_; }
  // The settings found at creation; all zero unless they were read.
  const termios &saved() const { return saved_; }

  // Applies the saved settings again now. False when that failed; true when
  // it worked or there was nothing to restore. The destructor then does
  // nothing more.
  bool restore();

private:
  int fd_;
  termios saved_{};
  Outcome outcome_;
  bool restored_ = false;
  int slot_ = -1; // where signal handlers find it
};

// While it lives, and standard output is a terminal: `leave` is written to
// standard output when a signal ends or stops the process, `enter` when the
// process continues after a stop (a hidden cursor shown and hidden again, a
// prompt shown again). Nothing is written on the ordinary ways out.
class ScreenSequences {
public:
  ScreenSequences(std::string leave, std::string enter);
  ~ScreenSequences();
  ScreenSequences(const ScreenSequences &) = delete;
  ScreenSequences &operator=(const ScreenSequences &) = delete;

private:
  std::string leave_, enter_;
  int slot_ = -1;
};

// `text` as it may be written to `fd`: when `fd` is a terminal, with the
// control characters in it shown as visible escapes (text::escapeControls),
// so that text from the server can never drive the terminal (set its title,
// clear it, ...); to anything else exactly as it is. Every place that prints
// text from the server goes through this.
std::string forTerminal(std::string_view text, int fd);

// The next byte of standard input, or -1 at its end or on an error. Read
// from the descriptor one byte at a time, never ahead: what a command leaves
// of a pipe (the shell's next line, the lines a command run by the shell
// reads itself) is still there for the next reader.
int readInputByte();

// How many times the process has continued after a stop; a screen of ours
// that sees it move draws itself again.
unsigned resumeCount();

// Gives every terminal still changed by a live TerminalMode its saved
// settings back; for exits that skip destructors. Safe from any thread.
void restoreTerminals();

} // namespace terminal
