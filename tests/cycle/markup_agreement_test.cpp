// The static markup walk and the painter agree on what a line holds: for
// random lines rich in markup bytes, the cells, colours, labels, commands
// and arguments that the walk finds are what painting the line shows and
// does on the headless console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "image/command_tables.hpp"
#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "output/run_command.hpp"
#include "render/frame.hpp"
#include "support/recording_console.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

struct Cell {
  int column = 0;
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What one paint of a line shows and leaves behind.
struct Findings {
  std::vector<Cell> cells;  // the text row's cells, in the order written
  int titleDraws = 0;
  int statusDraws = 0;
  int keyReads = 0;  // one for every pause
  std::vector<std::uint8_t> stateBytes;  // autoScroll, quit, hidden, restricted, label
  std::vector<std::uint8_t> title;       // TitleBuffer
  std::vector<std::uint8_t> footer;      // the replaceable part of StatusTemplate
  std::vector<std::uint8_t> argument;    // the argument of the immediate command that left
  std::optional<ReentryPoint> left;      // where the cycle goes on, when the paint was left
  friend bool operator==(const Findings&, const Findings&) = default;
};

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", b);
    s += hex;
  }
  return s;
}

void PrintTo(const Findings& f, std::ostream* out) {
  *out << "\n  cells:";
  for (const Cell& c : f.cells) *out << ' ' << c.column << ':' << hexBytes({c.character, c.attribute});
  *out << "\n  title draws " << f.titleDraws << ", status draws " << f.statusDraws << ", key reads "
       << f.keyReads << "\n  state " << hexBytes(f.stateBytes) << "\n  title " << hexBytes(f.title)
       << "\n  footer " << hexBytes(f.footer) << "\n  argument " << hexBytes(f.argument) << "\n  left "
       << (f.left ? static_cast<int>(*f.left) : -1);
}

constexpr layout::Address stateAddresses[] = {layout::autoScrollRequest, layout::quitRequest,
                                              layout::outputHidden, layout::keysRestricted,
                                              layout::pendingLabel};

std::vector<std::uint8_t> stateBytesOf(const DocumentImage& image) {
  std::vector<std::uint8_t> bytes;
  for (layout::Address a : stateAddresses) bytes.push_back(image.byte(a));
  return bytes;
}

std::vector<std::uint8_t> bytesAt(const DocumentImage& image, layout::Address at, std::size_t size) {
  const auto bytes = image.bytes(at, size);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> titleOf(const DocumentImage& image) {
  return bytesAt(image, layout::titleBuffer, layout::titleBufferSize);
}
std::vector<std::uint8_t> footerOf(const DocumentImage& image) {
  return bytesAt(image, layout::statusTemplate, format::footerLimit);
}

// A buffer of `size` spaces with the first `limit` bytes of the argument over it.
std::vector<std::uint8_t> replaced(std::size_t size, const std::vector<std::uint8_t>& argument, int limit) {
  std::vector<std::uint8_t> buffer(size, format::space);
  std::copy_n(argument.begin(), std::min<std::size_t>(argument.size(), static_cast<std::size_t>(limit)),
              buffer.begin());
  return buffer;
}

// A console that records the cells the painter writes and answers every
// pause with a key.
class PaintRecorder : public test::RecordingConsole {
 public:
  PaintRecorder() {
    beforeReadKey = [this] {
      ++keyReads;
      pushKey(Key{'x', 0x2D});
    };
  }
  void writeCells(std::uint8_t character, std::uint8_t attribute, int count) override {
    const Position at = getCursor();
    if (at.row == textWindowTop) text.push_back(Cell{at.column, character, attribute});
    if (at.row == titleRow) ++titleCells;
    if (at.row == statusRow) ++statusCells;
    RecordingConsole::writeCells(character, attribute, count);
  }

  std::vector<Cell> text;
  int titleCells = 0;
  int statusCells = 0;
  int keyReads = 0;
};

// What the walk of the line says that painting it from its start will do.
class WalkModel {
 public:
  explicit WalkModel(const DocumentImage& image)
      : attribute_(image.textAttribute()), stateBytes_(stateBytesOf(image)) {
    findings_.title = titleOf(image);
    findings_.footer = footerOf(image);
  }

  Findings run(std::span<const std::uint8_t> line) {
    MarkupVisitor visitor;
    visitor.cell = [this](std::size_t, int cell, std::uint8_t shown) {
      if (!findings_.left && !hidden()) findings_.cells.push_back(Cell{cell, shown, attribute_});
    };
    visitor.escape = [this](const Escape& e) {
      if (findings_.left) return;
      if (e.kind == EscapeKind::colour) attribute_ = e.value;
      if (e.kind == EscapeKind::command) command(e);
    };
    walkLine(line, 0, screenColumns, visitor);
    findings_.stateBytes = stateBytes_;
    return findings_;
  }

 private:
  bool hidden() const { return stateBytes_[2] != 0; }

  void setState(layout::Address address, std::uint8_t value) {
    for (std::size_t i = 0; i < std::size(stateAddresses); ++i) {
      if (stateAddresses[i] == address) stateBytes_[i] = value;
    }
  }

  void command(const Escape& e) {
    const PresentationCommand* row = findPresentationCommand(e.value);
    if (row == nullptr) return;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& argument = e.braced ? e.argument : none;
    switch (row->action) {
      case CommandAction::setStateByte: setState(row->stateByte, row->value); break;
      case CommandAction::requestLabel: setState(layout::pendingLabel, e.value); break;
      case CommandAction::replaceTitle:
        findings_.title = replaced(layout::titleBufferSize, argument, row->argumentLimit);
        if (e.braced) ++findings_.titleDraws;
        break;
      case CommandAction::replaceFooter:
        findings_.footer = replaced(format::footerLimit, argument, row->argumentLimit);
        if (e.braced) ++findings_.statusDraws;
        break;
      case CommandAction::waitForKey: ++findings_.keyReads; break;
      case CommandAction::scrollUp: break;  // the first line has nothing above it
      case CommandAction::scrollDown: leave(ReentryPoint::redrawScreen, {}, 0); break;
      case CommandAction::goToTop: leave(ReentryPoint::restart, {}, 0); break;
      case CommandAction::runProgram: leave(ReentryPoint::restart, argument, row->argumentLimit); break;
      case CommandAction::search:
        leave(e.argument.empty() ? ReentryPoint::redrawScreen : ReentryPoint::startSearch, e.argument,
              row->argumentLimit);
        break;
    }
  }

  void leave(ReentryPoint to, const std::vector<std::uint8_t>& argument, int limit) {
    findings_.left = to;
    findings_.argument.assign(argument.begin(),
                              argument.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(argument.size()), limit));
  }

  std::uint8_t attribute_;
  std::vector<std::uint8_t> stateBytes_;
  Findings findings_;
};

// Paints the document's only line on the first text row and records what happened.
Findings paintFindings(DocumentImage& image) {
  PaintRecorder console;
  Viewer viewer(image, console, ViewerOptions{CommandPolicy::deny});
  PaintOutcome outcome = paintLineAt(viewer, 0, textWindowTop);
  if (outcome.destinationOr(ReentryPoint::mainLoop) == ReentryPoint::runCommand) {
    // As the cycle does: the command runs (here: is refused), then the top.
    runCommand(viewer, viewer.commandPosition);
    outcome = PaintOutcome::leave(ReentryPoint::restart);
  }
  Findings f;
  f.cells = console.text;
  f.titleDraws = console.titleCells / screenColumns;
  f.statusDraws = console.statusCells / screenColumns;
  f.keyReads = console.keyReads;
  f.stateBytes = stateBytesOf(image);
  if (outcome.left()) f.left = outcome.destinationOr(ReentryPoint::mainLoop);
  f.title = titleOf(image);
  f.footer = footerOf(image);
  if (f.left == ReentryPoint::startSearch) {
    const auto slots = image.bytes(static_cast<layout::Address>(layout::searchField + 1), format::searchSlots);
    f.argument.assign(slots.begin(), std::find(slots.begin(), slots.end(), 0));
  }
  if (f.left == ReentryPoint::restart && image.byte(layout::commandTail) > 3) {
    const auto kept = image.bytes(static_cast<layout::Address>(layout::commandTail + 4),
                                  image.byte(layout::commandTail) - 3u);
    f.argument.assign(kept.begin(), kept.end());
  }
  return f;
}

std::string printable(std::span<const std::uint8_t> line) {
  std::string s;
  for (std::uint8_t b : line) {
    if (b >= 0x20 && b < 0x7F) {
      s += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    }
  }
  return s;
}

// Lines from an alphabet where markup bytes are common: tildes, the escape
// introducers, braces, hexadecimal digits, every command character, some
// that are no commands, and a few other bytes.
std::string randomLine(std::mt19937& random) {
  static const std::string alphabet =
      "~~~~~~~~//////##{{{}}}0123456789ABCDEFabcdef"
      "SBZQONPRHFWUDTX{SBZQONPRHFWUDTX"
      "tqx \x1B\x01\xFF\x7F.";
  std::uniform_int_distribution<int> length(0, 140);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string line;
  for (int n = length(random); n > 0; --n) line += alphabet[pick(random)];
  return line;
}

TEST(MarkupAgreement, WalkAndPainterFindTheSameMarkup) {
  std::mt19937 random(20261230);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = randomLine(random);
    DocumentImage image = test::makeImage({text});
    const std::span<const std::uint8_t> line(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const Findings walked = WalkModel(image).run(line);
    const Findings painted = paintFindings(image);
    ASSERT_EQ(walked, painted) << "line " << i << ": " << printable(line);
  }
}

}  // namespace
}  // namespace selfdoc
