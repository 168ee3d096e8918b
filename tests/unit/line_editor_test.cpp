/*
 * Checks the shell line editor layer by layer. decodeKeyByte turns input into an EditorKey one
 * byte at a time, holding partial escape sequences and UTF-8 characters in a pending buffer owned
 * by the caller, and answers incomplete until a key is finished. applyKey changes a
 * LineEditorState for that key and returns the EditorAction the caller should take, and redrawLine
 * renders the state as terminal output. The Typist helper chains these the way an input loop
 * would, and further tests cover history recall, reverse search and the history kept by
 * LineEditor.
 */
#include <gtest/gtest.h>

#include "shell/line_editor.hpp"

namespace {

using shell::EditorAction;
using shell::EditorKey;
using shell::LineEditorState;

const std::string ESC = "\x1b";

// Decodes `bytes` and returns the finished keys (never `incomplete`).
std::vector<EditorKey> decode(const std::string &bytes) {
  // Shared by every call below, so the bytes of one sequence build up here between calls.
  std::vector<uint8_t> pending;
  std::vector<EditorKey> keys;
  for (char c : bytes) {
    EditorKey k = shell::decodeKeyByte(static_cast<uint8_t>(c), pending);
    // incomplete only means more bytes are needed, so it is not a key.
    if (k.kind != EditorKey::incomplete)
      keys.push_back(k);
  }
  return keys;
}

// Builders for expected keys, where only insert keys carry text.
EditorKey k(EditorKey::Kind kind) { return {kind, {}}; }
EditorKey ins(std::string c) { return {EditorKey::insert, std::move(c)}; }

struct DecodeRow {
  const char *name;
  std::string bytes;
  std::vector<EditorKey> keys;
};

// Control bytes map to editing keys, e.g. 0x01 to home and 0x05 to end, and unlisted controls such
// as tab and NUL are ignored. After ESC, a byte that starts no known sequence is swallowed with it
// as one ignored key, so ESC then Ctrl-C does not interrupt. A sequence may hold ESC, [ and 14
// more bytes; the 17th byte ends it as ignored, and the final ~ is then typed as text. An
// unfinished UTF-8 character is dropped without a key when an ASCII byte or ESC arrives. Invalid,
// overlong, surrogate and out-of-range forms, and U+FFFD itself, each give one ignored key.
TEST(LineEditorDecoding, BytesAndSequencesGiveKeys) {
  const std::vector<DecodeRow> rows = {
      {"enter", "\r\n", {k(EditorKey::enter), k(EditorKey::enter)}},
      {"backspace", "\x7f\x08", {k(EditorKey::backspace), k(EditorKey::backspace)}},
      {"control keys",
       "\x01\x05\x02\x06\x10\x0e\x0b\x15\x17\x12\x07\x0c\x03\x04",
       {k(EditorKey::home), k(EditorKey::end), k(EditorKey::left), k(EditorKey::right),
        k(EditorKey::historyPrevious), k(EditorKey::historyNext), k(EditorKey::killToEnd),
        k(EditorKey::killToStart), k(EditorKey::deleteWordBack), k(EditorKey::reverseSearch),
        k(EditorKey::cancel), k(EditorKey::clearScreen), k(EditorKey::interrupt),
        k(EditorKey::deleteOrEnd)}},
      {"printable", " ~a", {ins(" "), ins("~"), ins("a")}},
      {"unlisted controls",
       std::string("\t\0\x1a", 3),
       {k(EditorKey::ignored), k(EditorKey::ignored), k(EditorKey::ignored)}},
      {"arrows",
       ESC + "[A" + ESC + "[B" + ESC + "[C" + ESC + "[D",
       {k(EditorKey::historyPrevious), k(EditorKey::historyNext), k(EditorKey::right),
        k(EditorKey::left)}},
      {"SS3 arrows and home",
       ESC + "OA" + ESC + "OH" + ESC + "OF",
       {k(EditorKey::historyPrevious), k(EditorKey::home), k(EditorKey::end)}},
      {"home and end forms",
       ESC + "[H" + ESC + "[1~" + ESC + "[7~" + ESC + "[F" + ESC + "[4~" + ESC + "[8~",
       {k(EditorKey::home), k(EditorKey::home), k(EditorKey::home), k(EditorKey::end),
        k(EditorKey::end), k(EditorKey::end)}},
      {"delete", ESC + "[3~", {k(EditorKey::deleteForward)}},
      {"ctrl-right and insert do nothing",
       ESC + "[1;5C" + ESC + "[2~",
       {k(EditorKey::ignored), k(EditorKey::ignored)}},
      {"ESC then a letter is swallowed", ESC + "x" + "y", {k(EditorKey::ignored), ins("y")}},
      {"ESC then ctrl-c is swallowed", ESC + "\x03", {k(EditorKey::ignored)}},
      {"longest sequence still read",
       ESC + "[" + std::string(14, '1') + "~",
       {k(EditorKey::ignored)}},
      {"over-long sequence dropped",
       ESC + "[" + std::string(15, '1') + "~",
       {k(EditorKey::ignored), ins("~")}},
      {"two-byte character", "\xc3\xa9", {ins("\xc3\xa9")}},
      {"three-byte character", "\xe2\x82\xac", {ins("\xe2\x82\xac")}},
      {"four-byte character", "\xf0\x9f\x98\x80", {ins("\xf0\x9f\x98\x80")}},
      {"lead byte then ASCII",
       "\xc3"
       "a",
       {ins("a")}},
      {"lead byte then escape", "\xe2\x82" + ESC + "[C", {k(EditorKey::right)}},
      {"stray continuation", "\x80\xbf", {k(EditorKey::ignored), k(EditorKey::ignored)}},
      {"invalid lead bytes",
       "\xc0\xc1\xf5\xff",
       {k(EditorKey::ignored), k(EditorKey::ignored), k(EditorKey::ignored),
        k(EditorKey::ignored)}},
      {"overlong encoding", "\xe0\x80\x80", {k(EditorKey::ignored)}},
      {"surrogate", "\xed\xa0\x80", {k(EditorKey::ignored)}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {k(EditorKey::ignored)}},
      {"replacement character", "\xef\xbf\xbd", {k(EditorKey::ignored)}},
  };
  for (const auto &row : rows) {
    // Names the failing row in the output.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode(row.bytes), row.keys);
  }
}

// pending holds the bytes of an unfinished key and is emptied as soon as a key is returned, so the
// next sequence starts from nothing.
TEST(LineEditorDecoding, PendingBytesAreClearedOnceASequenceEnds) {
  std::vector<uint8_t> pending;
  EXPECT_EQ(shell::decodeKeyByte(0x1b, pending).kind, EditorKey::incomplete);
  EXPECT_EQ(pending, std::vector<uint8_t>{0x1b});
  EXPECT_EQ(shell::decodeKeyByte('[', pending).kind, EditorKey::incomplete);
  EXPECT_EQ(shell::decodeKeyByte('D', pending).kind, EditorKey::left);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(shell::decodeKeyByte(0xc3, pending).kind, EditorKey::incomplete);
  EXPECT_EQ(shell::decodeKeyByte(0xa9, pending), ins("\xc3\xa9"));
  EXPECT_TRUE(pending.empty());
}

// Types `bytes` into a state and keeps the last action.
struct Typist {
  LineEditorState state;
  std::vector<uint8_t> pending;
  // Holds the action of the most recent finished key; bytes that only give incomplete leave it
  // unchanged.
  EditorAction last;

  explicit Typist(std::vector<std::string> history = {})
      : state(LineEditorState::initial(std::move(history))) {}

  // Returns itself so calls can be chained, as in Typist().type(...).last.
  Typist &type(const std::string &bytes) {
    for (char c : bytes) {
      EditorKey key = shell::decodeKeyByte(static_cast<uint8_t>(c), pending);
      if (key.kind != EditorKey::incomplete)
        last = shell::applyKey(key, state);
    }
    return *this;
  }
  // Uses a fixed prompt so the expected redraw strings can spell it out.
  std::string redraw() const { return shell::redrawLine(state, "zemk> "); }
};

const std::string LEFT = ESC + "[D", RIGHT = ESC + "[C", UP = ESC + "[A", DOWN = ESC + "[B",
                  DEL = ESC + "[3~";

struct EditRow {
  const char *name;
  std::string bytes;
  std::string text;
  // Counts characters, not bytes.
  size_t cursor;
};

// Each row types into a fresh editor and checks the final text, the cursor, and that the last key
// asked for a redraw even when it changed nothing, as backspace at the start does. Ctrl-W first
// skips the spaces before the cursor and then removes the word. With the cursor at 12 in "config
// ha  " it removes "ha  " and leaves the cursor at 8. In "start vm1" with the cursor before 1, it
// removes "vm".
TEST(LineEditorEditing, KeysEditTheLine) {
  const std::vector<EditRow> rows = {
      {"insert in the middle", "abc" + LEFT + LEFT + "X", "aXbc", 2},
      {"backspace", "abc" + LEFT + "\x7f", "ac", 1},
      {"backspace at the start", "ab\x01\x7f", "ab", 0},
      {"delete", "abc" + LEFT + LEFT + DEL, "ac", 1},
      {"delete at the end", "abc" + DEL, "abc", 3},
      {"ctrl-d deletes under the cursor", "abc\x01\x04", "bc", 0},
      {"left stops at the start", "ab" + LEFT + LEFT + LEFT + "\x02", "ab", 0},
      {"right stops at the end", "ab\x01" + RIGHT + RIGHT + RIGHT + "\x06", "ab", 2},
      {"ctrl-a and ctrl-e",
       "bc\x01"
       "a\x05"
       "d",
       "abcd", 4},
      {"ctrl-k", "hello world\x01" + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + "\x0b", "hello", 5},
      {"ctrl-u", "hello world" + LEFT + LEFT + LEFT + LEFT + LEFT + "\x15", "world", 0},
      {"ctrl-w", "config  ha  \x17", "config  ", 8},
      {"ctrl-w twice", "config  ha  \x17\x17", "", 0},
      {"ctrl-w at the start", "config  ha  \x01\x17", "config  ha  ", 0},
      {"ctrl-w in a word", "start vm1" + LEFT + "\x17", "start 1", 6},
      {"tab is no key", "a\tb", "ab", 2},
      {"é is one character", "\xc3\xa9t\xc3\xa9" + LEFT + LEFT + "\x7f", "t\xc3\xa9", 0},
      {"ignored keys change nothing", "ab" + ESC + "[2~\x07\x1a", "ab", 2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Typist t;
    t.type(row.bytes);
    EXPECT_EQ(t.state.text(), row.text);
    EXPECT_EQ(t.state.cursor, row.cursor);
    EXPECT_EQ(t.last.kind, EditorAction::redraw);
  }
}

// A redraw is a carriage return, the prompt and the whole text, then ESC [K to clear the rest of
// the old line. Then, when the cursor is not at the end, ESC [nD steps back n characters. é counts
// as one character, so café! with the cursor two from the end steps back 2. Enter submits the
// whole line wherever the cursor is.
TEST(LineEditorEditing, EnterSubmitsTheWholeLineAndRedrawCountsCharacters) {
  Typist t;
  t.type("abc" + LEFT + LEFT + "X");
  EXPECT_EQ(t.redraw(), "\rzemk> aXbc\x1b[K\x1b[2D");
  t.type("\r");
  EXPECT_EQ(t.last, (EditorAction{EditorAction::submit, "aXbc"}));

  Typist accent;
  accent.type("caf\xc3\xa9!" + LEFT + LEFT);
  EXPECT_EQ(accent.redraw(), "\rzemk> caf\xc3\xa9!\x1b[K\x1b[2D");
  Typist atEnd;
  atEnd.type("ls");
  EXPECT_EQ(atEnd.redraw(), "\rzemk> ls\x1b[K");
  // An empty line is still submitted, as the empty string.
  EXPECT_EQ(Typist().type("\r").last, (EditorAction{EditorAction::submit, ""}));
}

// Ctrl-D ends input only on an empty line and otherwise deletes. Ctrl-C interrupts and Ctrl-L
// clears the screen whatever the line holds.
TEST(LineEditorEditing, ControlActions) {
  EXPECT_EQ(Typist().type("\x04").last.kind, EditorAction::endOfInput);
  EXPECT_EQ(Typist().type("a\x04").last.kind, EditorAction::redraw);
  EXPECT_EQ(Typist().type("abc\x03").last.kind, EditorAction::interrupt);
  EXPECT_EQ(Typist().type("abc\x0c").last.kind, EditorAction::clearScreen);
}

// The first Up saves the typed draft and shows the newest entry with the cursor at its end.
// Changes made to a recalled entry are discarded when moving away, and Down past the newest entry
// brings the draft back with its cursor. The history list itself is left unchanged, and with no
// history, Up and Ctrl-P leave the line alone.
TEST(LineEditorHistory, UpAndDownWalkEntriesAndKeepTheDraft) {
  Typist t({"list", "start vm1", "stop vm2"});
  t.type("dra");
  t.type(UP);
  EXPECT_EQ(t.state.text(), "stop vm2");
  EXPECT_EQ(t.state.cursor, 8u);
  t.type(UP + UP);
  EXPECT_EQ(t.state.text(), "list");
  t.type(UP); // the oldest entry stays
  EXPECT_EQ(t.state.text(), "list");
  EXPECT_EQ(t.state.historyIndex, 0u);
  t.type("\x7f\x7f"); // edits of a recalled entry are dropped when moving on
  t.type(DOWN);
  EXPECT_EQ(t.state.text(), "start vm1");
  t.type("\x0e\x0e");
  EXPECT_EQ(t.state.text(), "dra");
  EXPECT_EQ(t.state.cursor, 3u);
  t.type(DOWN); // already on the new line
  EXPECT_EQ(t.state.text(), "dra");
  EXPECT_EQ(t.state.history, (std::vector<std::string>{"list", "start vm1", "stop vm2"}));

  Typist empty;
  empty.type("x" + UP + "\x10");
  EXPECT_EQ(empty.state.text(), "x");
}

// Ctrl-R opens a search whose redraw shows the query and the newest entry containing it. Another
// Ctrl-R looks only at older entries and keeps the match when none is left. Extending the query
// first rechecks the current match, while shortening it searches again from the newest entry.
// Enter submits the match, moves historyIndex onto it and ends the search.
TEST(LineEditorSearch, FindsNewestMatchAndWalksOlder) {
  const std::vector<std::string> history = {"start vm1", "list", "start vm2", "stop vm3"};
  Typist t(history);
  t.type("draft\x12");
  EXPECT_EQ(t.redraw(), "\r(reverse-i-search)`': \x1b[K");
  t.type("sta");
  EXPECT_EQ(t.redraw(), "\r(reverse-i-search)`sta': start vm2\x1b[K");
  t.type("\x12");
  EXPECT_EQ(t.redraw(), "\r(reverse-i-search)`sta': start vm1\x1b[K");
  t.type("\x12"); // nothing older: the match stays
  EXPECT_EQ(t.state.searchIndex, 0u);
  t.type("r"); // the current match is tried first
  EXPECT_EQ(t.state.searchIndex, 0u);
  t.type("\x7f"); // a shorter query searches again from the newest entry
  EXPECT_EQ(t.state.searchIndex, 2u);
  t.type("\r");
  EXPECT_EQ(t.last, (EditorAction{EditorAction::submit, "start vm2"}));
  EXPECT_EQ(t.state.historyIndex, 2u);
  EXPECT_FALSE(t.state.searchQuery);
}

TEST(LineEditorSearch, LeavingAndAccepting) {
  const std::vector<std::string> history = {"start vm1", "list"};
  // No match: Enter submits the line as it was before the search.
  Typist none(history);
  none.type("ab\x12zzz");
  EXPECT_EQ(none.redraw(), "\r(reverse-i-search)`zzz': \x1b[K");
  none.type("\r");
  EXPECT_EQ(none.last, (EditorAction{EditorAction::submit, "ab"}));

  // Ctrl-G and Ctrl-C leave the search and keep the line.
  for (const char *leave : {"\x07", "\x03"}) {
    Typist t(history);
    // The cursor is moved to 1 before the search, so restoring it can be seen.
    t.type(std::string("ab") + LEFT + "\x12st" + leave);
    EXPECT_EQ(t.last.kind, EditorAction::redraw);
    EXPECT_FALSE(t.state.searchQuery);
    EXPECT_EQ(t.state.text(), "ab");
    EXPECT_EQ(t.state.cursor, 1u);
    EXPECT_EQ(t.redraw(), "\rzemk> ab\x1b[K\x1b[1D");
  }

  // Any other key accepts the match and then acts.
  Typist accept(history);
  // Left moves the cursor from the end of start vm1 to just before 1, so X is inserted there.
  accept.type("\x12sta" + LEFT + "X");
  EXPECT_EQ(accept.state.text(), "start vmX1");
  EXPECT_FALSE(accept.state.searchQuery);
  Typist down(history);
  down.type("new\x12sta" + DOWN); // accepted at index 0, then Down
  EXPECT_EQ(down.state.text(), "list");

  // Backspace on an empty query and ignored keys keep the search.
  Typist keep(history);
  keep.type("\x12\x7f" + ESC + "[2~");
  EXPECT_TRUE(keep.state.searchQuery);
}

// findHistoryMatch looks at indices below its third argument, newest first, and returns the first
// entry containing the query. Matching is case-sensitive: "start" with limit 1 finds nothing
// because index 0 is "Start a". A limit past the end acts as the size, and an empty query or an
// empty history matches nothing.
TEST(LineEditorSearch, FindHistoryMatch) {
  const std::vector<std::string> h = {"Start a", "start b", "list"};
  EXPECT_EQ(shell::findHistoryMatch(h, "", 3), std::nullopt);
  EXPECT_EQ(shell::findHistoryMatch(h, "start", 3), 1u);
  EXPECT_EQ(shell::findHistoryMatch(h, "start", 1), std::nullopt);
  EXPECT_EQ(shell::findHistoryMatch(h, "Start", 99), 0u);
  EXPECT_EQ(shell::findHistoryMatch(h, "st", 100), 2u);
  EXPECT_EQ(shell::findHistoryMatch(h, "x", 3), std::nullopt);
  EXPECT_EQ(shell::findHistoryMatch({}, "x", 0), std::nullopt);
}

// appendHistory trims whitespace at both ends, multi-byte Unicode spaces included, and skips any
// line that is empty after trimming. It also skips a line equal to the newest entry, so "ls"
// repeats only with another line between.
TEST(LineEditorHistory, AppendTrimsAndDeduplicates) {
  shell::LineEditor editor;
  for (const char *line : {"", "   ", "  ls  ", "ls", "\tls\xe3\x80\x80", "list", "ls",
                           "\xc2\xa0"
                           "a b\xe2\x80\x83"})
    editor.appendHistory(line);
  EXPECT_EQ(editor.history(), (std::vector<std::string>{"ls", "list", "ls", "a b"}));
}

// One line past historyLimit drops the oldest entry and keeps the newest ones in order.
TEST(LineEditorHistory, KeepsTheNewest500) {
  shell::LineEditor editor;
  for (int i = 0; i < 501; ++i)
    editor.appendHistory("line " + std::to_string(i));
  ASSERT_EQ(editor.history().size(), shell::LineEditor::historyLimit);
  EXPECT_EQ(editor.history().front(), "line 1");
  EXPECT_EQ(editor.history().back(), "line 500");
}

} // namespace
