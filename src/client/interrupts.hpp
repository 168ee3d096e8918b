#pragma once
// Ctrl+C for long-running loops (the watch screen, the log and download
// followers).
//
// Until the first CLIInterruptHandler is created, SIGINT keeps its default
// effect and kills the process. From then on SIGINT never kills the process
// directly: each signal is handed to one dispatcher thread, which runs the
// action installed at that moment, or, with none installed, flushes stdout
// and stderr and ends the process with status 130.
//
// Usage:
//
//   CLIInterruptHandler onInterrupt([flag] { ... });   // installs the action
//   ... loop ...
//   // leaving the scope clears the installed action
//
// The action runs on the dispatcher thread, never inside a signal handler and
// never with a lock of this module held: it may take its own locks, print,
// use the network, install or release handlers, and end the process with
// `exitOffMainThread`. Everything it touches must outlive any run of it
// (capture shared state by shared_ptr, not by reference to a local), because a
// run that has started goes on even while the instance is being released.
// Several signals that arrive before the dispatcher wakes run the action once.

#include <functional>

class CLIInterruptHandler {
public:
  using Action = std::function<void()>;

  // Installs `action` in place of the one installed before (if any). The
  // first instance of the process takes SIGINT over; once this returns, no
  // SIGINT is lost.
  explicit CLIInterruptHandler(Action action);

  // Clears the installed action, whichever instance installed it.
  ~CLIInterruptHandler();

  CLIInterruptHandler(const CLIInterruptHandler &) = delete;
  CLIInterruptHandler &operator=(const CLIInterruptHandler &) = delete;
};

// Ends the process from any thread: restores terminal modes still changed by
// this process, flushes stdout and stderr and calls _exit, so that nothing the
// main thread is still using is torn down under it.
[[noreturn]] void exitOffMainThread(int status);
