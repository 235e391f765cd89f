// KeyDecoder: terminal input bytes into the (ASCII, scan code) pairs that a
// US PC keyboard gives, in the legacy encodings and in the progressive
// keyboard protocol's (CSI u); keys of a bracketed paste marked as pasted. The one place where escape sequences are
// understood; nothing past it ever sees an escape byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "console/key.hpp"
#include "console/terminal/terminal_description.hpp"

namespace selfdoc {

class KeyDecoder {
 public:
  // A point in time, counted from any fixed start the caller likes.
  using Time = std::chrono::milliseconds;

  // How long an Esc waits for the rest of a sequence before it counts as
  // the Esc key on its own.
  static constexpr Time escapeTimeout{50};
  // How long a paste goes on without input before it counts as ended: a
  // terminal sends a paste in one go, its end included.
  static constexpr Time pasteTimeout{1000};

  // The key codes that the terminal's description names. They are decoded
  // before the fixed table, which stays for every other sequence. A code
  // that is not one whole sequence (it would cut a longer one short) is left
  // to the table.
  void describeKeys(std::vector<KeyCode> codes);

  // Bytes read from the terminal at time now. A sequence that an earlier
  // read left unfinished and whose timeout ran out before now is settled
  // first, so bytes typed later never join it.
  void feed(std::span<const std::uint8_t> bytes, Time now);
  // Time passes with no input: an unfinished sequence whose timeout has run
  // out is settled (a lone Esc becomes the Esc key, a cut-off sequence is
  // dropped), and so is a paste whose end has not come.
  void elapse(Time now);
  // While bytes wait for the rest of a sequence, or a paste for its end:
  // when elapse settles them.
  std::optional<Time> deadline() const;

  bool hasKey() const { return !keys_.empty(); }
  std::optional<Key> peekKey() const;
  std::optional<Key> takeKey();
  // Whether the next key came inside a bracketed paste (between CSI 200 ~
  // and CSI 201 ~): text the terminal pasted, not keys the reader pressed.
  bool nextKeyPasted() const { return !keys_.empty() && keys_.front().pasted; }

  // The terminal's answers to the keyboard protocol query (CSI ? u) and to
  // the device attributes query sent after it (CSI c), taken out of the
  // input. The flags count only when they came first: a terminal that
  // answers the device attributes alone does not know the protocol.
  // The colour count comes from the answer to the terminal capability
  // query (DCS + q for "Co"), which also stands before the fence, and so
  // does direct colour: the terminal has "RGB" or "Tc".
  struct Answers {
    std::optional<unsigned> keyboardFlags;
    std::optional<unsigned> colours;
    bool directColour = false;
    bool deviceAttributes = false;
  };
  const Answers& answers() const { return answers_; }

 private:
  // Decodes as much of pending_ as is complete; with settle, all of it.
  void decode(bool settle);
  // A described key code at the start of in: its length (0: none), or
  // nothing yet when in could still become one.
  std::optional<std::size_t> describedAt(std::span<const std::uint8_t> in, bool settle, Key& key) const;

  struct Decoded {
    Key key;
    bool pasted = false;  // inside a bracketed paste
  };

  std::vector<KeyCode> described_;     // the description's key codes
  std::vector<std::uint8_t> pending_;  // bytes of a sequence not yet complete
  Time lastInput_{};                   // when the last bytes arrived
  std::deque<Decoded> keys_;           // decoded keys not yet taken
  bool inPaste_ = false;               // between the start and the end of a paste
  Answers answers_;                    // what the terminal answered so far
};

}  // namespace selfdoc
