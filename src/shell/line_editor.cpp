/*
 * A terminal line editor: readLine switches input to raw mode, decodes bytes one at a time into
 * keys with decodeKeyByte, which holds partial escape and UTF-8 sequences in pendingBytes, and
 * applies each key to a LineEditorState through applyKey, which routes through applySearchKey
 * while reverse search is active. The line is redrawn with redrawLine before every key. The state
 * keeps the line as grapheme strings with a grapheme cursor, a copy of the history with an index,
 * a saved draft, and an optional search query and match. When output is no terminal or raw mode
 * fails, a prompt is printed and one plain line read. Submitted lines join history through
 * appendHistory.
 */
#include "shell/line_editor.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "client/terminal.hpp"
#include "client/text/text.hpp"

namespace shell {

// A historyIndex equal to the history size means the line being typed is the draft past the newest
// entry.
LineEditorState LineEditorState::initial(std::vector<std::string> history) {
  LineEditorState s;
  s.history = std::move(history);
  s.historyIndex = s.history.size();
  return s;
}

namespace {

std::string joined(const std::vector<std::string> &characters) {
  std::string out;
  for (const auto &c : characters)
    out += c;
  return out;
}

constexpr uint8_t ESC = 0x1B;

EditorKey key(EditorKey::Kind kind) { return {kind, {}}; }

// The keys of single bytes outside a sequence.
EditorKey controlKey(uint8_t byte) {
  static constexpr struct {
    uint8_t byte;
    EditorKey::Kind kind;
  } table[] = {
      {0x0D, EditorKey::enter},
      {0x0A, EditorKey::enter},
      {0x7F, EditorKey::backspace},
      {0x08, EditorKey::backspace},
      {0x01, EditorKey::home},
      {0x05, EditorKey::end},
      {0x02, EditorKey::left},
      {0x06, EditorKey::right},
      {0x10, EditorKey::historyPrevious},
      {0x0E, EditorKey::historyNext},
      {0x0B, EditorKey::killToEnd},
      {0x15, EditorKey::killToStart},
      {0x17, EditorKey::deleteWordBack},
      {0x12, EditorKey::reverseSearch},
      {0x07, EditorKey::cancel},
      {0x0C, EditorKey::clearScreen},
      {0x03, EditorKey::interrupt},
      {0x04, EditorKey::deleteOrEnd},
  };
  for (const auto &row : table)
    if (row.byte == byte)
      return key(row.kind);
  return key(EditorKey::ignored);
}

// The key of the text after ESC "[" or ESC "O".
EditorKey escapeKey(std::string_view text) {
  static constexpr struct {
    std::string_view text;
    EditorKey::Kind kind;
  } table[] = {
      {"A", EditorKey::historyPrevious},
      {"B", EditorKey::historyNext},
      {"C", EditorKey::right},
      {"D", EditorKey::left},
      {"H", EditorKey::home},
      {"1~", EditorKey::home},
      {"7~", EditorKey::home},
      {"F", EditorKey::end},
      {"4~", EditorKey::end},
      {"8~", EditorKey::end},
      {"3~", EditorKey::deleteForward},
  };
  // Text must match exactly, so a sequence with modifiers such as ESC [ 1 ; 5 C, text "1;5C", is
  // ignored.
  for (const auto &row : table)
    if (row.text == text)
      return key(row.kind);
  return key(EditorKey::ignored);
}

// A byte with nothing pending.
EditorKey decodeFresh(uint8_t byte, std::vector<uint8_t> &pendingBytes) {
  if (byte >= 0x20 && byte <= 0x7E)
    return {EditorKey::insert, std::string(1, char(byte))};
  // ESC and UTF-8 lead bytes start a pending sequence; every other byte, stray continuation bytes
  // included, goes through the control table, and unlisted ones are ignored.
  if (byte == ESC || (byte >= 0xC2 && byte <= 0xF4)) {
    pendingBytes.push_back(byte);
    return key(EditorKey::incomplete);
  }
  return controlKey(byte);
}

// Sequence length from its lead byte: 0xC2–0xDF give 2, 0xE0–0xEF give 3, 0xF0–0xF4 give 4.
size_t utf8Length(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

void erase(std::vector<std::string> &buffer, size_t from, size_t to) {
  buffer.erase(buffer.begin() + static_cast<ptrdiff_t>(from),
               buffer.begin() + static_cast<ptrdiff_t>(to));
}

void showEntry(LineEditorState &s, size_t index) {
  s.historyIndex = index;
  s.buffer = text::graphemes(s.history[index]);
  s.cursor = s.buffer.size();
}

} // namespace

std::string LineEditorState::text() const { return joined(buffer); }

EditorKey decodeKeyByte(uint8_t byte, std::vector<uint8_t> &pendingBytes) {
  // The first pending byte tells which decoder continues: ESC for an escape sequence, else a UTF-8
  // character.
  if (!pendingBytes.empty())
    return pendingBytes.front() == ESC ? decodeEscapeSequence(byte, pendingBytes)
                                       : decodeUTF8Continuation(byte, pendingBytes);
  return decodeFresh(byte, pendingBytes);
}

EditorKey decodeEscapeSequence(uint8_t byte, std::vector<uint8_t> &pendingBytes) {
  size_t held = pendingBytes.size();
  pendingBytes.push_back(byte);
  // With only ESC held, the second byte must be "[" or "O"; otherwise both are dropped, so ESC
  // then "x" inserts nothing.
  if (held == 1) {
    if (byte == '[' || byte == 'O')
      return key(EditorKey::incomplete);
    pendingBytes.clear();
    return key(EditorKey::ignored);
  }
  // Bytes outside 0x40–0x7E are collected as part of the sequence; once 16 bytes are already held
  // the whole sequence is dropped, so pendingBytes never passes 17.
  if (byte < 0x40 || byte > 0x7E) {
    if (held > 15) {
      pendingBytes.clear();
      return key(EditorKey::ignored);
    }
    return key(EditorKey::incomplete);
  }
  // A final byte ends it; the key text skips ESC and its introducer, so ESC [ 3 ~ gives "3~",
  // deleteForward.
  std::string text(pendingBytes.begin() + 2, pendingBytes.end());
  pendingBytes.clear();
  return escapeKey(text);
}

EditorKey decodeUTF8Continuation(uint8_t byte, std::vector<uint8_t> &pendingBytes) {
  // A byte that is no continuation abandons the held sequence and is decoded afresh, so a lead
  // byte followed by "a" inserts "a".
  if (byte < 0x80 || byte > 0xBF) {
    pendingBytes.clear();
    return decodeFresh(byte, pendingBytes);
  }
  pendingBytes.push_back(byte);
  if (pendingBytes.size() < utf8Length(pendingBytes.front()))
    return key(EditorKey::incomplete);
  std::string decoded = text::utf8Lossy(
      std::string_view(reinterpret_cast<const char *>(pendingBytes.data()), pendingBytes.size()));
  pendingBytes.clear();
  // A sequence whose lossy decoding holds the checked byte sequence, or that is not exactly one
  // grapheme, is dropped instead of inserted.
  if (decoded.find("\xEF\xBF\xBD") != std::string::npos || text::graphemeCount(decoded) != 1)
    return key(EditorKey::ignored);
  return {EditorKey::insert, decoded};
}

EditorAction applySearchKey(const EditorKey &key, LineEditorState &s) {
  const size_t count = s.history.size();
  switch (key.kind) {
  case EditorKey::insert:
    *s.searchQuery += key.character;
    // The search restarts at the current match, which stays while it still fits: with history
    // ["ls", "make", "mkdir"], "m" finds 2 and "ma" then finds 1; no match clears searchIndex.
    s.searchIndex =
        findHistoryMatch(s.history, *s.searchQuery, s.searchIndex ? *s.searchIndex + 1 : count);
    return {};
  // Drops the last grapheme of the query; an emptied query has no match, otherwise the search
  // starts again from the newest entry.
  case EditorKey::backspace:
    if (s.searchQuery->empty())
      return {};
    {
      std::vector<std::string> query = text::graphemes(*s.searchQuery);
      query.pop_back();
      s.searchQuery = joined(query);
    }
    if (s.searchQuery->empty())
      s.searchIndex.reset();
    else
      s.searchIndex = findHistoryMatch(s.history, *s.searchQuery, count);
    return {};
  case EditorKey::reverseSearch:
    // Repeating the search key moves to the next older match and keeps the current one when there
    // is none.
    if (s.searchIndex) {
      if (auto older = findHistoryMatch(s.history, *s.searchQuery, *s.searchIndex))
        s.searchIndex = older;
    }
    return {};
  case EditorKey::cancel:
  case EditorKey::interrupt:
    s.searchQuery.reset();
    s.searchIndex.reset();
    return {};
  case EditorKey::ignored:
  case EditorKey::incomplete:
    return {};
  default:
    // Any other key takes the match into the buffer, ends search and is reported notHandled, so
    // applyKey applies the same key to that line and Enter submits it.
    if (s.searchIndex)
      showEntry(s, *s.searchIndex);
    s.searchQuery.reset();
    s.searchIndex.reset();
    return {EditorAction::notHandled, {}};
  }
}

EditorAction applyKey(const EditorKey &key, LineEditorState &s) {
  if (s.searchQuery) {
    EditorAction action = applySearchKey(key, s);
    if (action.kind != EditorAction::notHandled)
      return action;
  }
  const size_t length = s.buffer.size();
  switch (key.kind) {
  case EditorKey::insert:
    s.buffer.insert(s.buffer.begin() + static_cast<ptrdiff_t>(s.cursor), key.character);
    ++s.cursor;
    break;
  case EditorKey::enter:
    return {EditorAction::submit, s.text()};
  case EditorKey::backspace:
    if (s.cursor > 0) {
      --s.cursor;
      erase(s.buffer, s.cursor, s.cursor + 1);
    }
    break;
  // On an empty line this key ends input; otherwise it deletes under the cursor like
  // deleteForward.
  case EditorKey::deleteOrEnd:
    if (s.buffer.empty())
      return {EditorAction::endOfInput, {}};
    [[fallthrough]];
  case EditorKey::deleteForward:
    if (s.cursor < length)
      erase(s.buffer, s.cursor, s.cursor + 1);
    break;
  case EditorKey::left:
    if (s.cursor > 0)
      --s.cursor;
    break;
  case EditorKey::right:
    if (s.cursor < length)
      ++s.cursor;
    break;
  case EditorKey::home:
    s.cursor = 0;
    break;
  case EditorKey::end:
    s.cursor = length;
    break;
  case EditorKey::historyPrevious:
    if (s.historyIndex == 0)
      break;
    // Leaving the draft position saves the typed line, which historyNext restores when stepping
    // past the newest entry.
    if (s.historyIndex == s.history.size())
      s.draft = s.buffer;
    showEntry(s, s.historyIndex - 1);
    break;
  case EditorKey::historyNext:
    if (s.historyIndex == s.history.size())
      break;
    if (s.historyIndex + 1 == s.history.size()) {
      s.historyIndex = s.history.size();
      s.buffer = s.draft;
      s.cursor = s.buffer.size();
    } else {
      showEntry(s, s.historyIndex + 1);
    }
    break;
  case EditorKey::killToEnd:
    erase(s.buffer, s.cursor, length);
    break;
  case EditorKey::killToStart:
    erase(s.buffer, 0, s.cursor);
    s.cursor = 0;
    break;
  case EditorKey::deleteWordBack: {
    // Skips spaces, then non-spaces, left of the cursor; only " " counts as a space. "ab cd  "
    // with the cursor at 7 becomes "ab ", cursor 3.
    size_t start = s.cursor;
    while (start > 0 && s.buffer[start - 1] == " ")
      --start;
    while (start > 0 && s.buffer[start - 1] != " ")
      --start;
    erase(s.buffer, start, s.cursor);
    s.cursor = start;
    break;
  }
  case EditorKey::reverseSearch:
    s.searchQuery = std::string();
    s.searchIndex.reset();
    break;
  case EditorKey::clearScreen:
    return {EditorAction::clearScreen, {}};
  case EditorKey::interrupt:
    return {EditorAction::interrupt, {}};
  case EditorKey::cancel:
  case EditorKey::ignored:
  case EditorKey::incomplete:
    break;
  }
  return {};
}

// Returns the newest index below `bound`, clamped to the history size, whose entry contains
// `query` as bytes; an empty query never matches.
std::optional<size_t> findHistoryMatch(const std::vector<std::string> &history,
                                       std::string_view query, size_t bound) {
  if (query.empty())
    return std::nullopt;
  for (size_t i = std::min(bound, history.size()); i > 0; --i)
    if (history[i - 1].find(query) != std::string::npos)
      return i - 1;
  return std::nullopt;
}

// Returns to column 0, writes prompt and line, clears the rest with ESC [ K and moves left one
// column per grapheme after the cursor; search mode shows query and match with the cursor at the
// end.
std::string redrawLine(const LineEditorState &s, std::string_view prompt) {
  std::string out = "\r";
  if (s.searchQuery) {
    out += "(reverse-i-search)`" + *s.searchQuery + "': ";
    if (s.searchIndex)
      out += s.history[*s.searchIndex];
    return out + "\x1b[K";
  }
  out += prompt;
  out += s.text();
  out += "\x1b[K";
  if (size_t after = s.buffer.size() - s.cursor; after > 0)
    out += "\x1b[" + std::to_string(after) + "D";
  return out;
}

// Stores the trimmed line unless it is empty or equals the newest entry, then drops the oldest
// entries beyond historyLimit.
void LineEditor::appendHistory(std::string_view line) {
  std::string entry = text::trimWhitespace(line);
  if (entry.empty() || (!history_.empty() && history_.back() == entry))
    return;
  history_.push_back(std::move(entry));
  if (history_.size() > historyLimit)
    history_.erase(history_.begin(),
                   history_.begin() + static_cast<ptrdiff_t>(history_.size() - historyLimit));
}

namespace {

void emit(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  // Flushed at once, since prompts and redraws have no line end.
  std::fflush(stdout);
}

constexpr int kResumeCheckMs = 200;

// True when standard input has a byte (or its end, or an error) to read
// within `ms`.
bool inputWithin(int ms) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&input, 1, ms);
  // A timeout or an EINTR-interrupted poll counts as no input, so the caller can check for a
  // resume; other poll errors count as input, so the read reports them.
  return ready != 0 && !(ready < 0 && errno == EINTR);
}

// One line of standard input without its line end; nothing at end of input.
// Nothing past the line is taken: the command it names may read the lines
// that follow it (a password, the watch screen's keys, MCP requests).
std::optional<std::string> readPlainLine() {
  std::string line;
  bool any = false;
  for (;;) {
    int c = terminal::readInputByte();
    if (c < 0)
      break;
    any = true;
    if (c == '\n') {
      // Only one carriage return right before the line feed is removed; a last line without a line
      // feed is still returned.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!any)
    return std::nullopt;
  return text::utf8Lossy(line);
}

} // namespace

std::optional<std::string> LineEditor::readLine(std::string_view prompt) {
  // Without a terminal on output the prompt is printed and a plain line read, with no editing or
  // history.
  if (!isatty(STDOUT_FILENO)) {
    emit(prompt);
    return readPlainLine();
  }
  // Given back however the read ends, also when the process is ended from
  // another thread (Ctrl+C with no action installed).
  terminal::TerminalMode raw(STDIN_FILENO, terminal::rawInput);
  if (!raw.applied()) {
    emit(prompt);
    return readPlainLine();
  }

  // Each call starts from a copy of history_, so edits to recalled entries are not kept.
  LineEditorState state = LineEditorState::initial(history_);
  std::vector<uint8_t> pendingBytes;
  unsigned resumed = terminal::resumeCount();
  for (;;) {
    emit(redrawLine(state, prompt));
    EditorKey key{EditorKey::incomplete, {}};
    while (key.kind == EditorKey::incomplete) {
      // Waits in short steps: back from a stop, the line is drawn again.
      if (!inputWithin(kResumeCheckMs)) {
        if (unsigned now = terminal::resumeCount(); now != resumed) {
          resumed = now;
          emit(redrawLine(state, prompt));
        }
        continue;
      }
      uint8_t byte = 0;
      ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n < 0 && errno == EINTR)
        continue;
      // End of input or a read error ends the read with nothing, after a line feed.
      if (n <= 0) {
        emit("\n");
        return std::nullopt;
      }
      key = decodeKeyByte(byte, pendingBytes);
    }

    EditorAction action = applyKey(key, state);
    switch (action.kind) {
    case EditorAction::redraw:
    case EditorAction::notHandled:
      break;
    case EditorAction::clearScreen:
      emit("\x1b[2J\x1b[H");
      break;
    // Interrupt discards the line and any search and starts over with the same prompt instead of
    // returning.
    case EditorAction::interrupt:
      emit("^C\n");
      state = LineEditorState::initial(history_);
      break;
    case EditorAction::endOfInput:
      emit("\n");
      return std::nullopt;
    case EditorAction::submit:
      emit("\n");
      // The submitted line enters history here, so the next readLine sees it; the returned line is
      // not trimmed.
      appendHistory(action.line);
      return action.line;
    }
  }
}

} // namespace shell
