// A one-shot message on the status row: shown by every status-row draw in
// place of the key help until the next command key is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/viewer_core.hpp"

namespace selfdoc {

// Sets the message (code page 437 bytes, cut or padded to 80 cells); the
// next status-row draw shows it.
void showStatusMessage(Viewer& viewer, std::string_view text);

// The texts of a failed write-out's message: before the name, and between
// the name and the reason.
inline constexpr std::string_view cannotWrite = "Cannot write ";
inline constexpr std::string_view reasonSeparator = ": ";

// The reasons that the PC's viewer gives, by the DOS error code of the
// failed call (0: a write that wrote less than it was given, which is a
// full disk; 0FFh: every code not listed). The host gives its system's own
// texts, which are these for the same failures.
struct DosWriteReason {
  std::uint8_t code;
  std::string_view text;
};
inline constexpr std::uint8_t otherDosError = 0xFF;
inline constexpr std::array<DosWriteReason, 5> dosWriteReasons = {{
    {0, "No space left on device"},
    {2, "No such file or directory"},
    {4, "Too many open files"},
    {5, "Permission denied"},
    {otherDosError, "Input/output error"},
}};

// "Cannot write NAME: REASON", the name shortened with "..." when the whole
// would not fit on the row, so that the reason always shows. Esc that ends
// this message does nothing else.
void showWriteFailure(Viewer& viewer, std::string_view name, std::string_view reason);

// A text of the row made of `before`, the name and `after`, the name cut to
// end in "..." when the whole would be longer than the row.
std::string fitNameOnRow(std::string_view before, std::string_view name, std::string_view after);

// How many characters of a text file neither code page 437 nor a
// look-alike could show: "3 characters could not be shown in code page 437
// and appear as "?"". Nothing for none.
void showUnmappedCount(Viewer& viewer, std::size_t count);

// A text shown with its tildes as they are that looks written as markup:
// "This text holds markup: --markup shows it as a document". Nothing when
// another message is already on show.
void showMarkupHint(Viewer& viewer);

// A note at start (text: code page 437): shown unless another message is
// already on show; nothing for an empty text.
void showStartNote(Viewer& viewer, std::string_view text);

// A document command that the reader declined earlier in this run, painted
// again: "The document's command was declined and is not run: TEXT".
inline constexpr std::string_view commandDeclined = "The document's command was declined and is not run: ";
void showCommandDeclined(Viewer& viewer, std::span<const std::uint8_t> command);

// "Not found: TEXT", after a find or continue that found nothing.
void showNotFound(Viewer& viewer, std::string_view text);

// While input arrives or the view follows the text's end, what the status
// row says about it in place of its key help ("Reading input: 1234 lines so
// far", "Following the end (any key stops)"); none otherwise.
std::optional<std::string> inputNote(const Viewer& viewer);

// A command key was read: a pending message goes, and the status row shows
// its template again at once. True when the message was one that Esc only
// dismisses.
bool dismissStatusMessage(Viewer& viewer);

}  // namespace selfdoc
