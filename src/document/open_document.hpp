// Opening whatever a user names as a document: a native file, a document
// image, or a text file packed in memory as `selfdoc pack` would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "art/ansi_art.hpp"
#include "art/art_fonts.hpp"
#include "art/art_formats.hpp"
#include "image/document_image.hpp"
#include "image/windows_part.hpp"
#include "image/image_builder.hpp"
#include "image/result.hpp"
#include "art/sauce.hpp"
#include "text/text_encoding.hpp"
#include "text/text_lines.hpp"
#include "document/text_sources.hpp"
#include "core/text_window.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// Whether a text is taken as ANSI art: by its name (.ans) or its SAUCE
// record (automatic), always (--ansi), or never, showing its glyphs (--raw).
enum class AnsiMode { automatic, ansi, raw };

// How a text file becomes a document.
struct TextSettings {
  TextInputOptions input{.plain = true};
  std::optional<std::string> title;  // UTF-8 as typed; the file's name when absent
  std::uint8_t attribute = 0x1F;     // the starting text colour
  // The attribute was asked for (--attribute): a text is shown in it,
  // whatever colours it holds.
  bool attributeChosen = false;
  std::vector<std::string> notice;   // the notice's owner lines, UTF-8 as typed
  bool asText = false;               // --text: any file is a text, whatever its first bytes
  AnsiMode ansi = AnsiMode::automatic;
  // --columns: how wide ANSI art without a SAUCE width is drawn (0: 80).
  int artColumns = 0;
  // --font: the font that draws art in pictures, in place of the one its
  // file carries or names.
  std::optional<NamedFont> artFont;
  // --ice: bit 7 of art's attributes is a bright background, whatever its
  // file says, so that the document keeps a blank's bright background.
  bool iceColours = false;
  // A plain text too large for one image is opened as a window of it
  // (showing it); otherwise it is refused as too large.
  bool windowed = false;
  // A stream is shown as it arrives (on a terminal): a plain text still
  // coming after a moment is shown at once, the rest read while it is shown.
  bool live = false;
  // With live: a file is followed as it grows (--follow).
  bool follow = false;
  SpoolLimits spool;  // how much of a stream is kept
};

// A plain text or drawn art larger than one image: where it is read from
// (for art, its stored form), its lines and the window of them that the
// image holds.
struct WindowedText {
  std::unique_ptr<TextSource> source;
  std::unique_ptr<TextLines> lines;
  std::unique_ptr<TextWindow> window;
  // The input that the console takes while the text is shown, when it is
  // still arriving (the source itself); null when the text is all there.
  InputFeed* feed = nullptr;
};

// The refusal of a file that is no text, no image and no native document;
// it reads on from the file's name ("FILE looks like ...").
inline constexpr std::string_view binaryDataMessage = "looks like binary data; show it with --text";
// A DOS program that is no document image.
inline constexpr std::string_view dosProgramMessage = "a DOS program, not a self-displaying document";

// Whether bytes are binary data rather than a text: a NUL byte, or more
// than a quarter control bytes no text uses, in the first 4 KiB (an ANSI
// picture's SAUCE record at the end does not count).
bool looksLikeBinaryData(std::span<const std::uint8_t> bytes);

// Whether bytes that begin with "MZ" are some other DOS program: a
// plausible executable header (its size inside the file) that does not
// start as a document image does, from a header of four paragraphs at
// FFF0h:0100h. A Windows program's header (four paragraphs too) is one.
bool isOtherDosProgram(std::span<const std::uint8_t> bytes);

enum class DocumentOrigin { image, native, text };

struct OpenedDocument {
  DocumentImage image;
  DocumentOrigin origin = DocumentOrigin::image;
  std::string path;                  // as given
  std::size_t fileSize = 0;
  std::size_t nativeOffset = 0;      // where the image starts in a native file
  // The Windows viewer an image carries after its DOS load module, if any.
  std::optional<WindowsPart> windowsPart;
  std::vector<std::uint8_t> source;  // a text file's own bytes
  EncodedText encoded;               // a text file's stored form
  std::optional<FileIdentity> file;  // the file it was read from, when one
  std::optional<SauceRecord> sauce;  // a text file's SAUCE record, never part of its text
  bool ansiArt = false;              // the text was drawn as art: ANSI or another format
  ArtFormat artFormat = ArtFormat::ansi;
  ArtFacts artFacts;                 // what the art's file says of its colours and font
  std::vector<int> rowsLeavingColour;  // of ANSI art: see ArtDocument
  int artColumns = 0;                // of ANSI art: the canvas's size
  int artRows = 0;
  std::size_t artTrueColours = 0;    // of ANSI art: its 24-bit colour sequences
  // Of art whose cells have exact colours (AnsiCanvas::exact) or that
  // carries its own font: its canvas, for the pictures that draw them; else null.
  std::shared_ptr<const AnsiCanvas> artCanvas;
  // Bit 7 of an attribute gives a bright background: the art's SAUCE record
  // or its format says so, the image asks for it, or --ice does.
  bool iceColours() const {
    return iceAsked || (sauce && sauce->iceColours()) || artFacts.iceColours || image.asksBrightBackgrounds();
  }
  bool iceAsked = false;  // TextSettings::iceColours
  // 9-pixel character columns: the SAUCE record asks for them.
  bool nineColumnFont() const { return sauce && sauce->nineColumnFont(); }
  // Pixels taller than wide, as on the screens of the art's time: the SAUCE record says so.
  bool legacyAspect() const { return sauce && sauce->legacyAspect(); }
  // The font that the art's SAUCE record names, when selfdoc has it; the
  // PC's own when it names none.
  std::optional<NamedFont> namedFont() const;
  // The glyphs that draw the art in pictures (the font it was opened with,
  // see drawnFont); none for the PC's own.
  const ArtFont* artGlyphs() const { return artCanvas && artCanvas->font ? &*artCanvas->font : nullptr; }
  // Set when the image holds a window of a larger plain text (then `source`
  // and `encoded` are empty) or of larger art (then `source` holds the art's
  // own bytes).
  std::shared_ptr<WindowedText> windowed;
};

// A text shown with its tildes as they are (settings as it was opened with)
// whose tildes read as markup (image/markup_walk.hpp, looksLikeMarkup); a
// window of a larger text is never one.
bool plainTextLooksLikeMarkup(const OpenedDocument& document, const TextSettings& settings);

// The glyphs of a font for pictures; none for the PC's own, which the PC
// glyph table draws.
std::optional<ArtFont> fontGlyphs(const NamedFont& font);

// What the write-out needs to know of the document: the file it came from,
// and for a text file its own bytes, which T writes instead of the stored form.
DocumentSource sourceOf(const OpenedDocument& document);

// Reads and recognises the file. A file with a native trailer or with the
// MZ signature must hold a valid image, and binary data is refused;
// anything else is text. With asText every file is text.
Result<OpenedDocument> openDocument(const std::string& path, const TextSettings& settings);

// Opens a stream (standard input when it is "-") as openDocument does, the
// bytes `head` already read from it first; a plain text too large for one
// image is spooled as far as it is read. The stream is closed or kept by
// the spool.
Result<OpenedDocument> openStream(int stream, const std::string& path, const TextSettings& settings,
                                  std::vector<std::uint8_t> head = {});

// The same for bytes already read (the built-in guide, a native file's own image).
Result<OpenedDocument> openDocumentBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                         const TextSettings& settings);

// The document a run without a file shows: the one appended to this
// program when it is a native document, otherwise the built-in guide.
Result<OpenedDocument> openDefaultDocument();

// A text file's bytes in the stored form a document shows: ANSI art drawn
// on its canvas and written in colour codes, or the text encoded; with the
// textAttribute it starts in and its SAUCE record.
struct StoredFile {
  EncodedText encoded;
  bool ansiArt = false;  // drawn as art of any format
  std::uint8_t attribute = 0x1F;
  bool brightBackgrounds = false;  // of art: attribute bit 7 is a bright background
  std::optional<SauceRecord> sauce;
};
StoredFile storedFormOf(std::span<const std::uint8_t> bytes, const std::string& path, const TextSettings& settings);

// An image around stored text; a text too large names its size, the limit
// and the line at which a first image would have to end.
Result<DocumentImage> buildFromStoredText(std::span<const std::uint8_t> stored, const PackOptions& options);

// The number of lines from the start of a stored text that fit in one image
// (with `reserve` bytes of it kept free).
std::size_t linesThatFit(std::span<const std::uint8_t> stored, std::size_t reserve = 0);

// The title an image shows on row 0 (the first 80 bytes of its buffer),
// without the NUL bytes that centre it.
std::string storedTitle(const DocumentImage& image);

}  // namespace selfdoc
