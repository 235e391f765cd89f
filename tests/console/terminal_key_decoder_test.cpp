// The terminal key decoder: sequences of the common terminals into PC keys,
// the lone-Esc timeout on a stepped clock, and what is dropped.
#include "console/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace selfdoc {
namespace {

using Time = KeyDecoder::Time;
using std::chrono::milliseconds;

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<Key> drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (auto key = decoder.takeKey()) keys.push_back(*key);
  return keys;
}

// All keys that the input gives, fed at once and then settled.
std::vector<Key> decodeAll(std::string_view input) {
  KeyDecoder decoder;
  decoder.feed(bytesOf(input), Time{0});
  decoder.elapse(Time{1000});
  return drain(decoder);
}

std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X/%02X ", k.ascii, k.scan);
    out += buffer;
  }
  return out;
}

struct Case {
  std::string_view input;
  Key key;
};

// One key per input, as the PC keyboard service gives it.
constexpr Case singleKeys[] = {
    // Plain keys, Shift and Ctrl forms.
    {"t", {'t', 0x14}}, {"T", {'T', 0x14}}, {"s", {'s', 0x1F}}, {"7", {'7', 0x08}},
    {" ", {0x20, 0x39}}, {"~", {'~', 0x29}}, {"\r", {0x0D, 0x1C}}, {"\t", {0x09, 0x0F}},
    {"\x7f", {0x08, 0x0E}}, {"\x08", {0x08, 0x0E}},  // both Backspaces
    {"\x03", {0x03, 0x2E}}, {"\x13", {0x13, 0x1F}}, {"\x11", {0x11, 0x10}},  // Ctrl+C, S, Q
    // Alt: the Esc prefix.
    {"\x1bt", {0x00, 0x14}}, {"\x1bS", {0x00, 0x1F}}, {"\x1b" "1", {0x00, 0x78}},
    {"\x1b=", {0x00, 0x83}}, {"\x1b\x7f", {0x00, 0x0E}}, {"\x1b\r", {0x00, 0x1C}},
    {"\x1b\x13", {0x00, 0x1F}},  // Ctrl+Alt+S is Alt+S
    // Arrows, normal and application mode; the editing keys.
    {"\x1b[A", {0x00, 0x48}}, {"\x1b[B", {0x00, 0x50}}, {"\x1b[C", {0x00, 0x4D}},
    {"\x1b[D", {0x00, 0x4B}}, {"\x1bOA", {0x00, 0x48}}, {"\x1bOD", {0x00, 0x4B}},
    {"\x1b[H", {0x00, 0x47}}, {"\x1b[F", {0x00, 0x4F}}, {"\x1bOH", {0x00, 0x47}},
    {"\x1bOF", {0x00, 0x4F}}, {"\x1b[1~", {0x00, 0x47}}, {"\x1b[4~", {0x00, 0x4F}},
    {"\x1b[7~", {0x00, 0x47}}, {"\x1b[8~", {0x00, 0x4F}}, {"\x1b[2~", {0x00, 0x52}},
    {"\x1b[3~", {0x00, 0x53}}, {"\x1b[5~", {0x00, 0x49}}, {"\x1b[6~", {0x00, 0x51}},
    // Modified editing keys: xterm parameters, rxvt forms, Esc-prefixed sequences.
    {"\x1b[1;2A", {0x00, 0x48}}, {"\x1b[1;5A", {0x00, 0x8D}}, {"\x1b[1;3A", {0x00, 0x98}},
    {"\x1b[1;7B", {0x00, 0xA0}}, {"\x1b[5;5~", {0x00, 0x84}}, {"\x1b[6;3~", {0x00, 0xA1}},
    {"\x1b[a", {0x00, 0x48}}, {"\x1bOc", {0x00, 0x74}}, {"\x1b[5^", {0x00, 0x84}},
    {"\x1b[2$", {0x00, 0x52}}, {"\x1b\x1b[A", {0x00, 0x98}}, {"\x1b\x1b[6~", {0x00, 0xA1}},
    {"\x1b[Z", {0x00, 0x0F}},
    // F1 to F12: xterm, VT220 and rxvt, Linux console.
    {"\x1bOP", {0x00, 0x3B}}, {"\x1bOS", {0x00, 0x3E}}, {"\x1b[11~", {0x00, 0x3B}},
    {"\x1b[14~", {0x00, 0x3E}}, {"\x1b[15~", {0x00, 0x3F}}, {"\x1b[17~", {0x00, 0x40}},
    {"\x1b[21~", {0x00, 0x44}}, {"\x1b[23~", {0x00, 0x85}}, {"\x1b[24~", {0x00, 0x86}},
    {"\x1b[[A", {0x00, 0x3B}}, {"\x1b[[E", {0x00, 0x3F}},
    // Function keys with Shift, Ctrl and Alt.
    {"\x1b[1;2P", {0x00, 0x54}}, {"\x1b[1;5P", {0x00, 0x5E}}, {"\x1b[1;3P", {0x00, 0x68}},
    {"\x1bO2Q", {0x00, 0x55}}, {"\x1b[15;2~", {0x00, 0x58}}, {"\x1b[21;5~", {0x00, 0x67}},
    {"\x1b[21;3~", {0x00, 0x71}}, {"\x1b[24;2~", {0x00, 0x88}}, {"\x1b[25~", {0x00, 0x56}},
    {"\x1b[34~", {0x00, 0x5D}}, {"\x1b[11^", {0x00, 0x5E}}, {"\x1b[1;4P", {0x00, 0x68}},
    // The keypad in application mode: the keypad's scan codes.
    {"\x1bOx", {'8', 0x48}}, {"\x1bOr", {'2', 0x50}}, {"\x1bOM", {0x0D, 0x1C}},
    // Characters of the code page, as UTF-8.
    {"\xc3\xa9", {0x82, 0x00}}, {"\xe2\x98\xba", {0x01, 0x00}}, {"\xe2\x96\x91", {0xB0, 0x00}},
    // Left alone long enough, an Esc is the Esc key, and ESC [ or ESC O are Alt keys.
    {"\x1b", {0x1B, 0x01}}, {"\x1b[", {0x00, 0x1A}}, {"\x1bO", {0x00, 0x18}},
};

TEST(KeyDecoder, GivesThePcKeyForEachSequence) {
  for (const Case& c : singleKeys) {
    const std::vector<Key> keys = decodeAll(c.input);
    ASSERT_EQ(keys.size(), 1u) << "input " << testing::PrintToString(std::string(c.input))
                               << " gave " << describe(keys);
    EXPECT_EQ(keys[0], c.key) << "input " << testing::PrintToString(std::string(c.input))
                              << " gave " << describe(keys);
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsWithinTheTimeoutGiveTheSameKey) {
  for (const Case& c : singleKeys) {
    KeyDecoder decoder;
    for (std::size_t i = 0; i < c.input.size(); ++i) {
      decoder.feed(bytesOf(c.input.substr(i, 1)), Time{static_cast<int>(10 * i)});
    }
    decoder.elapse(Time{10000});
    const std::vector<Key> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(std::string(c.input)) << " gave "
                               << describe(keys);
    EXPECT_EQ(keys[0], c.key) << testing::PrintToString(std::string(c.input));
  }
}

TEST(KeyDecoder, LoneEscWaitsFiftyMillisecondsForTheRestOfASequence) {
  KeyDecoder decoder;
  decoder.feed(bytesOf("\x1b"), Time{1000});
  EXPECT_FALSE(decoder.hasKey());
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), Time{1050});
  decoder.elapse(Time{1049});
  EXPECT_FALSE(decoder.hasKey());
  decoder.elapse(Time{1050});
  EXPECT_EQ(drain(decoder), (std::vector<Key>{keys::escape}));
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, BytesAfterTheTimeoutDoNotJoinAnEarlierEsc) {
  // The reader pressed Esc, then x a moment later; nobody looked in between.
  KeyDecoder decoder;
  decoder.feed(bytesOf("\x1b"), Time{0});
  decoder.feed(bytesOf("x"), Time{80});
  EXPECT_EQ(drain(decoder), (std::vector<Key>{keys::escape, Key{'x', 0x2D}}));
  // Within the timeout the same bytes are Alt+X.
  decoder.feed(bytesOf("\x1b"), Time{200});
  decoder.feed(bytesOf("x"), Time{220});
  EXPECT_EQ(drain(decoder), (std::vector<Key>{Key{0x00, 0x2D}}));
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  EXPECT_EQ(decodeAll("\x1b[B\x1b[6~q\x1b\x1b"),
            (std::vector<Key>{keys::down, keys::pageDown, Key{'q', 0x10}, keys::escape,
                              keys::escape}));
  // Two Esc presses before a sequence: Esc, then Alt with nothing after it.
  EXPECT_EQ(decodeAll("\x1b\x1bx"), (std::vector<Key>{keys::escape, Key{0x00, 0x2D}}));
}

TEST(KeyDecoder, UnknownOrBrokenSequencesAreDroppedWhole) {
  struct Dropped {
    std::string input;
    std::vector<Key> keys;
  };
  const Dropped cases[] = {
      {"\x1b[99~a", {Key{'a', 0x1E}}},                // no such key
      {"\x1b[?1;2ca", {Key{'a', 0x1E}}},              // a terminal's answer to a query
      {"\x1b[200~a", {Key{'a', 0x1E}}},               // bracketed paste marker
      {"\x1b[Ia", {Key{'a', 0x1E}}},                  // focus report
      {"\x1b[1;2;3Aa", {Key{'a', 0x1E}}},             // too many parameters
      {"\x1b[1 qa", {Key{'a', 0x1E}}},                // intermediate byte
      {"\x1b[1\x03", {Key{0x03, 0x2E}}},              // a control byte cuts the sequence off
      {"\x1b[1;", {}},                                // cut off, then the timeout
      {"\x80\xbfz", {Key{'z', 0x2C}}},                // stray UTF-8 continuation bytes
      {"\xc3z", {Key{'z', 0x2C}}},                    // a UTF-8 lead without its rest
      {"\xe4\xb8\xad", {}},                           // a character the code page lacks
      {"\x1b[" + std::string(40, '9') + "~b", {Key{'b', 0x30}}},  // a huge number
  };
  for (const Dropped& c : cases) {
    EXPECT_EQ(describe(decodeAll(c.input)), describe(c.keys))
        << testing::PrintToString(std::string(c.input));
  }
}

TEST(KeyDecoder, NoEscapeByteEverComesOutButTheEscKeyAndNothingStaysPending) {
  // Random input built from the pieces of sequences.
  const std::string_view pieces[] = {"\x1b", "[", "O", "1", "5", ";", "2", "~", "A", "P",
                                     "^", "$", "?", "x", "\x7f", "\xc3", "\xa9", "\x03", " "};
  std::mt19937 random(437);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> gap(0, 80);
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder;
    int now = 0;
    for (int n = 0; n < 12; ++n) {
      now += gap(random);
      decoder.feed(bytesOf(pieces[pick(random)]), Time{now});
      decoder.elapse(Time{now});
      while (auto key = decoder.takeKey()) {
        if (key->ascii == 0x1B) {
          EXPECT_EQ(*key, keys::escape);
        }
      }
    }
    decoder.elapse(Time{now + 50});
    EXPECT_FALSE(decoder.deadline().has_value());
  }
}

// The progressive keyboard protocol's forms, as a terminal sends them with
// the enhancements the console asks for (unambiguous keys, all keys as
// escape codes, the text of a key), and as it sends some keys without them.
constexpr Case protocolKeys[] = {
    // Esc, Enter, Tab, Backspace and Space with their modifiers.
    {"\x1b[27u", {0x1B, 0x01}}, {"\x1b[27;3u", {0x00, 0x01}},
    {"\x1b[13u", {0x0D, 0x1C}}, {"\x1b[13;5u", {0x0A, 0x1C}}, {"\x1b[13;3u", {0x00, 0x1C}},
    {"\x1b[9u", {0x09, 0x0F}}, {"\x1b[9;2u", {0x00, 0x0F}}, {"\x1b[9;5u", {0x00, 0x94}},
    {"\x1b[127u", {0x08, 0x0E}}, {"\x1b[127;5u", {0x7F, 0x0E}}, {"\x1b[127;3u", {0x00, 0x0E}},
    {"\x1b[32u", {0x20, 0x39}}, {"\x1b[32;2;32u", {0x20, 0x39}},
    // Text keys: the key's character, shifted by the text sent or by the US layout.
    {"\x1b[116u", {'t', 0x14}}, {"\x1b[116;2u", {'T', 0x14}}, {"\x1b[116;2;84u", {'T', 0x14}},
    {"\x1b[55;2u", {'&', 0x08}}, {"\x1b[55;2;47u", {'/', 0x35}},  // a layout whose Shift+7 is /
    {"\x1b[116;65u", {'T', 0x14}},                                   // Caps Lock
    {"\x1b[116;129u", {'t', 0x14}},                                  // Num Lock changes no letter
    {"\x1b[0;;233u", {0x82, 0x00}},                                  // text with no key: e acute
    {"\x1b[233u", {0x82, 0x00}},
    // Ctrl and Alt as the PC has them; Ctrl+Alt is Alt.
    {"\x1b[99;5u", {0x03, 0x2E}}, {"\x1b[115;5u", {0x13, 0x1F}}, {"\x1b[122;5u", {0x1A, 0x2C}},
    // Ctrl+H, Ctrl+I, Ctrl+M come with their letters' scan codes, as on the PC.
    {"\x1b[104;5u", {0x08, 0x23}}, {"\x1b[105;5u", {0x09, 0x17}}, {"\x1b[109;5u", {0x0D, 0x32}},
    {"\x1b[91;5u", {0x1B, 0x1A}}, {"\x1b[93;5u", {0x1D, 0x1B}}, {"\x1b[92;5u", {0x1C, 0x2B}},
    {"\x1b[54;5u", {0x1E, 0x07}}, {"\x1b[45;5u", {0x1F, 0x0C}}, {"\x1b[50;5u", {0x00, 0x03}},
    {"\x1b[115;3u", {0x00, 0x1F}}, {"\x1b[115;7u", {0x00, 0x1F}}, {"\x1b[49;3u", {0x00, 0x78}},
    {"\x1b[116;6u", {0x14, 0x14}},  // Ctrl+Shift+T
    // Function and editing keys keep their forms; lock bits change nothing.
    {"\x1b[A", {0x00, 0x48}}, {"\x1b[1;129A", {0x00, 0x48}}, {"\x1b[1;133A", {0x00, 0x8D}},
    {"\x1b[P", {0x00, 0x3B}}, {"\x1b[13~", {0x00, 0x3D}}, {"\x1b[21;129~", {0x00, 0x44}},
    {"\x1b[3;65~", {0x00, 0x53}},
    // The keypad: with Num Lock its digits and point with the keypad's scan
    // codes (so that 7, 1, 4, 6, 0 and . edit a prompt as Home, End, Left,
    // Right, Ins and Del, and 2, 3, 5, 8, 9 type); without it, or with
    // Shift, the editing keys.
    {"\x1b[57406;129u", {'7', 0x47}}, {"\x1b[57400;129u", {'1', 0x4F}},
    {"\x1b[57403;129u", {'4', 0x4B}}, {"\x1b[57405;129u", {'6', 0x4D}},
    {"\x1b[57399;129u", {'0', 0x52}}, {"\x1b[57409;129u", {'.', 0x53}},
    {"\x1b[57401;129u", {'2', 0x50}}, {"\x1b[57402;129u", {'3', 0x51}},
    {"\x1b[57404;129u", {'5', 0x4C}}, {"\x1b[57407;129u", {'8', 0x48}},
    {"\x1b[57408;129u", {'9', 0x49}},
    {"\x1b[57406u", {0x00, 0x47}}, {"\x1b[57401u", {0x00, 0x50}}, {"\x1b[57409u", {0x00, 0x53}},
    {"\x1b[57406;130u", {0x00, 0x47}},  // Shift inverts Num Lock
    {"\x1b[57406;2u", {'7', 0x47}},
    {"\x1b[57406;133u", {0x00, 0x77}},  // Ctrl+Home
    {"\x1b[57423u", {0x00, 0x47}}, {"\x1b[57424u", {0x00, 0x4F}}, {"\x1b[57417u", {0x00, 0x4B}},
    {"\x1b[57418u", {0x00, 0x4D}}, {"\x1b[57419;129u", {0x00, 0x48}}, {"\x1b[57420u", {0x00, 0x50}},
    {"\x1b[57421u", {0x00, 0x49}}, {"\x1b[57422u", {0x00, 0x51}}, {"\x1b[57425u", {0x00, 0x52}},
    {"\x1b[57426u", {0x00, 0x53}}, {"\x1b[57423;5u", {0x00, 0x77}},
    {"\x1b[57414u", {0x0D, 0x1C}}, {"\x1b[57414;129u", {0x0D, 0x1C}}, {"\x1b[57413;129u", {'+', 0x4E}},
    {"\x1b[57412u", {'-', 0x4A}}, {"\x1b[57411u", {'*', 0x37}}, {"\x1b[57410u", {'/', 0x35}},
};

// Mouse wheel reports (SGR and X10 forms) scroll as Up and Down, three lines
// a notch; a button press is no key.
TEST(KeyDecoder, AWheelNotchIsThreeLines) {
  const Case notches[] = {
      {"\x1b[<64;10;5M", {0x00, 0x48}}, {"\x1b[<65;10;5M", {0x00, 0x50}}, {"\x1b[<69;1;1M", {0x00, 0x50}},
      {"\x1b[M`!!", {0x00, 0x48}},      {"\x1b[Ma\xff\xff", {0x00, 0x50}},
  };
  for (const Case& c : notches) {
    EXPECT_EQ(decodeAll(c.input), std::vector<Key>(3, c.key)) << testing::PrintToString(std::string(c.input));
  }
  EXPECT_EQ(decodeAll("\x1b[<0;10;5M"), std::vector<Key>{});
  EXPECT_EQ(decodeAll("\x1b[M !!"), std::vector<Key>{});
}

TEST(KeyDecoder, ProtocolFormsGiveThePcKey) {
  for (const Case& c : protocolKeys) {
    const std::vector<Key> keys = decodeAll(c.input);
    ASSERT_EQ(keys.size(), 1u) << "input " << testing::PrintToString(std::string(c.input))
                               << " gave " << describe(keys);
    EXPECT_EQ(keys[0], c.key) << "input " << testing::PrintToString(std::string(c.input))
                              << " gave " << describe(keys);
  }
}

TEST(KeyDecoder, ProtocolEscNeedsNoTimeoutAndNothingWaits) {
  KeyDecoder decoder;
  decoder.feed(bytesOf("\x1b[27u\x1b[27u"), Time{0});
  EXPECT_EQ(drain(decoder), (std::vector<Key>{keys::escape, keys::escape}));
  EXPECT_FALSE(decoder.deadline().has_value());
  // Split across reads within the timeout, too.
  decoder.feed(bytesOf("\x1b[57406;1"), Time{10});
  decoder.feed(bytesOf("29u"), Time{20});
  EXPECT_EQ(drain(decoder), (std::vector<Key>{Key{'7', 0x47}}));
}

TEST(KeyDecoder, ProtocolEventsThatAreNoKeysAreDropped) {
  const std::string_view dropped[] = {
      "\x1b[57441;2u",    // Shift pressed on its own
      "\x1b[57442;5u",    // Ctrl
      "\x1b[57360;129u",  // Num Lock
      "\x1b[57358u",      // Caps Lock
      "\x1b[57376u",      // F13
      "\x1b[57428u",      // a media key
      "\x1b[57427u",      // keypad 5 without Num Lock
      "\x1b[57404;3u",    // Alt with a keypad digit composes a code on the PC
      "\x1b[97;1:3u",     // a release
      "\x1b[49;5u",       // Ctrl+1: the PC gives nothing
      "\x1b[20013u",      // a character the code page lacks
      "\x1b[97;2;65:66u", // two characters from one key
      "\x1b[<0;10;5M",    // a click, and its release
      "\x1b[<0;10;5m",
      "\x1b[M #!",        // a click in the X10 form
  };
  for (std::string_view input : dropped) {
    EXPECT_EQ(describe(decodeAll(std::string(input) + "q")), describe({Key{'q', 0x10}}))
        << testing::PrintToString(std::string(input));
  }
}

TEST(KeyDecoder, AnswersToTheKeyboardQueryAreTakenOutOfTheInput) {
  struct Answered {
    std::string input;
    std::optional<unsigned> flags;
    bool attributes;
  };
  const Answered cases[] = {
      {"\x1b[?0u\x1b[?62;22c", 0, true},    // speaks the protocol, no flags in force
      {"\x1b[?25u\x1b[?1;2c", 25, true},
      {"\x1b[?1;2c", std::nullopt, true},   // knows only the device attributes
      {"\x1b[?1;2c\x1b[?0u", std::nullopt, true},  // too late: no answer to our query
      {"", std::nullopt, false},
  };
  for (const Answered& c : cases) {
    KeyDecoder decoder;
    decoder.feed(bytesOf("x" + c.input + "y"), Time{0});
    EXPECT_EQ(drain(decoder), (std::vector<Key>{Key{'x', 0x2D}, Key{'y', 0x15}}))
        << testing::PrintToString(c.input);
    EXPECT_EQ(decoder.answers().keyboardFlags, c.flags) << testing::PrintToString(c.input);
    EXPECT_EQ(decoder.answers().deviceAttributes, c.attributes) << testing::PrintToString(c.input);
  }
}

// Codes that a terminal's description names, where the fixed table has
// another key or none: st without its keypad transmitting sends CSI P for
// Delete (F1 in the table) and CSI 4 h for Insert.
TEST(KeyDecoder, DescribedKeyCodesComeBeforeTheFixedTable) {
  const std::vector<KeyCode> st = {{"\x1b[P", DescribedKey::del},
                                   {"\x1b[4h", DescribedKey::insert},
                                   {"\x1b[4~", DescribedKey::end},
                                   {"\x1b[11;2~", DescribedKey::f10},
                                   // Not one whole sequence: left out, or it would cut others short.
                                   {"\x1b[1", DescribedKey::f5}};
  struct DescribedCase {
    std::string_view input;
    std::vector<Key> keys;
  };
  const DescribedCase cases[] = {
      {"\x1b[P", {{0x00, 0x53}}},
      {"\x1b[4h", {{0x00, 0x52}}},
      {"\x1b[4~", {{0x00, 0x4F}}},
      {"\x1b[11;2~", {{0x00, 0x44}}},                   // longer than the table's F1
      {"\x1b[11~\x1b[A", {{0x00, 0x3B}, {0x00, 0x48}}},  // the table for the rest
      {"\x1b[1;5P", {{0x00, 0x5E}}},                     // Ctrl+F1: not described, the table's
      {"\x1b[1;5A", {{0x00, 0x8D}}},                     // Ctrl+Up, whole
      {"\x1b\x1b[P", {{0x00, 0x68}}},                    // Alt before it: the table's Alt+F1
      {"\x1b[4", {}},                                     // cut off: dropped when settled
      {"a\x1b[Pb", {{'a', 0x1E}, {0x00, 0x53}, {'b', 0x30}}},
  };
  for (const DescribedCase& c : cases) {
    KeyDecoder decoder;
    decoder.describeKeys(st);
    decoder.feed(bytesOf(c.input), Time{0});
    decoder.elapse(Time{1000});
    const std::vector<Key> keys = drain(decoder);
    EXPECT_EQ(describe(keys), describe(c.keys)) << testing::PrintToString(std::string(c.input));
  }
  // A code split across reads waits for its end, as a table sequence does.
  KeyDecoder decoder;
  decoder.describeKeys(st);
  decoder.feed(bytesOf("\x1b[4"), Time{0});
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed(bytesOf("h"), Time{10});
  EXPECT_EQ(describe(drain(decoder)), "00/52 ");
  EXPECT_FALSE(decoder.deadline().has_value());
}

// The capability query's answer (DCS 1 + r NAME = VALUE ST, names and
// values in hexadecimal) is taken out of the input; only the colour count
// before the device attributes counts. ESC P as anything else is Alt+P.
TEST(KeyDecoder, TheColourCountAnswerIsTakenOutOfTheInput) {
  struct AnswerCase {
    std::string_view input;
    std::optional<unsigned> colours;
    std::string keys;
  };
  const std::string altP = describe(decodeAll("\x1bP"));
  const AnswerCase cases[] = {
      {"\x1bP1+r436f=323536\x1b\\", 256u, ""},
      {"\x1bP1+r436F=3136373737323136\x1b\\", 16777216u, ""},
      {"\x1bP1+r436f=38\x1b\\x", 8u, "78/2D "},
      {"\x1bP0+r436f\x1b\\", std::nullopt, ""},                       // not known to it
      {"\x1bP1+r636f6c6f7273=323536\x1b\\", std::nullopt, ""},          // another name
      {"\x1bP1+r436f=zz\x1b\\", std::nullopt, ""},                      // no number
      {"\x1b[?62;c\x1bP1+r436f=323536\x1b\\", std::nullopt, ""},        // after the fence
      {"\x1bPx", std::nullopt, altP + "78/2D "},                          // Alt+P, then x
      {"\x1bP1+r436f=3235", std::nullopt, ""},                           // cut off: dropped
  };
  for (const AnswerCase& c : cases) {
    KeyDecoder decoder;
    decoder.feed(bytesOf(c.input), Time{0});
    decoder.elapse(Time{1000});
    EXPECT_EQ(describe(drain(decoder)), c.keys) << testing::PrintToString(std::string(c.input));
    EXPECT_EQ(decoder.answers().colours, c.colours) << testing::PrintToString(std::string(c.input));
  }
  // Split across reads, it waits for its end.
  KeyDecoder decoder;
  decoder.feed(bytesOf("\x1bP1+"), Time{0});
  decoder.feed(bytesOf("r436f=323536\x1b"), Time{10});
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed(bytesOf("\\"), Time{20});
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.answers().colours, 256u);
}

// "RGB" and "Tc" answered as known (with a value or none) say the terminal
// takes direct colours; unknown, or after the fence, they do not.
TEST(KeyDecoder, TheDirectColourAnswerIsTakenOutOfTheInput) {
  const std::pair<std::string_view, bool> cases[] = {
      {"\x1bP1+r524742\x1b\\", true},
      {"\x1bP1+r524742=382f382f38\x1b\\", true},
      {"\x1bP1+r5463\x1b\\", true},
      {"\x1bP0+r524742\x1b\\\x1bP0+r5463\x1b\\", false},
      {"\x1b[?62;c\x1bP1+r5463\x1b\\", false},
  };
  for (const auto& [input, direct] : cases) {
    KeyDecoder decoder;
    decoder.feed(bytesOf(input), Time{0});
    decoder.elapse(Time{1000});
    EXPECT_EQ(describe(drain(decoder)), "") << testing::PrintToString(std::string(input));
    EXPECT_EQ(decoder.answers().directColour, direct) << testing::PrintToString(std::string(input));
  }
}

TEST(KeyDecoder, MalformedUtf8GivesNoKey) {
  // Overlong forms of Esc, CR and "A", a surrogate, a value past U+10FFFF.
  for (const std::string_view input :
       {"\xE0\x80\x9B", "\xF0\x80\x80\x8D", "\xE0\x81\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_EQ(describe(decodeAll(input)), "") << describe(decodeAll(input));
  }
  EXPECT_EQ(describe(decodeAll("\xC3\xA9")), "82/00 ");  // é is still a key
}

// A bracketed paste: the keys between its brackets are marked as pasted,
// the brackets themselves are no keys, and the keys after it are typed
// again, in whatever pieces the bytes come.
TEST(KeyDecoder, KeysOfABracketedPasteAreMarkedAsPasted) {
  const struct {
    const char* label;
    std::vector<std::string_view> pieces;  // read one after the other
    std::string marks;                     // one a key: p pasted, t typed
  } cases[] = {
      {"text and Enter", {"\x1b[200~tnotes.txt\r\x1b[201~"}, "ppppppppppp"},
      {"keys around it", {"a\x1b[200~b\x1b[201~c"}, "tpt"},
      {"cut anywhere", {"a\x1b[2", "00~b", "c\x1b[20", "1~", "d"}, "tppt"},
      {"a sequence inside", {"\x1b[200~\x1b[Ax\x1b[201~"}, "pp"},
      {"ending with Esc", {"\x1b[200~x\x1b\x1b[201~y"}, "ppt"},
      {"an empty one", {"\x1b[200~\x1b[201~q"}, "t"},
      {"a lone end", {"\x1b[201~q"}, "t"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    Time now{0};
    std::string marks;
    for (std::string_view piece : c.pieces) {
      decoder.feed(bytesOf(piece), now);
      now += Time{1};
    }
    decoder.elapse(now + Time{1000});
    while (decoder.hasKey()) {
      marks += decoder.nextKeyPasted() ? 'p' : 't';
      decoder.takeKey();
    }
    EXPECT_EQ(marks, c.marks) << c.label;
  }
  // A paste whose end never comes ends after a while without input: the
  // keys typed after it act.
  {
    KeyDecoder decoder;
    decoder.feed(bytesOf("\x1b[200~ab"), Time{0});
    EXPECT_EQ(decoder.deadline(), KeyDecoder::pasteTimeout);
    decoder.elapse(KeyDecoder::pasteTimeout - Time{1});
    decoder.feed(bytesOf("c"), KeyDecoder::pasteTimeout - Time{1});  // still the paste
    decoder.feed(bytesOf("d"), 2 * KeyDecoder::pasteTimeout);
    std::string marks;
    while (decoder.hasKey()) {
      marks += decoder.nextKeyPasted() ? 'p' : 't';
      decoder.takeKey();
    }
    EXPECT_EQ(marks, "pppt");
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
  // The pasted keys are the keys the same bytes give when typed.
  KeyDecoder decoder;
  decoder.feed(bytesOf("\x1b[200~tN\r\x1b[201~"), Time{0});
  EXPECT_EQ(drain(decoder), decodeAll("tN\r"));
}

}  // namespace
}  // namespace selfdoc
