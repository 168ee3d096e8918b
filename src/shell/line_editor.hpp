#pragma once
// The shell's line editor: on a terminal it reads keys in raw mode and edits
// the line in place, with history and an incremental reverse search; otherwise
// it prints the prompt and reads a plain line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// One decoded key.
struct EditorKey {
  enum Kind {
    enter,
    backspace,
    deleteForward,
    left,
    right,
    home,
    end,
    historyPrevious,
    historyNext,
    killToEnd,
    killToStart,
    deleteWordBack,
    reverseSearch,
    cancel,
    clearScreen,
    interrupt,
    deleteOrEnd,
    ignored,
    incomplete, // more bytes needed
    insert,
  };
  Kind kind = ignored;
  std::string character; // the UTF-8 text of one character, for `insert`

  bool operator==(const EditorKey &) const = default;
};

// What a key asks of the read loop.
struct EditorAction {
  enum Kind { redraw, endOfInput, interrupt, clearScreen, notHandled, submit };
  Kind kind = redraw;
  std::string line; // the finished line, for `submit`

  bool operator==(const EditorAction &) const = default;
};

// The line being edited during one `readLine`.
struct LineEditorState {
  std::vector<std::string> buffer; // characters (grapheme clusters)
  size_t cursor = 0;               // insertion point, 0 to buffer.size()
  std::vector<std::string> history;
  size_t historyIndex = 0; // history.size() while on the new line
  std::vector<std::string> draft;
  std::optional<std::string> searchQuery; // present while searching
  std::optional<size_t> searchIndex;      // the current match

  static LineEditorState initial(std::vector<std::string> history);
  std::string text() const;
};

// Decodes one input byte; unfinished escape and UTF-8 sequences wait in
// `pendingBytes`.
EditorKey decodeKeyByte(uint8_t byte, std::vector<uint8_t> &pendingBytes);
EditorKey decodeEscapeSequence(uint8_t byte, std::vector<uint8_t> &pendingBytes);
EditorKey decodeUTF8Continuation(uint8_t byte, std::vector<uint8_t> &pendingBytes);

// Applies a key to the state.
EditorAction applyKey(const EditorKey &key, LineEditorState &state);
// The reverse search's share of a key; `notHandled` when the key accepts the
// match and is to act as usual.
EditorAction applySearchKey(const EditorKey &key, LineEditorState &state);

// The newest entry below `bound` that contains `query`.
std::optional<size_t> findHistoryMatch(const std::vector<std::string> &history,
                                       std::string_view query, size_t bound);

// The bytes that show the state's line after `prompt`.
std::string redrawLine(const LineEditorState &state, std::string_view prompt);

class LineEditor {
public:
  static constexpr size_t historyLimit = 500;

  // The next line, or nothing at end of input.
  std::optional<std::string> readLine(std::string_view prompt);

  // Keeps a submitted line: trimmed, not empty, not a repeat of the last one.
  void appendHistory(std::string_view line);

  const std::vector<std::string> &history() const { return history_; }

private:
  std::vector<std::string> history_;
};

} // namespace shell
