// DocumentImage: a document image loaded into its 64 KiB segment, with named
// access to the fields, buffers and tables of the image map.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/format.hpp"
#include "image/layout.hpp"
#include "image/result.hpp"

namespace selfdoc {

using layout::Address;

class DocumentImage {
 public:
  // An all-zero segment; the packer and tests fill it.
  DocumentImage();
  DocumentImage(const DocumentImage& other);
  DocumentImage& operator=(const DocumentImage& other);
  DocumentImage(DocumentImage&&) noexcept = default;
  DocumentImage& operator=(DocumentImage&&) noexcept = default;

  // Loads a file (MZ header and image) at its load addresses and checks the
  // header, the counts and the line table. The message names what is wrong.
  static Result<DocumentImage> load(std::span<const std::uint8_t> file);

  // The image as a file: header and image up to the end of the line table.
  std::vector<std::uint8_t> fileBytes() const;

  // Raw segment access; addresses wrap inside the segment.
  std::uint8_t byte(Address address) const { return (*segment_)[address]; }
  void setByte(Address address, std::uint8_t value) { (*segment_)[address] = value; }
  std::uint16_t word(Address address) const;
  void setWord(Address address, std::uint16_t value);
  // A run of bytes that must not cross the end of the segment.
  std::span<std::uint8_t> bytes(Address address, std::size_t size);
  std::span<const std::uint8_t> bytes(Address address, std::size_t size) const;

  // The state record (all in the segment; nothing is kept twice).
  std::int16_t topLine() const { return signedWord(layout::topLine); }
  void setTopLine(std::int16_t v) { setSignedWord(layout::topLine, v); }
  std::int16_t columnOffset() const { return signedWord(layout::columnOffset); }
  void setColumnOffset(std::int16_t v) { setSignedWord(layout::columnOffset, v); }
  std::uint16_t paintRow() const { return word(layout::paintRow); }
  void setPaintRow(std::uint16_t v) { setWord(layout::paintRow, v); }
  std::uint16_t textLength() const { return word(layout::textLength); }
  std::int16_t lineCount() const { return signedWord(layout::lineCount); }
  std::uint16_t lineTableAddress() const { return word(layout::lineTableAddress); }

  std::uint8_t autoScrollRequest() const { return byte(layout::autoScrollRequest); }
  void setAutoScrollRequest(std::uint8_t v) { setByte(layout::autoScrollRequest, v); }
  std::uint8_t quitRequest() const { return byte(layout::quitRequest); }
  void setQuitRequest(std::uint8_t v) { setByte(layout::quitRequest, v); }
  std::uint8_t outputHidden() const { return byte(layout::outputHidden); }
  void setOutputHidden(std::uint8_t v) { setByte(layout::outputHidden, v); }
  std::uint8_t pendingLabel() const { return byte(layout::pendingLabel); }
  void setPendingLabel(std::uint8_t v) { setByte(layout::pendingLabel, v); }
  std::uint8_t keysRestricted() const { return byte(layout::keysRestricted); }
  void setKeysRestricted(std::uint8_t v) { setByte(layout::keysRestricted, v); }
  std::uint8_t directVideo() const { return byte(layout::directVideo); }
  void setDirectVideo(std::uint8_t v) { setByte(layout::directVideo, v); }
  std::uint8_t scrollDirection() const { return byte(layout::scrollDirection); }
  void setScrollDirection(std::uint8_t v) { setByte(layout::scrollDirection, v); }
  std::uint8_t insertMode() const { return byte(layout::insertMode); }
  void setInsertMode(std::uint8_t v) { setByte(layout::insertMode, v); }
  std::uint8_t textAttribute() const { return byte(layout::textAttribute); }
  void setTextAttribute(std::uint8_t v) { setByte(layout::textAttribute, v); }
  // The document asks for bright backgrounds in place of blinking.
  bool asksBrightBackgrounds() const { return (byte(layout::videoRequests) & format::brightBackgrounds) != 0; }
  void setAsksBrightBackgrounds(bool on) {
    const std::uint8_t others = byte(layout::videoRequests) & static_cast<std::uint8_t>(~format::brightBackgrounds);
    setByte(layout::videoRequests, static_cast<std::uint8_t>(others | (on ? format::brightBackgrounds : 0)));
  }

  std::uint16_t videoSegment() const { return word(layout::videoSegment); }
  void setVideoSegment(std::uint16_t v) { setWord(layout::videoSegment, v); }
  std::uint16_t statusPort() const { return word(layout::statusPort); }
  void setStatusPort(std::uint16_t v) { setWord(layout::statusPort, v); }
  std::uint16_t cellOffset() const { return word(layout::cellOffset); }
  void setCellOffset(std::uint16_t v) { setWord(layout::cellOffset, v); }
  std::uint16_t searchLength() const { return word(layout::searchLength); }
  void setSearchLength(std::uint16_t v) { setWord(layout::searchLength, v); }

  // The text and its line table.
  Address textStart() const { return layout::text; }
  // One past the last text byte; equal to lineStart(lineCount() - 1).
  Address textEnd() const { return static_cast<Address>(layout::text + textLength()); }
  std::span<const std::uint8_t> text() const { return bytes(layout::text, textLength()); }
  // LineTable entry L, for 0 <= L < lineCount().
  Address lineStart(int line) const;
  bool isDocumentLine(int line) const { return line >= 0 && line + 1 < lineCount(); }
  // One past the end of the image: the end of the line table.
  std::uint32_t imageEnd() const;

 private:
  using Segment = std::array<std::uint8_t, layout::segmentSize>;

  std::int16_t signedWord(Address a) const { return static_cast<std::int16_t>(word(a)); }
  void setSignedWord(Address a, std::int16_t v) { setWord(a, static_cast<std::uint16_t>(v)); }

  std::unique_ptr<Segment> segment_;
};

}  // namespace selfdoc
