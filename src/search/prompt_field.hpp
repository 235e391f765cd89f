// The prompt field editor: one line of input, edited in place on the screen
// in one of the three PromptField buffers of the image.
#pragma once

#include <cstdint>

#include "image/layout.hpp"
#include "viewer/core/viewer_core.hpp"

namespace selfdoc {

// The field's cells: empty ones and a character as it is typed in
// blankAttribute, the content in contentAttribute when it is redrawn.
inline constexpr std::uint8_t blankAttribute = 0x71;
inline constexpr std::uint8_t contentAttribute = 0x70;
// The keys' ASCII codes: Backspace, and the range that types a character.
inline constexpr std::uint8_t asciiBackspace = 0x08;
inline constexpr std::uint8_t firstTyped = 0x1C;
inline constexpr std::uint8_t lastTyped = 0x7F;

// Edits the field at the cursor; returns 0Dh for Enter or 1Bh for Esc.
std::uint8_t editField(Viewer& viewer, layout::Address field);
// Draws the field from the cursor and leaves the cursor there.
void redrawField(Viewer& viewer, layout::Address field);
// Writes a status-row prompt (a CR and 79 characters, up to its NUL) from
// column 0 of row 24 through teletype.
void writePrompt(Viewer& viewer, layout::Address prompt);
// Sets the field's slots to NUL.
void clearField(Viewer& viewer, layout::Address field);

}  // namespace selfdoc
