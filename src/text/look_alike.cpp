// The look-alike tables: symbols, spaces and invisible characters, letters
// by their base letter, and letters composed with a combining mark.
#include "text/look_alike.hpp"

#include <array>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace selfdoc {

namespace {

struct LookAlike {
  char32_t character;
  std::string_view bytes;  // code page 437 bytes
};

// Symbols and punctuation, each with the bytes that look most like it on
// the PC screen. Code page bytes below 20h are the glyphs the viewer shows
// for them: 07h a bullet, 09h a small ring, 10h a right-pointing triangle,
// 11h a left-pointing one, 18h to 1Bh and 1Dh the arrows.
constexpr LookAlike symbols[] = {
    // Dashes and hyphens.
    {U'\u2010', "-"},     // hyphen
    {U'\u2011', "-"},     // non-breaking hyphen
    {U'\u2012', "-"},     // figure dash
    {U'\u2013', "-"},     // en dash
    {U'\u2014', "-"},     // em dash
    {U'\u2015', "-"},     // horizontal bar
    {U'\u2212', "-"},     // minus sign
    {U'\u2E3A', "-"},     // two-em dash
    {U'\u2E3B', "-"},     // three-em dash
    // Quotes, primes and accents written as quotes.
    {U'\u2018', "'"},     // left single quotation mark
    {U'\u2019', "'"},     // right single quotation mark
    {U'\u201A', "'"},     // single low-9 quotation mark
    {U'\u201B', "'"},     // single high-reversed-9 quotation mark
    {U'\u201C', "\""},    // left double quotation mark
    {U'\u201D', "\""},    // right double quotation mark
    {U'\u201E', "\""},    // double low-9 quotation mark
    {U'\u201F', "\""},    // double high-reversed-9 quotation mark
    {U'\u2032', "'"},     // prime
    {U'\u2033', "\""},    // double prime
    {U'\u2035', "'"},     // reversed prime
    {U'\u02B9', "'"},     // modifier letter prime
    {U'\u02BA', "\""},    // modifier letter double prime
    {U'\u02BB', "'"},     // modifier letter turned comma
    {U'\u02BC', "'"},     // modifier letter apostrophe
    {U'\u02C8', "'"},     // modifier letter vertical line
    {U'\u00B4', "'"},     // acute accent
    {U'\u00A8', "\""},    // diaeresis
    {U'\u2039', "<"},     // single left-pointing angle quotation mark
    {U'\u203A', ">"},     // single right-pointing angle quotation mark
    // Dots, bullets and marks of lists.
    {U'\u2026', "..."},   // horizontal ellipsis
    {U'\u2025', ".."},    // two dot leader
    {U'\u2024', "."},     // one dot leader
    {U'\u2027', "\xFA"},  // hyphenation point as the middle dot
    {U'\u22C5', "\xFA"},  // dot operator as the middle dot
    {U'\u2E31', "\xFA"},  // word separator middle dot
    {U'\u25CF', "\x07"},  // black circle as the bullet
    {U'\u2981', "\x07"},  // z notation spot as the bullet
    {U'\u25E6', "\x09"},  // white bullet as the small ring
    {U'\u2043', "-"},     // hyphen bullet
    {U'\u2023', "\x10"},  // triangular bullet as the right-pointing triangle
    {U'\u25B6', "\x10"},  // black right-pointing triangle
    {U'\u25B8', "\x10"},  // black right-pointing small triangle
    {U'\u27A2', "\x10"},  // three-d top-lighted rightwards arrowhead
    {U'\u27A4', "\x10"},  // black rightwards arrowhead
    {U'\u25C0', "\x11"},  // black left-pointing triangle
    {U'\u25C2', "\x11"},  // black left-pointing small triangle
    {U'\u25B4', "\x1E"},  // black up-pointing small triangle
    {U'\u25BE', "\x1F"},  // black down-pointing small triangle
    {U'\u25C6', "\x04"},  // black diamond as the diamond suit
    {U'\u2764', "\x03"},  // heavy black heart as the heart suit
    {U'\u25AA', "\xFE"},  // black small square
    {U'\u25FC', "\xFE"},  // black medium square
    {U'\u2713', "\xFB"},  // check mark as the square root sign
    {U'\u2714', "\xFB"},  // heavy check mark
    {U'\u2717', "x"},     // ballot x
    {U'\u2718', "x"},     // heavy ballot x
    {U'\u2605', "*"},     // black star
    {U'\u2606', "*"},     // white star
    {U'\u2020', "+"},     // dagger
    {U'\u2021', "+"},     // double dagger
    {U'\u2047', "??"},    // double question mark
    {U'\u2048', "?!"},    // question exclamation mark
    {U'\u2049', "!?"},    // exclamation question mark
    {U'\u00A6', "|"},     // broken bar
    // Arrows beyond the code page's four and its two double-headed ones.
    {U'\u27F5', "\x1B"},  // long leftwards arrow
    {U'\u27F6', "\x1A"},  // long rightwards arrow
    {U'\u27F7', "\x1D"},  // long left right arrow
    {U'\u2B05', "\x1B"},  // leftwards black arrow
    {U'\u2B06', "\x18"},  // upwards black arrow
    {U'\u2B07', "\x19"},  // downwards black arrow
    {U'\u27A1', "\x1A"},  // black rightwards arrow
    {U'\u2794', "\x1A"},  // heavy wide-headed rightwards arrow
    {U'\u279C', "\x1A"},  // heavy round-tipped rightwards arrow
    {U'\u21E6', "\x1B"},  // leftwards white arrow
    {U'\u21E7', "\x18"},  // upwards white arrow
    {U'\u21E8', "\x1A"},  // rightwards white arrow
    {U'\u21E9', "\x19"},  // downwards white arrow
    {U'\u21D0', "<="},    // leftwards double arrow
    {U'\u21D2', "=>"},    // rightwards double arrow
    {U'\u21D4', "<=>"},   // left right double arrow
    // Signs, letterlike symbols and currencies.
    {U'\u20AC', "EUR"},   // euro sign
    {U'\u20A4', "\x9C"},  // lira sign as the pound sign
    {U'\u2122', "TM"},    // trade mark sign
    {U'\u2120', "SM"},    // service mark
    {U'\u00A9', "(c)"},   // copyright sign
    {U'\u00AE', "(R)"},   // registered sign
    {U'\u2117', "(P)"},   // sound recording copyright
    {U'\u2116', "No"},    // numero sign
    {U'\u2103', "\xF8" "C"},  // degree Celsius
    {U'\u2109', "\xF8" "F"},  // degree Fahrenheit
    {U'\u212A', "K"},     // Kelvin sign
    {U'\u212B', "\x8F"},  // Angstrom sign as A with ring above
    {U'\u2113', "l"},     // script small l
    {U'\u00D7', "x"},     // multiplication sign
    {U'\u2260', "!="},    // not equal to
    {U'\u226A', "<<"},    // much less-than
    {U'\u226B', ">>"},    // much greater-than
    {U'\u2217', "*"},     // asterisk operator
    {U'\u2215', "/"},     // division slash
    {U'\u2044', "/"},     // fraction slash
    {U'\u2216', "\\"},    // set minus
    {U'\u2223', "|"},     // divides
    {U'\u2236', ":"},     // ratio
    // Fractions, superscripts and subscripts; 1/2 and 1/4, the superscript
    // two and n are the code page's own.
    {U'\u00BE', "3/4"},
    {U'\u2150', "1/7"},
    {U'\u2151', "1/9"},
    {U'\u2152', "1/10"},
    {U'\u2153', "1/3"},
    {U'\u2154', "2/3"},
    {U'\u2155', "1/5"},
    {U'\u2156', "2/5"},
    {U'\u2157', "3/5"},
    {U'\u2158', "4/5"},
    {U'\u2159', "1/6"},
    {U'\u215A', "5/6"},
    {U'\u215B', "1/8"},
    {U'\u215C', "3/8"},
    {U'\u215D', "5/8"},
    {U'\u215E', "7/8"},
    {U'\u00B9', "1"},
    {U'\u00B3', "3"},
    {U'\u2070', "0"},
    {U'\u2074', "4"},
    {U'\u2075', "5"},
    {U'\u2076', "6"},
    {U'\u2077', "7"},
    {U'\u2078', "8"},
    {U'\u2079', "9"},
    {U'\u2080', "0"},
    {U'\u2081', "1"},
    {U'\u2082', "2"},
    {U'\u2083', "3"},
    {U'\u2084', "4"},
    {U'\u2085', "5"},
    {U'\u2086', "6"},
    {U'\u2087', "7"},
    {U'\u2088', "8"},
    {U'\u2089', "9"},
    // Ligatures.
    {U'\uFB00', "ff"},
    {U'\uFB01', "fi"},
    {U'\uFB02', "fl"},
    {U'\uFB03', "ffi"},
    {U'\uFB04', "ffl"},
    {U'\uFB05', "st"},
    {U'\uFB06', "st"},
    // Box drawing the code page lacks, by its single-line forms.
    {U'\u256D', "\xDA"},  // rounded corners
    {U'\u256E', "\xBF"},
    {U'\u256F', "\xD9"},
    {U'\u2570', "\xC0"},
    {U'\u2501', "\xC4"},  // heavy lines
    {U'\u2503', "\xB3"},
    {U'\u250F', "\xDA"},
    {U'\u2513', "\xBF"},
    {U'\u2517', "\xC0"},
    {U'\u251B', "\xD9"},
    {U'\u2523', "\xC3"},
    {U'\u252B', "\xB4"},
    {U'\u2533', "\xC2"},
    {U'\u253B', "\xC1"},
    {U'\u254B', "\xC5"},
    {U'\u2504', "\xC4"},  // dashed lines
    {U'\u2505', "\xC4"},
    {U'\u2508', "\xC4"},
    {U'\u2509', "\xC4"},
    {U'\u254C', "\xC4"},
    {U'\u254D', "\xC4"},
    {U'\u2506', "\xB3"},
    {U'\u2507', "\xB3"},
    {U'\u250A', "\xB3"},
    {U'\u250B', "\xB3"},
    {U'\u254E', "\xB3"},
    {U'\u254F', "\xB3"},
    // Spaces of every width; the no-break space U+00A0 is the code page's FFh.
    {U'\u2000', " "},
    {U'\u2001', " "},
    {U'\u2002', " "},
    {U'\u2003', " "},
    {U'\u2004', " "},
    {U'\u2005', " "},
    {U'\u2006', " "},
    {U'\u2007', " "},
    {U'\u2008', " "},
    {U'\u2009', " "},
    {U'\u200A', " "},
    {U'\u202F', " "},     // narrow no-break space
    {U'\u205F', " "},     // medium mathematical space
    {U'\u3000', " "},     // ideographic space
    // Characters that show as nothing.
    {U'\u00AD', ""},      // soft hyphen
    {U'\u200B', ""},      // zero width space
    {U'\u200C', ""},      // zero width non-joiner
    {U'\u200D', ""},      // zero width joiner
    {U'\u200E', ""},      // left-to-right mark
    {U'\u200F', ""},      // right-to-left mark
    {U'\u2060', ""},      // word joiner
    {U'\u2061', ""},      // invisible function application
    {U'\u2062', ""},      // invisible times
    {U'\u2063', ""},      // invisible separator
    {U'\u2064', ""},      // invisible plus
    {U'\uFEFF', ""},      // zero width no-break space, a byte order mark inside the text
    // Letters with no decomposition into a base letter and marks.
    {U'\u00D0', "D"},     // eth
    {U'\u00F0', "d"},
    {U'\u00D8', "O"},     // o with stroke
    {U'\u00F8', "o"},
    {U'\u00DE', "Th"},    // thorn
    {U'\u00FE', "th"},
    {U'\u0110', "D"},     // d with stroke
    {U'\u0111', "d"},
    {U'\u0126', "H"},     // h with stroke
    {U'\u0127', "h"},
    {U'\u0131', "i"},     // dotless i
    {U'\u0132', "IJ"},
    {U'\u0133', "ij"},
    {U'\u0138', "k"},     // kra
    {U'\u013F', "L"},     // l with middle dot
    {U'\u0140', "l"},
    {U'\u0141', "L"},     // l with stroke
    {U'\u0142', "l"},
    {U'\u0149', "'n"},    // n preceded by apostrophe
    {U'\u014A', "N"},     // eng
    {U'\u014B', "n"},
    {U'\u0152', "OE"},
    {U'\u0153', "oe"},
    {U'\u0166', "T"},     // t with stroke
    {U'\u0167', "t"},
    {U'\u017F', "s"},     // long s
    {U'\u1E9E', "SS"},    // capital sharp s
};

// Letters with marks, by base letter: every letter of Latin-1 and the Latin
// extensions whose canonical decomposition is that letter and marks, less
// those the code page has (such as the e acute).
constexpr std::pair<char, std::u32string_view> lettersByBase[] = {
    {'A', U"ÀÁÂÃĀĂĄǍǞǠǺȀȂȦḀẠẢẤẦẨẪẬẮẰẲẴẶ"},
    {'a', U"ãāăąǎǟǡǻȁȃȧḁạảấầẩẫậắằẳẵặ"},
    {'B', U"ḂḄḆ"},
    {'b', U"ḃḅḇ"},
    {'C', U"ĆĈĊČḈ"},
    {'c', U"ćĉċčḉ"},
    {'D', U"ĎḊḌḎḐḒ"},
    {'d', U"ďḋḍḏḑḓ"},
    {'E', U"ÈÊËĒĔĖĘĚȄȆȨḔḖḘḚḜẸẺẼẾỀỂỄỆ"},
    {'e', U"ēĕėęěȅȇȩḕḗḙḛḝẹẻẽếềểễệ"},
    {'F', U"Ḟ"},
    {'f', U"ḟ"},
    {'G', U"ĜĞĠĢǦǴḠ"},
    {'g', U"ĝğġģǧǵḡ"},
    {'H', U"ĤȞḢḤḦḨḪ"},
    {'h', U"ĥȟḣḥḧḩḫẖ"},
    {'I', U"ÌÍÎÏĨĪĬĮİǏȈȊḬḮỈỊ"},
    {'i', U"ĩīĭįǐȉȋḭḯỉị"},
    {'J', U"Ĵ"},
    {'j', U"ĵǰ"},
    {'K', U"ĶǨḰḲḴ"},
    {'k', U"ķǩḱḳḵ"},
    {'L', U"ĹĻĽḶḸḺḼ"},
    {'l', U"ĺļľḷḹḻḽ"},
    {'M', U"ḾṀṂ"},
    {'m', U"ḿṁṃ"},
    {'N', U"ŃŅŇǸṄṆṈṊ"},
    {'n', U"ńņňǹṅṇṉṋ"},
    {'O', U"ÒÓÔÕŌŎŐƠǑǪǬȌȎȪȬȮȰṌṎṐṒỌỎỐỒỔỖỘỚỜỞỠỢ"},
    {'o', U"õōŏőơǒǫǭȍȏȫȭȯȱṍṏṑṓọỏốồổỗộớờởỡợ"},
    {'P', U"ṔṖ"},
    {'p', U"ṕṗ"},
    {'R', U"ŔŖŘȐȒṘṚṜṞ"},
    {'r', U"ŕŗřȑȓṙṛṝṟ"},
    {'S', U"ŚŜŞŠȘṠṢṤṦṨ"},
    {'s', U"śŝşšșṡṣṥṧṩ"},
    {'T', U"ŢŤȚṪṬṮṰ"},
    {'t', U"ţťțṫṭṯṱẗ"},
    {'U', U"ÙÚÛŨŪŬŮŰŲƯǓǕǗǙǛȔȖṲṴṶṸṺỤỦỨỪỬỮỰ"},
    {'u', U"ũūŭůűųưǔǖǘǚǜȕȗṳṵṷṹṻụủứừửữự"},
    {'V', U"ṼṾ"},
    {'v', U"ṽṿ"},
    {'W', U"ŴẀẂẄẆẈ"},
    {'w', U"ŵẁẃẅẇẉẘ"},
    {'X', U"ẊẌ"},
    {'x', U"ẋẍ"},
    {'Y', U"ÝŶŸȲẎỲỴỶỸ"},
    {'y', U"ýŷȳẏẙỳỵỷỹ"},
    {'Z', U"ŹŻŽẐẒẔ"},
    {'z', U"źżžẑẓẕ"},
};

// The code page's letters with marks, as a letter and one combining mark.
struct Composition {
  char32_t letter;
  char32_t mark;
  char32_t composed;
};

constexpr Composition compositions[] = {
    {U'A', U'\u0308', U'Ä'}, {U'A', U'\u030A', U'Å'}, {U'C', U'\u0327', U'Ç'}, {U'E', U'\u0301', U'É'},
    {U'N', U'\u0303', U'Ñ'}, {U'O', U'\u0308', U'Ö'}, {U'U', U'\u0308', U'Ü'}, {U'a', U'\u0300', U'à'},
    {U'a', U'\u0301', U'á'}, {U'a', U'\u0302', U'â'}, {U'a', U'\u0308', U'ä'}, {U'a', U'\u030A', U'å'},
    {U'c', U'\u0327', U'ç'}, {U'e', U'\u0300', U'è'}, {U'e', U'\u0301', U'é'}, {U'e', U'\u0302', U'ê'},
    {U'e', U'\u0308', U'ë'}, {U'i', U'\u0300', U'ì'}, {U'i', U'\u0301', U'í'}, {U'i', U'\u0302', U'î'},
    {U'i', U'\u0308', U'ï'}, {U'n', U'\u0303', U'ñ'}, {U'o', U'\u0300', U'ò'}, {U'o', U'\u0301', U'ó'},
    {U'o', U'\u0302', U'ô'}, {U'o', U'\u0308', U'ö'}, {U'u', U'\u0300', U'ù'}, {U'u', U'\u0301', U'ú'},
    {U'u', U'\u0302', U'û'}, {U'u', U'\u0308', U'ü'}, {U'y', U'\u0308', U'ÿ'},
};

// The combining marks, which show as nothing when they cannot be composed
// with the letter before them: that letter stands for the pair.
bool isCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Variation selectors ask for a presentation of the character before them.
bool isVariationSelector(char32_t c) { return c >= 0xFE00 && c <= 0xFE0F; }

// The letters of the full-width forms stand for their ASCII letters, but
// for the full-width tilde, which would begin an escape.
std::optional<std::string_view> fullWidthForm(char32_t c) {
  static constexpr std::string_view ascii =
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}";
  if (c < 0xFF01 || c >= 0xFF01 + ascii.size()) return std::nullopt;
  return ascii.substr(c - 0xFF01, 1);
}

const std::unordered_map<char32_t, std::string_view>& lookAlikeTable() {
  static const std::unordered_map<char32_t, std::string_view> table = [] {
    static constexpr std::string_view baseLetters = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpRrSsTtUuVvWwXxYyZz";
    std::unordered_map<char32_t, std::string_view> map;
    for (const LookAlike& entry : symbols) map.emplace(entry.character, entry.bytes);
    for (const auto& [base, letters] : lettersByBase) {
      const std::string_view bytes = baseLetters.substr(baseLetters.find(base), 1);
      for (char32_t letter : letters) map.emplace(letter, bytes);
    }
    return map;
  }();
  return table;
}

}  // namespace

std::optional<std::string_view> lookAlikeOf(char32_t c) {
  if (isCombiningMark(c) || isVariationSelector(c)) return std::string_view();
  if (const auto form = fullWidthForm(c)) return form;
  const auto& table = lookAlikeTable();
  const auto it = table.find(c);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<char32_t> composedWithMark(char32_t letter, char32_t mark) {
  if (mark < 0x0300 || mark > 0x036F) return std::nullopt;
  for (const Composition& entry : compositions) {
    if (entry.letter == letter && entry.mark == mark) return entry.composed;
  }
  return std::nullopt;
}

}  // namespace selfdoc
