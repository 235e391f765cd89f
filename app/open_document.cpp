// Recognising and opening documents of every kind the command accepts.
#include "app/open_document.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "app/file_io.hpp"
#include "app/native_image.hpp"
#include "image/format.hpp"
#include "image/markup_walk.hpp"

namespace selfdoc {

// Turns bytes into an OpenedDocument, whether they come from a named file, from an image appended
// to the running program or from the built-in guide. The routes meet in openDocumentBytes, which
// tries the bytes as a native or plain image, then rejects binary data, and otherwise encodes them
// as text and builds an image from that. One OpenedDocument passes through these steps and is
// filled in on the way; the openers that know a file add its identity last. Failures come back as
// Error messages.
extern const std::uint8_t guideImage[];
extern const std::size_t guideImageSize;

namespace {

// The file a path names now ("-": standard input, when that is a file).
std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status {};
  const int found = path == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(path.c_str(), &status);
  // A pipe or terminal on standard input gets no identity; a named path gets one whatever its file
  // type.
  if (found != 0 || (path == "-" && !S_ISREG(status.st_mode))) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

DocumentSource sourceOf(const OpenedDocument& document) {
  DocumentSource source;
  source.file = document.file;
  // ownBytes is a view into document.source, so the result must not outlive the document or a
  // change to that vector.
  if (document.origin == DocumentOrigin::text) source.ownBytes = std::span<const std::uint8_t>(document.source);
  return source;
}

// Counts whole lines from the start until text and table together pass the limit. Lines of 10 and
// 20 bytes take 12 and 22 with the two bytes added to each; after both, the text is 34 bytes and
// the table three entries of two bytes, 40 in all.
std::size_t linesThatFit(std::span<const std::uint8_t> stored) {
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (const auto& line : storedLines(stored)) {
    const std::size_t next = bytes + line.size() + 2;
    // The table holds one entry per line and one for the end.
    if (next + 2 * (lines + 2) > maxTextAndTable) break;
    bytes = next;
    ++lines;
  }
  return lines;
}

Result<DocumentImage> buildFromStoredText(std::span<const std::uint8_t> stored, const PackOptions& options) {
  auto image = buildImage(stored, options);
  if (image) return image;
  const std::size_t fit = linesThatFit(stored);
  // The cut is worked out only after a failed build. When all lines would fit, the cause is
  // something else and buildImage's own error is returned.
  if (fit < storedLines(stored).size()) {
    return Error{"too large for one image: " + image.error() + "; the first image would end at line " +
                 std::to_string(fit) + " (split before line " + std::to_string(fit + 1) + ")"};
  }
  return image;
}

namespace {

constexpr std::size_t binarySample = 4096;
constexpr std::size_t sauceRecordSize = 128;
constexpr std::string_view sauceId = "SAUCE00";
// The MZ header's fixed fields, the least a DOS program has.
constexpr std::size_t dosHeaderFields = 0x1C;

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
  if (end >= sauceRecordSize &&
      std::equal(sauceId.begin(), sauceId.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end - sauceRecordSize))) {
    // The scan back stops just after the nearest end-of-file byte, which stays in the sample but
    // is not counted as a control.
    end -= sauceRecordSize;
    while (end > 0 && bytes[end - 1] != format::endOfFile) --end;
  }
  end = std::min(end, binarySample);
  std::size_t controls = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] == 0) return true;
    if (isBinaryControl(bytes[i])) ++controls;
  }
  // More than a quarter must be controls: in a full sample 1024 still pass as text and 1025 do
  // not. Empty input gives 0 > 0, so it counts as text.
  return controls * 4 > end;
}

bool isOtherDosProgram(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < dosHeaderFields || bytes[0] != format::mz::signature[0] ||
      bytes[1] != format::mz::signature[1]) {
    return false;
  }
  // The header size is a little-endian word in 16-byte paragraphs: bytes 40 01 (hexadecimal) mean
  // 320 paragraphs, so the file must have at least 5120 bytes. A header of the layout's own size
  // is left for DocumentImage::load to judge.
  const std::size_t paragraphs =
      bytes[format::mz::headerParagraphs] | std::size_t{bytes[format::mz::headerParagraphs + 1]} << 8;
  // The fixed fields need two paragraphs; the header lies inside the file.
  return paragraphs != layout::headerSize / 16 && paragraphs >= 2 && paragraphs * 16 <= bytes.size();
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
    // document is a reference here, so without the move the return would copy the image.
    return std::move(document);
  }
  if (bytes.size() < 2 || bytes[0] != format::mz::signature[0] || bytes[1] != format::mz::signature[1]) {
    return std::nullopt;
  }
  // Tested before the load, so another program gets this message instead of a load error.
  if (isOtherDosProgram(bytes)) return Error{std::string(dosProgramMessage)};
  auto image = DocumentImage::load(bytes);
  if (!image) return Error{image.error()};
  document.image = std::move(*image);
  return std::move(document);
}

Result<OpenedDocument> openTextBytes(std::vector<std::uint8_t> bytes, OpenedDocument document,
                                     const TextSettings& settings) {
  const std::string& path = document.path;
  document.origin = DocumentOrigin::text;
  document.encoded = encodeText(bytes, settings.input);
  PackOptions options;
  options.title = utf8ToCp437(settings.title ? *settings.title : (path == "-" ? std::string() : baseName(path)));
  options.attribute = settings.attribute;
  for (const auto& line : settings.notice) options.owners.push_back(utf8ToCp437(line));
  auto image = buildFromStoredText(document.encoded.stored, options);
  if (!image) return Error{image.error()};
  document.image = std::move(*image);
  // Moved only now, because encodeText reads bytes above.
  document.source = std::move(bytes);
  return document;
}

}  // namespace

Result<OpenedDocument> openDocumentBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                         const TextSettings& settings) {
  OpenedDocument document;
  document.path = path;
  document.fileSize = bytes.size();
  if (!settings.asText) {
    // An error also fills the optional, so a damaged image is reported here and does not fall
    // through to be shown as text.
    if (auto opened = openImageBytes(bytes, document)) return std::move(*opened);
    // Must follow the image test, since NUL bytes that an image may hold would be refused here.
    if (looksLikeBinaryData(bytes)) return Error{std::string(binaryDataMessage)};
  }
  return openTextBytes(std::move(bytes), std::move(document), settings);
}

Result<OpenedDocument> openDocument(const std::string& path, const TextSettings& settings) {
  auto bytes = readWholeFile(path);
  if (!bytes) return Error{bytes.error()};
  auto document = openDocumentBytes(std::move(*bytes), path, settings);
  // openDocumentBytes sees only bytes and a name, so the identity is added here, once opening has
  // succeeded.
  if (document) document->file = identityOf(path);
  return document;
}

Result<OpenedDocument> openDefaultDocument() {
  const auto own = ownImage();
  if (!own) return Error{own.error()};
  if (*own) {
    auto document = openDocumentBytes(std::move(**own), "this program", TextSettings{});
    if (!document) return Error{"the appended document is damaged: " + document.error()};
    // The document was opened from the extracted image alone, so origin, offset and size are
    // replaced with those of the whole executable. The size runs to the end of the trailer: offset
    // 100000 and image size 20000 give 120000 plus nativeTrailerSize. If the search fails, the
    // earlier values stay.
    if (const auto native = findNativeImageInFile("/proc/self/exe"); native && *native) {
      document->origin = DocumentOrigin::native;
      document->nativeOffset = (*native)->offset;
      document->fileSize = (*native)->offset + (*native)->size + nativeTrailerSize;
    }
    document->file = identityOf("/proc/self/exe");
    return document;
  }
  // The guide is copied because openDocumentBytes takes over a vector; it gets no file identity.
  auto document = openDocumentBytes(std::vector<std::uint8_t>(guideImage, guideImage + guideImageSize),
                                    "the built-in guide", TextSettings{});
  if (!document) return Error{"the built-in guide is damaged: " + document.error()};
  return document;
}

namespace {

constexpr OptionSpec textOptionTable[] = {
    {.name = "--plain"},
    {.name = "--markup"},
    {.name = "--cp437"},
    {.name = "--tabs", .valueNeeds = "a number from 0 to 80"},
    {.name = "--text"},
};

}  // namespace

const std::span<const OptionSpec> textOptions = textOptionTable;

// Of --plain and --markup the later one wins, while --cp437 and --text can only be switched on. An
// option without a branch here is ignored without a message, so a new table row needs one.
std::optional<std::string> applyTextOption(const Argument& argument, TextSettings& settings) {
  if (argument.is("--plain")) {
    settings.input.plain = true;
  } else if (argument.is("--markup")) {
    settings.input.plain = false;
  } else if (argument.is("--cp437")) {
    settings.input.forceCp437 = true;
  } else if (argument.is("--text")) {
    settings.asText = true;
  } else if (argument.is("--tabs")) {
    const std::string& v = argument.value;
    int n = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must be a number: "8x" leaves a rest, an empty value or "+4" does not parse,
    // and 81 is out of range.
    if (ec != std::errc{} || end != v.data() + v.size() || n < 0 || n > 80) return argument.needsValue();
    settings.input.tabSize = n;
  }
  return std::nullopt;
}

std::string storedTitle(const DocumentImage& image) {
  // Row 0 shows the first 80 bytes; the buffer's last byte never appears.
  const auto buffer = image.bytes(layout::titleBuffer, format::titleLimit);
  std::size_t first = 0;
  std::size_t last = buffer.size();
  while (first < last && buffer[first] == 0) ++first;
  while (last > first && buffer[last - 1] == 0) --last;
  // Only NULs at the two ends are dropped: 0, 0, "Hi", 0 gives first 2 and last 4, so "Hi". An
  // all-NUL buffer gives an empty title.
  return std::string(buffer.begin() + static_cast<std::ptrdiff_t>(first),
                     buffer.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace selfdoc
