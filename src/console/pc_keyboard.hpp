// The US PC keyboard: which (ASCII code, scan code) pair a keystroke gives.
#pragma once

#include <cstdint>
#include <optional>

#include "console/key.hpp"

namespace selfdoc {

// The key for a character 00h to 7Fh as typed, plain, with Shift, or with
// Ctrl for the control codes (Ctrl+A gives 01h with the scan code of A).
Key keyForCharacter(std::uint8_t character);

// Alt with a letter, digit or punctuation key: ASCII 00h and the key's scan
// code (Alt+1 to Alt+= give 78h to 83h, as the PC does).
std::optional<Key> altKeyFor(std::uint8_t character);

// F1 to F12 plain, with Shift, Ctrl or Alt; n from 1 to 12.
enum class Modifier { none, shift, control, alt };
Key functionKey(int n, Modifier modifier);

}  // namespace selfdoc
