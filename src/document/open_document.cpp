// Recognising and opening documents of every kind the command accepts.
#include "document/open_document.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "document/file_io.hpp"
#include "document/native_image.hpp"
#include "document/text_sources.hpp"
#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "text/terminal_colours.hpp"

namespace selfdoc {

extern const std::uint8_t guideImage[];
extern const std::size_t guideImageSize;

namespace {

// The file a path names now ("-": standard input, when that is a file).
std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status {};
  const int found = path == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(path.c_str(), &status);
  if (found != 0 || (path == "-" && !S_ISREG(status.st_mode))) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<NamedFont> OpenedDocument::namedFont() const {
  if (!ansiArt || !sauce || !sauce->hasTextFlags() || sauce->fontName.empty()) return pcFont;
  return findSauceFont(sauce->fontName);
}

std::optional<ArtFont> fontGlyphs(const NamedFont& font) {
  if (isPcFont(font)) return std::nullopt;
  return glyphsOf(font);
}

DocumentSource sourceOf(const OpenedDocument& document) {
  DocumentSource source;
  source.file = document.file;
  if (document.origin == DocumentOrigin::text) source.ownBytes = std::span<const std::uint8_t>(document.source);
  return source;
}

std::size_t linesThatFit(std::span<const std::uint8_t> stored, std::size_t reserve) {
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (const auto& line : storedLines(stored)) {
    const std::size_t next = bytes + line.size() + 2;
    // The table holds one entry per line and one for the end.
    if (next + 2 * (lines + 2) + reserve > maxTextAndTable) break;
    bytes = next;
    ++lines;
  }
  return lines;
}

Result<DocumentImage> buildFromStoredText(std::span<const std::uint8_t> stored, const PackOptions& options) {
  auto image = buildImage(stored, options);
  if (image) return image;
  const std::size_t fit = linesThatFit(stored);
  if (fit < storedLines(stored).size()) {
    return Error{"too large for one image: " + image.error() + "; the first image would end at line " +
                 std::to_string(fit) + " (split before line " + std::to_string(fit + 1) +
                 "; pack --split makes numbered images of it)"};
  }
  return image;
}

namespace {

// Files up to this size are read whole; beyond it no text fits one image
// (a character takes at most four bytes of UTF-8).
constexpr std::size_t wholeReadLimit = 4 * maxTextAndTable;

PackOptions packOptionsFor(const TextSettings& settings, const std::string& path) {
  PackOptions options;
  options.title = utf8ToCp437(settings.title ? *settings.title : (path == "-" ? std::string("standard input") : baseName(path)));
  options.attribute = settings.attribute;
  for (const auto& line : settings.notice) options.owners.push_back(utf8ToCp437(line));
  return options;
}

// A text's terminal colours are judged by this much of its start.
constexpr std::size_t colourSample = 64 * 1024;

// A text that shows terminal colours at its start, and any text from a
// pipe (a program's output, with its colours or without), is shown on the
// terminal's own colours, the light grey on black such output is written
// for; any other text keeps the document colour, which its colours, if any
// come later, are then read against. An attribute asked for wins.
TextSettings withTerminalColoursOf(TextSettings settings, std::span<const std::uint8_t> start,
                                   const std::string& path) {
  if (!settings.input.plain || !settings.input.terminalColours) return settings;
  TerminalColours& colours = *settings.input.terminalColours;
  if (settings.attributeChosen) {
    colours.base = settings.attribute;
  } else if (path == "-" || holdsTerminalColours(start.first(std::min(start.size(), colourSample)))) {
    settings.attribute = colours.base;
  } else {
    colours.base = settings.attribute;
  }
  return settings;
}

// The document around a window of the text, its first lines in view.
Result<OpenedDocument> openWindowed(std::unique_ptr<TextSource> source, const std::string& path,
                                    const TextSettings& given) {
  std::vector<std::uint8_t> start(colourSample);
  start.resize(source->readAt(0, start));
  const TextSettings settings = withTerminalColoursOf(given, start, path);
  auto image = buildImage({}, packOptionsFor(settings, path));
  if (!image) return Error{image.error()};
  auto text = std::make_shared<WindowedText>();
  text->source = std::move(source);
  text->lines = std::make_unique<TextLines>(*text->source, settings.input);
  text->window = std::make_unique<TextWindow>(*text->lines);
  text->window->load(*image, 0);
  OpenedDocument document;
  document.path = path;
  document.origin = DocumentOrigin::text;
  document.image = std::move(*image);
  document.windowed = std::move(text);
  return document;
}

constexpr std::size_t binarySample = 4096;

// A control byte that no text uses: not TAB, LF, FF, CR, Esc (ANSI
// pictures) or the end-of-file byte.
bool isBinaryControl(std::uint8_t b) {
  return b < 0x20 && b != '\t' && b != format::lf && b != '\f' && b != format::cr && b != format::esc &&
         b != format::endOfFile;
}

}  // namespace

bool looksLikeBinaryData(std::span<const std::uint8_t> bytes) {
  std::size_t end = bytes.size();
  // A SAUCE record, and the comment and end-of-file byte before it, hold NULs.
  if (end >= sauce::recordSize && std::equal(sauce::recordId.begin(), sauce::recordId.end(),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(end - sauce::recordSize))) {
    end -= sauce::recordSize;
    while (end > 0 && bytes[end - 1] != format::endOfFile) --end;
  }
  end = std::min(end, binarySample);
  std::size_t controls = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] == 0) return true;
    if (isBinaryControl(bytes[i])) ++controls;
  }
  return controls * 4 > end;
}

bool isOtherDosProgram(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < format::mz::fixedFieldsSize || !format::mz::hasSignature(bytes)) return false;
  const std::size_t paragraphs =
      bytes[format::mz::headerParagraphs] | std::size_t{bytes[format::mz::headerParagraphs + 1]} << 8;
  // The fixed fields need two paragraphs; the header lies inside the file.
  if (paragraphs < 2 || paragraphs * 16 > bytes.size()) return false;
  const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  // Only an image claims the image's header size and entry point; the
  // loader names what is damaged in one that does.
  const bool claimsImage = paragraphs == layout::headerSize / 16 &&
                           word(format::mz::initialCs) == format::mz::segmentBelowLoad &&
                           word(format::mz::initialIp) == format::mz::entryPoint;
  return !claimsImage;
}

namespace {

// A native document or a document image, when the bytes are one (or claim
// to be: then the reason it is damaged); none for anything else.
std::optional<Result<OpenedDocument>> openImageBytes(std::span<const std::uint8_t> bytes, OpenedDocument& document) {
  const auto native = findNativeImage(bytes);
  if (!native) return Error{native.error()};
  if (*native) {
    auto image = DocumentImage::load(bytes.subspan((*native)->offset, (*native)->size));
    if (!image) return Error{"damaged native document: " + image.error()};
    document.image = std::move(*image);
    document.origin = DocumentOrigin::native;
    document.nativeOffset = (*native)->offset;
    return std::move(document);
  }
  if (!format::mz::hasSignature(bytes)) return std::nullopt;
  if (isOtherDosProgram(bytes)) return Error{std::string(dosProgramMessage)};
  auto image = DocumentImage::load(bytes);
  if (!image) return Error{image.error()};
  // The Windows part is the Windows viewer's affair; the image reads the same
  // with or without it, and one damaged is said where it is described.
  if (const auto part = findWindowsPart(bytes)) document.windowsPart = *part;
  document.image = std::move(*image);
  return std::move(document);
}

// The art format the text is drawn in: ANSI when asked for, otherwise by
// its name or its SAUCE record unless --raw; none for a text.
std::optional<ArtFormat> artFormatFor(const SaucedFile& sauced, const std::string& path, const TextSettings& settings) {
  if (settings.ansi == AnsiMode::raw) return std::nullopt;
  const std::optional<ArtFormat> format = artFormatOf(path, sauced.record);
  if (settings.ansi == AnsiMode::ansi) return format.value_or(ArtFormat::ansi);
  return format;
}

bool takenAsAnsiArt(const SaucedFile& sauced, const std::string& path, const TextSettings& settings) {
  return artFormatFor(sauced, path, settings).has_value();
}

// How wide art is drawn where its format does not say: as its SAUCE record
// says (BinaryText: in pairs of columns), else as --columns says, else the
// format's own width.
int artWidth(const SaucedFile& sauced, const TextSettings& settings) {
  if (sauced.record && sauced.record->dataType == sauce::dataTypeBinaryText && sauced.record->fileType > 0) {
    return 2 * sauced.record->fileType;
  }
  if (sauced.record && sauced.record->width() > 0) return sauced.record->width();
  return settings.artColumns;
}

// The font that draws the art: --font's, else the one its file carries,
// else the one its SAUCE record names (the PC's when none).
void giveFont(AnsiCanvas& canvas, const std::optional<SauceRecord>& record, const TextSettings& settings) {
  if (settings.artFont) {
    canvas.font = fontGlyphs(*settings.artFont);
    return;
  }
  if (canvas.font || !record || !record->hasTextFlags() || record->fontName.empty()) return;
  if (const std::optional<NamedFont> named = findSauceFont(record->fontName)) canvas.font = fontGlyphs(*named);
}

// Art larger than one image: its stored form read through a window, its
// first lines in view.
Result<OpenedDocument> openWindowedArt(OpenedDocument document, std::vector<std::uint8_t> stored,
                                       const PackOptions& options) {
  auto image = buildImage({}, options);
  if (!image) return Error{image.error()};
  auto text = std::make_shared<WindowedText>();
  text->source = std::make_unique<MemoryTextSource>(std::move(stored));
  text->lines = std::make_unique<TextLines>(*text->source, TextInputOptions{.plain = false, .tabSize = 0, .forceCp437 = true});
  text->lines->takeLinesAsStored();
  text->window = std::make_unique<TextWindow>(*text->lines);
  text->window->load(*image, 0);
  document.image = std::move(*image);
  document.windowed = std::move(text);
  return document;
}

Result<OpenedDocument> openTextBytes(std::vector<std::uint8_t> bytes, OpenedDocument document,
                                     const TextSettings& given) {
  const std::string& path = document.path;
  document.origin = DocumentOrigin::text;
  const SaucedFile sauced = splitSauce(bytes);
  document.sauce = sauced.record;
  document.iceAsked = given.iceColours;
  const std::optional<ArtFormat> format = artFormatFor(sauced, path, given);
  document.ansiArt = format.has_value();
  document.artFormat = format.value_or(ArtFormat::ansi);
  const TextSettings settings = document.ansiArt ? given : withTerminalColoursOf(given, sauced.content, path);
  PackOptions options = packOptionsFor(settings, path);
  if (document.ansiArt) {
    ArtDocument art;
    {
      AnsiCanvas canvas = drawArt(document.artFormat, sauced.content, artWidth(sauced, settings), &document.artFacts);
      giveFont(canvas, sauced.record, settings);
      document.artColumns = canvas.width;
      document.artRows = canvas.rows();
      document.artTrueColours = canvas.trueColours + document.artFacts.trueColours;
      art = documentOfCanvas(canvas, document.iceColours());
      if (!canvas.exact.empty() || canvas.font) document.artCanvas = std::make_shared<const AnsiCanvas>(std::move(canvas));
    }
    options.attribute = art.textAttribute;
    options.brightBackgrounds = document.iceColours();
    document.rowsLeavingColour = std::move(art.rowsLeavingColour);
    document.encoded.stored = std::move(art.stored);
  } else {
    document.encoded = encodeText(sauced.content, settings.input);
  }
  if (!settings.title && sauced.record && !sauced.record->title.empty()) {
    options.title = sauced.record->title;  // already code page 437
  }
  auto image = buildFromStoredText(document.encoded.stored, options);
  if (!image && settings.windowed && settings.input.plain && !document.ansiArt) {
    return openWindowed(std::make_unique<MemoryTextSource>(std::move(bytes)), path, given);
  }
  document.source.assign(sauced.content.begin(), sauced.content.end());
  if (!image && settings.windowed && document.ansiArt) {
    std::vector<std::uint8_t> stored = std::move(document.encoded.stored);
    document.encoded.stored.clear();
    return openWindowedArt(std::move(document), std::move(stored), options);
  }
  if (!image) return Error{image.error()};
  document.image = std::move(*image);
  return document;
}

// Whether a large file is art, which is drawn whole and never read as a
// plain text: by its name, the options, or the SAUCE record at its end.
bool artByNameOrRecord(int fd, const struct stat& status, const std::string& path, const TextSettings& settings) {
  SaucedFile sauced;
  std::vector<std::uint8_t> tail(sauce::recordSize);
  if (status.st_size >= static_cast<off_t>(tail.size()) &&
      ::pread(fd, tail.data(), tail.size(), status.st_size - static_cast<off_t>(tail.size())) ==
          static_cast<ssize_t>(tail.size())) {
    sauced = splitSauce(tail);
  }
  return takenAsAnsiArt(sauced, path, settings);
}

}  // namespace

StoredFile storedFormOf(std::span<const std::uint8_t> bytes, const std::string& path, const TextSettings& settings) {
  StoredFile file;
  const SaucedFile sauced = splitSauce(bytes);
  file.sauce = sauced.record;
  const std::optional<ArtFormat> format = artFormatFor(sauced, path, settings);
  file.ansiArt = format.has_value();
  file.attribute = settings.attribute;
  if (!file.ansiArt) {
    file.encoded = encodeText(sauced.content, settings.input);
    return file;
  }
  ArtFacts facts;
  AnsiCanvas canvas = drawArt(*format, sauced.content, artWidth(sauced, settings), &facts);
  giveFont(canvas, sauced.record, settings);
  file.brightBackgrounds = settings.iceColours || (sauced.record && sauced.record->iceColours()) || facts.iceColours;
  ArtDocument art = documentOfCanvas(canvas, file.brightBackgrounds);
  file.attribute = art.textAttribute;
  file.encoded.stored = std::move(art.stored);
  return file;
}

Result<OpenedDocument> openDocumentBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                         const TextSettings& settings) {
  OpenedDocument document;
  document.path = path;
  document.fileSize = bytes.size();
  if (!settings.asText) {
    if (auto opened = openImageBytes(bytes, document)) return std::move(*opened);
    // ANSI art is no binary data: its NULs are blanks that the driver draws.
    if (!takenAsAnsiArt(splitSauce(bytes), path, settings) && looksLikeBinaryData(bytes)) {
      return Error{std::string(binaryDataMessage)};
    }
  }
  return openTextBytes(std::move(bytes), std::move(document), settings);
}

namespace {

// How long a stream that has begun to arrive is given to end before it is
// shown as it comes: output a moment away from its end is read whole.
constexpr std::chrono::milliseconds arrivalSettle{15};
// How long the first bytes are waited for before the stream is shown as a
// text still to come (the terminal is not left as it is meanwhile).
constexpr std::chrono::milliseconds firstBytesWait{100};

// What has arrived of a stream: up to `limit` bytes, read until the stream
// ends, the limit is met, a moment after the first bytes came, or a while
// without any.
struct Arrived {
  std::vector<std::uint8_t> bytes;
  bool ended = false;
};

Result<Arrived> readArrived(int fd, std::size_t limit) {
  Arrived arrived;
  arrived.bytes.resize(limit);
  std::size_t done = 0;
  std::optional<std::chrono::steady_clock::time_point> settleAt =
      std::chrono::steady_clock::now() + firstBytesWait;
  bool first = true;
  while (done < limit) {
    int timeout = -1;
    if (settleAt) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*settleAt - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      timeout = static_cast<int>(left);
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeout);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Error{std::strerror(errno)};
    if (polled == 0) break;
    const ssize_t n = ::read(fd, arrived.bytes.data() + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{std::strerror(errno)};
    if (n == 0) {
      arrived.ended = true;
      break;
    }
    done += static_cast<std::size_t>(n);
    // "M" alone may begin an image's signature: its second byte is waited
    // for as long as the first.
    if (first && !(done == 1 && arrived.bytes[0] == 'M')) {
      first = false;
      settleAt = std::chrono::steady_clock::now() + arrivalSettle;
    }
  }
  arrived.bytes.resize(done);
  return arrived;
}

}  // namespace

Result<OpenedDocument> openStream(int stream, const std::string& path, const TextSettings& settings,
                                  std::vector<std::uint8_t> already) {
  const std::size_t limit = wholeReadLimit - std::min(already.size(), wholeReadLimit);
  if (settings.live && settings.windowed && settings.input.plain && settings.ansi != AnsiMode::ansi) {
    auto arrived = readArrived(stream, limit);
    if (!arrived) {
      ::close(stream);
      return Error{arrived.error()};
    }
    arrived->bytes.insert(arrived->bytes.begin(), already.begin(), already.end());
    const std::vector<std::uint8_t>& head = arrived->bytes;
    const bool text = settings.asText || (!format::mz::hasSignature(head) && !looksLikeBinaryData(head));
    if (!arrived->ended && text) {
      // Still arriving (or not yet begun): shown at once, read on while it is shown.
      auto spool = SpooledTextSource::open(stream, head, settings.spool);
      if (!spool) return Error{spool.error()};
      SpooledTextSource& live = **spool;
      live.goLive();
      auto document = openWindowed(std::move(*spool), path, settings);
      if (document) document->windowed->feed = &live;
      return document;
    }
    if (arrived->ended) {
      ::close(stream);
      return openDocumentBytes(std::move(arrived->bytes), path, settings);
    }
    already = std::move(arrived->bytes);
  }
  auto head = readHead(stream, wholeReadLimit - std::min(already.size(), wholeReadLimit));
  if (!head) {
    ::close(stream);
    return Error{head.error()};
  }
  head->insert(head->begin(), already.begin(), already.end());
  const bool textToWindow = (settings.asText || (!format::mz::hasSignature(*head) && !looksLikeBinaryData(*head))) &&
                            !takenAsAnsiArt(SaucedFile{}, path, settings);
  if (head->size() < wholeReadLimit || !textToWindow || !settings.windowed || !settings.input.plain) {
    // Small enough to read whole, or no text that a window shows.
    std::vector<std::uint8_t> bytes = std::move(*head);
    auto rest = readHead(stream, maxInputFile + 1 - std::min(bytes.size(), maxInputFile));
    ::close(stream);
    if (!rest) return Error{rest.error()};
    bytes.insert(bytes.end(), rest->begin(), rest->end());
    if (bytes.size() > maxInputFile) {
      return Error{"file too large (more than " + std::to_string(maxInputFile >> 20) + " MiB)"};
    }
    return openDocumentBytes(std::move(bytes), path, settings);
  }
  auto spool = SpooledTextSource::open(stream, *head, settings.spool);
  if (!spool) return Error{spool.error()};
  return openWindowed(std::move(*spool), path, settings);
}

namespace {

// A plain text file followed as it grows (--follow): a window on it, whatever
// its size; none for a file that is no plain text (then it opens as ever).
std::optional<Result<OpenedDocument>> openFollowed(int fd, const std::string& path, const TextSettings& settings) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !settings.input.plain ||
      settings.ansi == AnsiMode::ansi) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> head(binarySample);
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  if (!settings.asText && (format::mz::hasSignature(head) || looksLikeBinaryData(head))) return std::nullopt;
  if (!settings.asText && path != "-") {
    const auto native = findNativeImageInFile(path);
    if (!native || *native) return std::nullopt;
  }
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return Error{std::strerror(errno)};
  auto source = std::make_unique<FollowedFileSource>(own);
  FollowedFileSource& followed = *source;
  auto document = openWindowed(std::move(source), path, settings);
  if (document) {
    document->windowed->feed = &followed;
    document->file = identityOf(path);
  }
  return document;
}

}  // namespace

Result<OpenedDocument> openDocument(const std::string& path, const TextSettings& settings) {
  if (settings.windowed && settings.live && settings.follow) {
    const int fd = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{std::strerror(errno)};
    auto followed = openFollowed(fd, path, settings);
    ::close(fd);
    if (followed) return std::move(*followed);
  }
  if (settings.windowed) {
    if (path == "-") {
      const int stream = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
      if (stream < 0) return Error{std::strerror(errno)};
      return openStream(stream, path, settings);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{std::strerror(errno)};
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) return openStream(fd, path, settings);
    const bool large = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       static_cast<std::uint64_t>(status.st_size) > wholeReadLimit;
    std::vector<std::uint8_t> head(4096);
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const bool image = !settings.asText && format::mz::hasSignature(head);
    if (large && !image && settings.input.plain && !artByNameOrRecord(fd, status, path, settings)) {
      const auto native = settings.asText ? Result<std::optional<NativeImage>>(std::nullopt) : findNativeImageInFile(path);
      if (native && !*native) {
        // No document of any kind: a text, or binary data.
        if (!settings.asText && looksLikeBinaryData(head)) {
          ::close(fd);
          return Error{std::string(binaryDataMessage)};
        }
        auto document = openWindowed(std::make_unique<FileTextSource>(fd, path), path, settings);
        if (document) document->file = identityOf(path);
        return document;
      }
    }
    ::close(fd);
  }
  auto bytes = readWholeFile(path);
  if (!bytes) return Error{bytes.error()};
  auto document = openDocumentBytes(std::move(*bytes), path, settings);
  if (document) document->file = identityOf(path);
  return document;
}

Result<OpenedDocument> openDefaultDocument() {
  const auto own = ownImage();
  if (!own) return Error{own.error()};
  if (*own) {
    auto document = openDocumentBytes(std::move(**own), "this program", TextSettings{});
    if (!document) return Error{"the appended document is damaged: " + document.error()};
    if (const auto native = findNativeImageInFile("/proc/self/exe"); native && *native) {
      document->origin = DocumentOrigin::native;
      document->nativeOffset = (*native)->offset;
      document->fileSize = (*native)->offset + (*native)->size + nativeTrailerSize;
    }
    document->file = identityOf("/proc/self/exe");
    return document;
  }
  auto document = openDocumentBytes(std::vector<std::uint8_t>(guideImage, guideImage + guideImageSize),
                                    "the built-in guide", TextSettings{});
  if (!document) return Error{"the built-in guide is damaged: " + document.error()};
  return document;
}

std::string storedTitle(const DocumentImage& image) {
  // Row 0 shows the first 80 bytes; the buffer's last byte never appears.
  const auto buffer = image.bytes(layout::titleBuffer, format::titleLimit);
  std::size_t first = 0;
  std::size_t last = buffer.size();
  while (first < last && buffer[first] == 0) ++first;
  while (last > first && buffer[last - 1] == 0) --last;
  return std::string(buffer.begin() + static_cast<std::ptrdiff_t>(first),
                     buffer.begin() + static_cast<std::ptrdiff_t>(last));
}

bool plainTextLooksLikeMarkup(const OpenedDocument& document, const TextSettings& settings) {
  if (document.origin != DocumentOrigin::text || document.ansiArt || !settings.input.plain) return false;
  if (document.source.empty()) return false;
  TextInputOptions asMarkup = settings.input;
  asMarkup.plain = false;
  return looksLikeMarkup(encodeText(document.source, asMarkup).stored);
}

}  // namespace selfdoc
