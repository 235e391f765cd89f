// The types every subsystem of the viewer shares: the Viewer and its options,
// the re-entry points of the cycle, the outcome of a paint, and the screen
// geometry of the frame.
//
// The viewer is one library (selfdoc_viewer) whose folders are layers:
// core/ (this state, the text window, navigation, the repetition
// guard) at the ground; render/ (frame, painting, markup, one-line moves,
// status messages) on it; search/ (prompt fields, search, label jumps, go to
// line) and output/ (write-out, run-command) above; viewer/ (the cycle, key
// dispatch, auto-scroll) on top. Each includes only those below it; where a
// lower layer's work leads up (a painted "~/X" command runs a program), it
// ends the paint with the continuation that the cycle carries out.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "image/document_image.hpp"
#include "image/format.hpp"
#include "core/repetition_guard.hpp"

namespace selfdoc {

// The PC text screen and the frame drawn on it: the title row, the text
// window (rows 1 to 23) and the status row.
inline constexpr int screenRows = format::screenRows;
inline constexpr int screenColumns = format::screenColumns;
inline constexpr int titleRow = 0;
inline constexpr int textWindowTop = 1;
inline constexpr int textWindowBottom = 23;
inline constexpr int pageLines = textWindowBottom - textWindowTop + 1;
inline constexpr int statusRow = 24;
inline constexpr std::uint8_t frameAttribute = 0x70;  // title and status rows
inline constexpr std::uint8_t quitAttribute = 0x17;   // the status row as the viewer leaves it
inline constexpr Window textWindow{textWindowTop, 0, textWindowBottom, screenColumns - 1};

// Where the viewer cycle goes on after a handler or an abandoned paint. The
// first four are the cycle's own points, in chain order; startSearch,
// runCommand and quitViewer are the continuations outside the chain.
// runCommand runs the document command at Viewer::commandPosition, then goes
// on at the top of the document, as the "~/X" command does.
enum class ReentryPoint { restart, redrawScreen, updateStatus, mainLoop, startSearch, runCommand, quitViewer };

// How a paint ended: it ran to its end, or an immediate document command
// abandoned it and named where the cycle goes on. A paint can only be left
// with a destination.
class PaintOutcome {
 public:
  static constexpr PaintOutcome finished() { return PaintOutcome{}; }
  static constexpr PaintOutcome leave(ReentryPoint to) { return PaintOutcome{to}; }

  // True when an immediate command abandoned the paint.
  constexpr bool left() const { return destination_.has_value(); }
  // Where the cycle goes on: the command's destination when the paint was
  // left, otherwise `next`, the caller's own way on.
  constexpr ReentryPoint destinationOr(ReentryPoint next) const { return destination_.value_or(next); }

  friend constexpr bool operator==(const PaintOutcome&, const PaintOutcome&) = default;

 private:
  constexpr PaintOutcome() = default;
  constexpr explicit PaintOutcome(ReentryPoint to) : destination_(to) {}

  std::optional<ReentryPoint> destination_;
};

// What a document's "~/X" command may do on this host.
enum class CommandPolicy {
  ask,    // show the command and run it only after the reader types y
  allow,  // run without asking
  deny,   // never run, never ask
  // never run: show the command and that commands cannot run here (a web
  // page), until the reader presses a key
  showRefused,
};

class TextWindow;

// Where the view starts, as a pager's "+" command asks: at the top (the
// PC's start), on the last page, at a line, or at the first line that holds
// a string.
struct StartView {
  enum class At { top, end, line, match };
  At at = At::top;
  std::uint64_t line = 0;            // for At::line, counted from 1
  std::vector<std::uint8_t> string;  // for At::match, in code page 437
};

struct ViewerOptions {
  CommandPolicy commands = CommandPolicy::ask;
  // The pager keys (cycle/character_keys.hpp) act besides the PC's own; off,
  // the keyboard is the PC's alone.
  bool pagerKeys = false;
  // Where a text is read as a pager reads it: the keys of a pager win where
  // they and the PC's collide (CharacterReach::text: n, N, ?, d, u, Esc as a
  // prefix, counts, marks), the PC's keys stay where they do not. Only with
  // pagerKeys; off, a text has the PC's keys as a document does.
  bool textKeys = false;
  // A text read with a pager's keys ends when a forward key reaches its end
  // (first), or when one is pressed there again (second); never: it stays.
  enum class QuitAtEnd : std::uint8_t { never, second, first };
  QuitAtEnd quitAtEnd = QuitAtEnd::never;
  // How a text read with a pager's keys compares letters in a find: exactly
  // (exact), folded unless the string holds a capital (smart), always folded
  // (ignore). A document's find folds them always, as the PC's does.
  enum class TextCase : std::uint8_t { exact, smart, ignore };
  TextCase textCase = TextCase::exact;
  // Ctrl+C in a text read with a pager's keys quits; off, Ctrl+C, as any
  // key, stops a long find or count and does nothing else.
  bool quitOnInterrupt = false;
  // Prompts take the code page's characters from 80h up that a host keyboard
  // types (with no scan code); off, they take what the PC's prompts took.
  bool typesBeyondAscii = false;
  // Drawn art: the sideways shift passes over cells rather than bytes, and
  // the colour codes among them still set the colour, so that a shifted row
  // shows the art's columns from the offset on in their own colours. Off,
  // the shift passes over bytes without interpreting them, as on the PC.
  bool shiftByCells = false;
  // A plain text whose lines carry their own colours (terminal colours made
  // colour codes): each line is painted from this attribute and leaves it
  // behind, the columns a sideways shift passes over count the cells they
  // show (their colour codes act), and find compares the cells shown. Unset,
  // the PC's rules: a colour lasts until the next code, a shift passes over
  // bytes, find compares the stored text.
  std::optional<std::uint8_t> lineColours = std::nullopt;
  StartView start = {};
  // The host's guards on a document's command (output/run_command.hpp): its
  // question takes no key until it has been in view for half a second, and
  // a command holding control characters is shown and never run. Off, the
  // PC's rules, which the DOS viewer keeps for want of room: the first key
  // after the question answers it.
  bool commandGuards = true;
  // A write-out name typed longer than its field (64 characters) is said on
  // the status row as it is typed, and not written to. Off, the PC's rule:
  // the characters that find no room are dropped without a word.
  bool refuseCutNames = true;
  // A prompt opens with its earlier text marked: the first typed character
  // replaces it, an editing key keeps it; off, typing goes over it as on the PC.
  bool marksEarlierText = false;
  // Row numbers and go to line take every digit of a text of more than 9999
  // lines; off, the status row shows the row's last four digits and go to
  // line takes four, as on the PC.
  bool rowNumbersInFull = false;
  // Each text line shows its number in the columns before it, as a pager's
  // -N shows them; the text starts that many columns to the right.
  bool lineNumbers = false;
  // The console is told which rows hold a line of a text (no markup) that
  // goes on past the screen's right edge, to mark them; off, nothing is said.
  bool marksCutLines = false;
  // The status row's numbers follow every step of an auto-scroll run; off,
  // they are written when the run ends, as the PC's viewer writes them.
  bool statusFollowsScroll = false;
};

// The host's additions that every viewer on a host console turns on: the
// terminal, the Windows console and a native document alike, so that they
// show the same screens; the DOS viewer and the two-viewer runs keep the
// PC's rules (the defaults).
inline ViewerOptions hostViewerOptions() {
  ViewerOptions options;
  options.pagerKeys = true;
  options.typesBeyondAscii = true;
  options.marksEarlierText = true;
  options.rowNumbersInFull = true;
  options.shiftByCells = true;
  options.statusFollowsScroll = true;
  return options;
}

// Where the document came from, as the write-out needs to know it.
struct DocumentSource {
  // The file the document is shown from, which a write-out never replaces.
  std::optional<FileIdentity> file;
  // The name the reader gave for it ("-" or none for standard input), as = says it.
  std::string name;
  // What T writes instead of the image's text: a plain text file's own
  // bytes, kept by the caller for as long as the viewer runs.
  std::optional<std::span<const std::uint8_t>> ownBytes;
  // A text read from a file, which v opens in the reader's editor (empty
  // for a pipe, standard input or a document).
  std::string editablePath;
  // After the editor, a text held whole in the image is read from its file
  // again by this (the image replaced; the text's own bytes given back, or
  // none when the file no longer makes one image). A text window reads the
  // file again by itself.
  std::function<std::optional<std::span<const std::uint8_t>>()> reloadWhole;
};

// Which way a search goes from the top line.
enum class SearchDirection : std::uint8_t { forward, backward };

// What the pager's keys of a text keep between keys.
struct PagerKeyState {
  // The number typed before a key (NNNg, NNN Space); none when no digit was.
  std::optional<std::uint64_t> count;
  // Half a page for d and u, rounded up; a count before either sets it.
  std::uint64_t halfPage = (pageLines + 1) / 2;
  // The lines marked with m and a letter (top lines, from 0), and the top
  // line where the last jump started, which '' goes back to.
  std::array<std::optional<std::uint64_t>, 26> marks{};
  std::optional<std::uint64_t> jumpedFrom;
  // The text's last line was in view when the key being handled came.
  bool atEndBeforeKey = false;
  // Esc stopped the input arriving, and the status row says Esc again leaves.
  bool escapeLeaves = false;
};

struct Viewer {
  Viewer(DocumentImage& documentImage, Console& pcConsole, ViewerOptions viewerOptions = {})
      : image(documentImage), console(pcConsole), options(viewerOptions) {}

  DocumentImage& image;  // the document and every field of the state record
  Console& console;      // the PC services
  ViewerOptions options;  // what the host allows the document to do
  DocumentSource source;  // what the write-out must know of the document's file
  // Keeps document commands from repeating their effect without a key.
  RepetitionGuard guard;
  // Shown on the status row in place of its template until the next command
  // key (render/status_message.hpp): a write-out that failed says why.
  std::optional<std::array<std::uint8_t, screenColumns>> statusMessage;
  // Set with a message that Esc only dismisses (a write-out that failed):
  // the Esc that ends it does not also end the viewer.
  bool escapeOnlyDismisses = false;
  // A plain text larger than one image: the window whose lines the image
  // holds (core/text_window.hpp); null when the image holds the whole text.
  TextWindow* textWindow = nullptr;
  // The view follows the end of a growing text (the follow key, --follow)
  // until the next key.
  bool following = false;
  // The direction of the last search from the find prompt.
  SearchDirection searchDirection = SearchDirection::forward;
  // The find's regular expression in a text read with a pager's keys: where
  // in a line (its bytes to its CR; the second argument: they start inside
  // it) its first match starts, if it holds one. Empty: the literal find, as
  // on the PC.
  std::function<std::optional<std::size_t>(std::span<const std::uint8_t>, bool)> linePattern;
  // Set with `&` in a text held whole in the image: only the lines it takes
  // (a line's bytes before its CR) are shown, and the moves pass over the
  // others; the top line stays a line of the text, so its numbers are the
  // text's own.
  std::function<bool(std::span<const std::uint8_t>)> lineFilter;
  // The same expression over bytes of whole lines (with their line ends):
  // where a match may first start (TextLines::findByBlocks).
  std::function<std::optional<std::size_t>(std::span<const std::uint8_t>)> blockPattern;
  // The last find folds "a" to "z" onto "A" to "Z" (its string is then in
  // capitals); off, a text's find compares letters as typed.
  bool searchFoldsCase = true;
  // The next find from the prompt takes its string as plain text, not as a
  // regular expression (Ctrl+R at the prompt turns it on and off).
  bool literalFind = false;
  PagerKeyState pagerKeys;
  // The status row has said why the input was cut.
  bool inputCutSaid = false;
  // With ViewerOptions::rowNumbersInFull: the row number of the last status
  // update in full, the places the status row gives it, and the go-to-line
  // field of a text of more than 9999 lines, laid out as the image's fields
  // (its number of slots, the slots, a terminating slot).
  std::uint64_t rowNumber = 1;
  int rowNumberPlaces = 4;
  std::array<std::uint8_t, 2 + 20> wideLineNumberField{};
  // Where the "~/X" command whose paint was left to run it stands: directly
  // after its X (read at ReentryPoint::runCommand).
  layout::Address commandPosition = 0;
  // The document commands the reader declined (or was shown refused) in this
  // run, as the command characters kept: with the host's guards each later
  // paint of one goes on past it and says so on the status row, instead of
  // asking again.
  std::set<std::vector<std::uint8_t>> declinedCommands;
};

}  // namespace selfdoc
