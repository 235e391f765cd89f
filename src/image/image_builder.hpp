// Building document images from text: the fixed area, the notice, the
// title, the text and its line table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/document_image.hpp"
#include "image/result.hpp"

namespace selfdoc {

struct PackOptions {
  std::string title;                // code page 437 bytes, at most 80 shown
  std::uint8_t attribute = 0x1F;    // starting textAttribute
  std::vector<std::string> owners;  // the notice's owner lines (at most five)
  bool brightBackgrounds = false;   // attribute bit 7 is a bright background (iCE colours)
};

// The largest number of bytes that text and line table together may take.
inline constexpr std::uint32_t maxTextAndTable = layout::segmentSize - layout::text;

// Brings code page 437 text into the stored form: every line ends with CR LF
// (LF, CR LF and a lone CR are line ends), a last line without an end gets
// one, and a 1Ah that ends the input is dropped.
std::vector<std::uint8_t> normaliseText(std::span<const std::uint8_t> input);

// Builds an image around text that is already in the stored form. Refuses a
// text that does not fit the segment, naming its size and the limit.
Result<DocumentImage> buildImage(std::span<const std::uint8_t> storedText,
                                 const PackOptions& options);

// Puts stored text that fits (at most maxTextAndTable bytes with its line
// table) into the image: the text, its line table, textLength, lineCount
// and lineTableAddress.
void placeText(DocumentImage& image, std::span<const std::uint8_t> storedText);

// Writes the parts of an image that are the same in every document: the
// entry stub, the messages, the prompts, the fields, the status template and
// the scan-code table, with the state record at its initial values.
void writeFixedArea(DocumentImage& image);

// The notice of exactly 389 bytes that a listing of the file shows. Without
// owner lines it holds five default ones; with fewer than five, the others
// are empty.
std::vector<std::uint8_t> noticeFor(const std::vector<std::string>& owners);

// Sets the title: centred in the 81-byte buffer between NUL bytes.
void setCentredTitle(DocumentImage& image, std::string_view title);

}  // namespace selfdoc
