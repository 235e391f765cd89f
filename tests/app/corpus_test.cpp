// Real-world code page 437 texts: each packs, unpacks to the same bytes and
// renders without a raw control byte reaching the output.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/render_document.hpp"
#include "image/markup_walk.hpp"
#include "art/sauce.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::corpusFile;
using test::readBytes;
using test::ScratchFolder;

const std::vector<std::string> corpus = {
    "msdos4-FASTOPEN.TXT", "msdos2-DOSPATCH.TXT", "msdos125-paterson-email.txt", "usmplay-USMP.DOC",
    "enigma-WELCOME1.ANS", "enigma-MATRIX.ANS",   "enigma-ONELINER.ANS",         "enigma-test.ans",
};

// Text taken as it stands, ANSI sequences shown as their glyphs.
TextSettings rawText() {
  TextSettings settings;
  settings.ansi = AnsiMode::raw;
  return settings;
}

std::string path(const std::string& name) { return std::string(SELFDOC_CORPUS_DIR) + "/" + name; }

// The place of the first byte that is a control byte on a terminal: C0
// other than LF (and TAB and NUL where allowed), DEL, and the C1 range in
// its UTF-8 form. ESC is allowed only to open an SGR sequence of our own.
std::string firstRawControl(const std::string& out, bool sgrAllowed, bool tabAndNulAllowed) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b == '\n') continue;
    if (tabAndNulAllowed && (b == '\t' || b == 0)) continue;
    if (b == 0x1B && sgrAllowed) {
      std::size_t j = i + 1;
      if (j < out.size() && out[j] == '[') {
        ++j;
        while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';')) ++j;
        if (j < out.size() && out[j] == 'm') {
          i = j;
          continue;
        }
      }
    }
    if (b < 0x20 || b == 0x7F || (b == 0xC2 && i + 1 < out.size() && static_cast<std::uint8_t>(out[i + 1]) < 0xA0)) {
      return "byte " + std::to_string(b) + " at " + std::to_string(i);
    }
  }
  return "";
}

TEST(Corpus, EachTextUnpacksToItsOwnBytesWithStoredLineEnds) {
  ScratchFolder scratch;
  for (const auto& name : corpus) {
    const auto original = corpusFile(name);
    const auto image = scratch / "doc.exe";
    const auto text = scratch / "doc.txt";
    // Taken as it stands (code page bytes, TABs kept, tildes as markup, no
    // ANSI art drawn), a text comes back with nothing changed but its line
    // ends: LF and lone CR become CR LF, a last line gets its end, a final
    // 1Ah goes; a SAUCE record is never part of the text.
    ASSERT_EQ(runPack({path(name), "-o", image.string(), "--cp437", "--tabs", "0", "--raw"}), 0) << name;
    ASSERT_EQ(runUnpack({image.string(), "-o", text.string()}), 0) << name;
    const auto unpacked = readBytes(text);
    EXPECT_EQ(unpacked, normaliseText(splitSauce(original).content)) << name;
    EXPECT_EQ(normaliseText(unpacked), unpacked) << name;
    // And packing that text again gives the same image.
    const auto again = scratch / "again.exe";
    ASSERT_EQ(runPack({text.string(), "-o", again.string(), "--cp437", "--tabs", "0", "--raw", "--title", name}), 0);
    EXPECT_EQ(readBytes(again), readBytes(image)) << name;
  }
}

TEST(Corpus, TooLargeTextSplitAtTheAdvisedLineRoundTripsInTwoImages) {
  const auto original = corpusFile("msdos2-SYSCALL.DOC");
  EXPECT_FALSE(openDocument(path("msdos2-SYSCALL.DOC"), TextSettings{}));
  const auto stored = normaliseText(original);
  const std::size_t fit = linesThatFit(stored);
  const auto lines = storedLines(stored);
  const std::size_t cut = static_cast<std::size_t>(lines[fit].data() - stored.data());
  std::vector<std::uint8_t> joined;
  for (const auto part : {std::span(stored).first(cut), std::span(stored).subspan(cut)}) {
    auto image = buildImage(part, PackOptions{});
    ASSERT_TRUE(image) << image.error();
    joined.insert(joined.end(), image->text().begin(), image->text().end());
  }
  EXPECT_EQ(joined, stored);  // form feeds and the NUL padding included
}

TEST(Corpus, ShownAsPlainTextNoTildeActsAndNoControlByteReachesTheOutput) {
  for (const auto& name : corpus) {
    auto document = openDocument(path(name), rawText());
    ASSERT_TRUE(document) << name << ": " << document.error();
    for (const auto& e : collectEscapes(document->image.text())) {
      const bool shown = e.escape.kind == EscapeKind::literalTilde ||
                         (e.escape.kind == EscapeKind::label && e.escape.value == ' ');
      EXPECT_TRUE(shown) << name << " line " << e.line + 1;
    }
    std::vector<std::size_t> everyStart(2400);
    for (std::size_t i = 0; i < everyStart.size(); ++i) everyStart[i] = i;
    EXPECT_TRUE(shiftedCommands(document->image.text(), everyStart).empty()) << name;
    EXPECT_EQ(firstRawControl(documentTextUtf8(*document), false, true), "") << name << " as text to a pipe";
    for (const char* keys : {"", "PgDn,Right,Right", "End,Right,Right,Right,Right,Right,Right"}) {
      DocumentImage image = document->image;
      const auto events = parseKeyScript(keys);
      ASSERT_TRUE(events);
      const RenderResult result = renderDocument(image, RenderSettings{.keys = *events});
      for (const auto format : {ScreenFormat::text, ScreenFormat::ansi, ScreenFormat::ansi256, ScreenFormat::html}) {
        for (const bool mono : {false, true}) {
          const std::string out = formatScreen(result.grid, format, mono, name);
          const bool sgr = format == ScreenFormat::ansi || format == ScreenFormat::ansi256;
          EXPECT_EQ(firstRawControl(out, sgr, false), "") << name << " keys " << keys;
        }
      }
    }
  }
}

TEST(Corpus, EscapeBytesOfAnsiArtShowAsTheirGlyphWhenRaw) {
  auto document = openDocument(path("enigma-WELCOME1.ANS"), rawText());
  ASSERT_TRUE(document);
  const RenderResult result = renderDocument(document->image, RenderSettings{});
  const std::string text = formatScreen(result.grid, ScreenFormat::text, false, "");
  EXPECT_NE(text.find("\u2190["), std::string::npos) << text;  // ESC [ as ←[
  EXPECT_NE(text.find("\u2588"), std::string::npos) << text;   // the full block
}

TEST(Corpus, AnsiArtCarriesOnlyColourCodesAndNoControlByteReachesTheOutput) {
  for (const auto& name : corpus) {
    auto document = openDocument(path(name), TextSettings{});
    ASSERT_TRUE(document) << name << ": " << document.error();
    if (!document->ansiArt) continue;
    for (const auto& e : collectEscapes(document->image.text())) {
      EXPECT_TRUE(e.escape.kind == EscapeKind::literalTilde || e.escape.kind == EscapeKind::colour)
          << name << " line " << e.line + 1;
    }
    for (const char* keys : {"", "PgDn", "End,Up"}) {
      DocumentImage image = document->image;
      const auto events = parseKeyScript(keys);
      ASSERT_TRUE(events);
      const RenderResult result = renderDocument(image, RenderSettings{.keys = *events});
      for (const auto format : {ScreenFormat::text, ScreenFormat::ansi, ScreenFormat::ansi256, ScreenFormat::html}) {
        const std::string out = formatScreen(result.grid, format, false, name);
        const bool sgr = format == ScreenFormat::ansi || format == ScreenFormat::ansi256;
        EXPECT_EQ(firstRawControl(out, sgr, false), "") << name << " keys " << keys;
      }
    }
  }
}

}  // namespace
}  // namespace selfdoc
