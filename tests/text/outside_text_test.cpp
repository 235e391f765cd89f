// Quoting outside text for the terminal: what is escaped, and that a shell
// reads the quoted form back as the same bytes.
#include "text/outside_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace selfdoc {
namespace {

// Bytes as a test message shows them.
std::string visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

bool holdsControlByte(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  // C1 as UTF-8, or as a bare byte (no UTF-8 form begins with it).
  return text.find("\xC2\x9B") != std::string::npos || text.find("\xC2\x80") != std::string::npos;
}

TEST(OutsideText, ControlBytesAreEscapedAndPlainTextIsLeftAlone) {
  const struct {
    std::string text;
    std::string whenNeeded;
    std::string always;
  } cases[] = {
      {"notes.txt", "notes.txt", "'notes.txt'"},
      {"", "", "''"},
      {"caf\xC3\xA9 \xE2\x98\xBA", "caf\xC3\xA9 \xE2\x98\xBA", "'caf\xC3\xA9 \xE2\x98\xBA'"},  // UTF-8 stays
      {"it's", "it's", "$'it\\'s'"},
      {"a\\b", "a\\b", "'a\\b'"},
      {"nonexist\x1B]0;PWN\x07\x9B" "2J", "$'nonexist\\e]0;PWN\\a\\x9b2J'", "$'nonexist\\e]0;PWN\\a\\x9b2J'"},
      {"line\nnext\r", "$'line\\nnext\\r'", "$'line\\nnext\\r'"},
      {"\t\b\v\f", "$'\\t\\b\\v\\f'", "$'\\t\\b\\v\\f'"},
      {std::string("nul\0x", 5), "$'nul\\x00x'", "$'nul\\x00x'"},
      {"del\x7F", "$'del\\x7f'", "$'del\\x7f'"},
      {"csi\xC2\x9B" "2J", "$'csi\\xc2\\x9b2J'", "$'csi\\xc2\\x9b2J'"},  // C1 in its UTF-8 form
      {"latin1 caf\xE9", "$'latin1 caf\\xe9'", "$'latin1 caf\\xe9'"},     // no UTF-8
      {"cut \xE2\x98", "$'cut \\xe2\\x98'", "$'cut \\xe2\\x98'"},           // a form cut short
      {"overlong \xC0\xAF", "$'overlong \\xc0\\xaf'", "$'overlong \\xc0\\xaf'"},
      {"surrogate \xED\xA0\x80", "$'surrogate \\xed\\xa0\\x80'", "$'surrogate \\xed\\xa0\\x80'"},
      {"esc\x1B and it's a\\b", "$'esc\\e and it\\'s a\\\\b'", "$'esc\\e and it\\'s a\\\\b'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoteOutsideText(c.text), c.whenNeeded) << visible(c.text);
    EXPECT_EQ(quoteOutsideText(c.text, QuoteStyle::always), c.always) << visible(c.text);
    EXPECT_FALSE(holdsControlByte(quoteOutsideText(c.text))) << visible(c.text);
  }
}

// The shell reads the $'...' form back as the very bytes: a name quoted in
// a message can be typed again to reach the file.
TEST(OutsideText, TheShellReadsTheQuotedFormBackAsTheSameBytes) {
  if (std::system("command -v bash > /dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  const std::string texts[] = {
      "nonexist\x1B]0;PWN\x07\x9B" "2J", "line\nnext\r\t", "it's a\\b\x01", "latin1 caf\xE9\x7F", "csi\xC2\x9B",
      "plain 'quoted'\x1B",
  };
  for (const std::string& text : texts) {
    const std::string quoted = quoteOutsideText(text, QuoteStyle::always);
    // bash is handed "printf %s QUOTED" through /bin/sh, which may not know $'...'.
    std::string script = "printf %s " + quoted;
    std::string forSh = "'";
    for (char c : script) forSh += c == '\'' ? std::string("'\\''") : std::string(1, c);
    forSh += "'";
    FILE* shell = ::popen(("bash -c " + forSh).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) back.append(buffer, n);
    ::pclose(shell);
    EXPECT_EQ(visible(back), visible(text)) << quoted;
  }
}

}  // namespace
}  // namespace selfdoc
