// The prompt field editor: one line of input, edited in place on the screen
// in one of the three PromptField buffers of the image.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "image/layout.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// The field's cells: empty ones and a character as it is typed in
// blankAttribute, the content in contentAttribute when it is redrawn.
inline constexpr std::uint8_t blankAttribute = 0x71;
inline constexpr std::uint8_t contentAttribute = 0x70;
// The keys' ASCII codes: Backspace, and the range that types a character.
inline constexpr std::uint8_t asciiBackspace = 0x08;
inline constexpr std::uint8_t firstTyped = 0x1C;
inline constexpr std::uint8_t lastTyped = 0x7F;

// A field laid out as in the image: its number of slots m, the m slots and a
// terminating slot. The image's fields are given by address; a field of the
// host's own (a line number wider than four digits) as its bytes.

// Edits the field at the cursor; returns 0Dh for Enter or 1Bh for Esc.
std::uint8_t editField(Viewer& viewer, layout::Address field);
// The same, and told the moment a typed character is lost for want of room:
// typed on a full field's end, or pushing its last character out in insert
// mode. Once lost, characters are not brought back; the edit goes on.
std::uint8_t editField(Viewer& viewer, layout::Address field, const std::function<void()>& onCharacterLost);
std::uint8_t editField(Viewer& viewer, std::span<std::uint8_t> field);
// The same, and a control key that neither ends nor edits the field (Ctrl+R
// and the like, ASCII 01h to 1Ah) handed to `onControlKey` by its ASCII code;
// the cursor is put back where editing goes on.
std::uint8_t editFieldWithControls(Viewer& viewer, layout::Address field,
                                   const std::function<void(std::uint8_t)>& onControlKey);
// Draws the field from the cursor and leaves the cursor there.
void redrawField(Viewer& viewer, layout::Address field);
void redrawField(Viewer& viewer, std::span<const std::uint8_t> field);
// Writes a status-row prompt (a CR and 79 characters, up to its NUL) from
// column 0 of row 24 through teletype.
void writePrompt(Viewer& viewer, layout::Address prompt);
// Sets the field's slots to NUL.
void clearField(Viewer& viewer, layout::Address field);
void clearField(std::span<std::uint8_t> field);

}  // namespace selfdoc
