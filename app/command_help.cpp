// The help texts of the sub-commands.
#include "app/command_help.hpp"

#include <array>
#include <string>

#include "app/commands.hpp"

namespace selfdoc {

namespace {

// Holds the help texts of the sub-commands and gives them out by command name. The texts are kept
// in pieces, and the topics table says for each command which pieces belong to it; commandHelp
// joins them on its first call and afterwards returns views of the joined strings. The list of
// names comes from the same table, so a new row appears in the lookup and in the list alike. The
// pieces carry their own blank lines and line ends, which the joining relies on.
constexpr std::string_view textOptionsHelp =
    "Options for a text file:\n"
    "  --markup             take its tildes as markup (shown as they are by default)\n"
    "  --plain              show its tildes as they are\n"
    "  --tabs N             tab stops every N columns (8; 0 keeps a TAB byte)\n"
    "  --cp437              take it as code page 437 even when it is UTF-8\n"
    "  --text               take any file as a text, also one that begins with MZ\n"
    "  --ansi               draw it as ANSI art (so without it: a .ans name, or a\n"
    "                       SAUCE record that says ANSi)\n"
    "  --raw                show escape bytes as glyphs: of ANSI art, and a text's\n"
    "                       colours and overstrike\n"
    "  --columns N          draw ANSI art N columns wide when its SAUCE record\n"
    "                       does not say (80)\n";

// Complete in itself: it lists its own text options, because tildes are markup by default here and
// the shared list says the opposite, and it ends with its own exit statuses. Its row in topics
// therefore adds nothing.
constexpr std::string_view packHelp =
    "Usage: selfdoc pack SOURCE -o OUT [--title T] [--attribute HH]\n"
    "                    [--notice TEXT] [--plain] [--tabs N] [--cp437]\n"
    "                    [--replace] [--native] [--web] [--windows] [--split]\n"
    "                    [--ansi] [--raw]\n"
    "\n"
    "Makes a document image OUT from the text SOURCE (\"-\": standard input).\n"
    "SOURCE is always taken as a text, whatever its first bytes. UTF-8 is\n"
    "converted to code page 437; a character the code page lacks is stored as\n"
    "\"?\" with a warning. The tildes of SOURCE are markup unless --plain is given.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT     the file to write (\"-\": standard output, never a terminal)\n"
    "  --title T            the title row (the source's name by default)\n"
    "  --attribute HH       the text colour as two hexadecimal digits (1F)\n"
    "  --notice TEXT        the notice's owner lines (up to five, one per line)\n"
    "  --plain              store tildes as they are instead of as markup\n"
    "  --markup             take them as markup (the default)\n"
    "  --tabs N             tab stops every N columns (8; 0 keeps a TAB byte)\n"
    "  --cp437              take SOURCE as code page 437 even when it is UTF-8\n"
    "  --ansi               draw SOURCE as ANSI art (a .ans name or a SAUCE record\n"
    "                       that says ANSi does so without it)\n"
    "  --raw                store the escape bytes of ANSI art as glyphs\n"
    "  --columns N          draw ANSI art N columns wide when its SAUCE record\n"
    "                       does not say (80)\n"
    "  --replace            only count the characters stored as \"?\"\n"
    "  --native             write a Linux program that shows the document\n"
    "  --web                write one web page (HTML) that shows the document\n"
    "  --windows            add the Windows viewer: OUT also shows the document on\n"
    "                       Windows (a console program), and still on DOS\n"
    "  --split              a text too large for one image becomes numbered\n"
    "                       images cut at line ends, the number before OUT's\n"
    "                       extension (big.exe: big1.exe...; big01.exe... from 10)\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Art wider than the screen: selfdoc's viewer shifts it sideways by cells; the\n"
    "image's own viewer on a PC shifts by bytes, as the PC's always did, so a\n"
    "shifted row there shows some of its colour codes as text.\n"
    "\n"
    "Exit status: 0 the image is written; 2 bad usage, an unreadable source, a\n"
    "text too large for one image, or an output that cannot be written.\n";

// Ends with the option list, as do the info, render and export texts, because commandHelp puts the
// shared text options and the exit statuses after it. Anything added at the end here would stand
// in the middle of the help as printed.
constexpr std::string_view unpackHelp =
    "Usage: selfdoc unpack [DOCUMENT] [-o TEXT] [--utf8]\n"
    "\n"
    "Writes the stored text of DOCUMENT byte for byte: code page 437, CR LF line\n"
    "ends, markup and all. Without DOCUMENT: the built-in guide, or a native\n"
    "document's own text.\n"
    "\n"
    "Options:\n"
    "  -o, --output TEXT    the file to write (standard output by default)\n"
    "  --utf8               UTF-8 with LF line ends (always so on a terminal)\n"
    "  -h, --help           show this help and exit\n";

// Has no exit statuses of its own; they come from documentStatus through the table.
constexpr std::string_view infoHelp =
    "Usage: selfdoc info [DOCUMENT]\n"
    "\n"
    "Describes DOCUMENT without showing it: its kind, title, colour, notice, size,\n"
    "lines and longest line, and its markup as the viewer would meet it: colour\n"
    "codes, labels, every presentation command with its line, those that act\n"
    "as the first page is painted, and the programs it runs in full. Without\n"
    "DOCUMENT: the built-in guide, or a native\n"
    "document's own. Read it before you show a document someone sent you.\n"
    "\n"
    "Options:\n"
    "  -h, --help           show this help and exit\n";

// Paired with renderStatus instead of documentStatus, since render can also end with 1 when the
// size asked for is too small for the viewer.
constexpr std::string_view renderHelp =
    "Usage: selfdoc render [DOCUMENT] [--keys KEYS] [--size WxH] [--mono]\n"
    "                      [--pc-keys] [--format text|ansi|ansi256|html|png]\n"
    "                      [--whole] [--vga] [--ice] [--font NAME]\n"
    "                      [--aspect square|legacy] [--scale N] [-o OUT]\n"
    "\n"
    "Runs the viewer without a terminal through a key script and prints its last\n"
    "screen. A document's commands never run, and no file is written.\n"
    "Without DOCUMENT: the built-in guide, or a native document's own.\n"
    "\n"
    "Options:\n"
    "  --keys KEYS          such as 'PgDn,F1,\"abc\",Enter,wait:18' (18 timer ticks,\n"
    "                       about a second; keys after a wait answer a pause)\n"
    "  --size WxH           the terminal to emulate (80x25); smaller than 80x24\n"
    "                       gives the viewer's refusal\n"
    "  --mono               the monochrome (mode 7) screen\n"
    "  --pc-keys            the PC's keys alone: no q Q, Space, b, j, k, g <, G >,\n"
    "                       /, ? h, w W\n"
    "  --format F           text (the default), ansi (24-bit colour codes),\n"
    "                       ansi256, html, or png (a picture in the PC's 8x16\n"
    "                       font; never to a terminal)\n"
    "  --whole              the whole document from its top, every line painted as\n"
    "                       the viewer paints it, instead of the last screen\n"
    "  --vga                png: the VGA's 9-pixel character columns\n"
    "  --ice                attribute bit 7 as a bright background, not blinking\n"
    "                       (so also when a SAUCE record asks)\n"
    "  --font NAME          png: art in this font, not the one it carries or names:\n"
    "                       80x25, 80x50, topaz, topaz+, topaz500, topaz500+,\n"
    "                       microknight, microknight+, mosoul, pot-noodle,\n"
    "                       terminus, a code page (850, 866...) or a SAUCE name\n"
    "  --aspect A           png: square pixels, or legacy (1.35 times as tall, as\n"
    "                       the art's screen showed it); as its SAUCE record says\n"
    "  --scale N            png: N device pixels a pixel, across and down (1 to 8)\n"
    "  -o, --output OUT     the file to write (standard output by default)\n"
    "  -h, --help           show this help and exit\n";

// The --font line refers to render's help for the names it takes, so the list of fonts is kept in
// renderHelp alone.
constexpr std::string_view exportHelp =
    "Usage: selfdoc export [DOCUMENT] -o OUT.html [--vga] [--ice] [--font NAME]\n"
    "                      [--aspect square|legacy]\n"
    "\n"
    "Writes one web page that shows DOCUMENT as selfdoc does: the viewer (in\n"
    "WebAssembly), the document and the PC's glyphs in one HTML file that needs\n"
    "nothing else; it opens from a file, a mail or any web server. In the page\n"
    "a document's commands never run, a write-out (T) is offered as a download\n"
    "and printing is refused. Its address keeps the reader's place: a link to\n"
    "OUT.html#row=70 opens at row 70, OUT.html#label=3 at label 3. Without\n"
    "DOCUMENT: the built-in guide.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT     the page to write (\"-\": standard output, never a terminal)\n"
    "  --vga                the VGA's 9-pixel character columns (720x400)\n"
    "  --ice                attribute bit 7 as a bright background, not blinking\n"
    "                       (so also when a SAUCE record asks)\n"
    "  --font NAME          art in this font, not the one it carries or names (as\n"
    "                       render --font takes it)\n"
    "  --aspect A           square pixels, or legacy (shown 1.35 times as tall, as\n"
    "                       the art's screen showed it); as its SAUCE record says\n"
    "  -h, --help           show this help and exit\n";

// Begins with an empty line to set it off from whatever comes before, so commandHelp can append it
// without a separator.
constexpr std::string_view documentStatus =
    "\n"
    "Exit status: 0 success; 2 bad usage, an unreadable or damaged document, or\n"
    "an output that cannot be written.\n";
// Begins with an empty line for the same reason as documentStatus.
constexpr std::string_view renderStatus =
    "\n"
    "Exit status: 0 success; 1 the emulated terminal is too small; 2 bad usage,\n"
    "an unreadable or damaged document, or an output that cannot be written.\n";

// One row for a command. The views point at string literals, which last as long as the program, so
// rows can be copied freely.
struct HelpTopic {
  // Compared exactly with what the user typed, capitals included.
  std::string_view name;
  // The first piece of the help, ending in a line end so that the next piece starts on a new line.
  std::string_view text;
  bool textOptions;  // the command reads text files: their options follow
  // The last piece, or empty when the text already ends with its statuses, as with pack.
  std::string_view status;
};

// The order of the rows is the order in which the names are listed to the user. The count is part
// of the type: one row too many does not compile, but one too few leaves an empty row behind, so
// the 5 has to change together with the rows.
constexpr std::array<HelpTopic, 5> topics = {{
    {"pack", packHelp, false, {}},
    {"unpack", unpackHelp, true, documentStatus},
    {"info", infoHelp, true, documentStatus},
    {"render", renderHelp, true, renderStatus},
    {"export", exportHelp, true, documentStatus},
}};

// Worked out at compile time from topics, so the names cannot drift from the table. It is an array
// of its own because helpTopics returns a span of names, and a span needs them side by side, not
// spread over the rows.
constexpr auto topicNames = [] {
  std::array<std::string_view, topics.size()> names{};
  for (std::size_t i = 0; i < topics.size(); ++i) names[i] = topics[i].name;
  return names;
}();

// The one option row for help, kept as an array so that it can be passed around as a table like
// the others.
constexpr OptionRow helpOptionTable[] = {
    {.name = "--help", .shortName = "-h", .endsCommandLine = true},
};

}  // namespace

// A view of the table above, which has static storage, so the span stays valid throughout the
// program.
const std::span<const OptionRow> helpOptions = helpOptionTable;

// The span refers to a constant array, so callers may keep it. runHelp uses it to name the
// commands when it is asked for an unknown one.
std::span<const std::string_view> helpTopics() { return topicNames; }

// Gives the whole help of a command, or no value for an unknown name, which runHelp turns into a
// usage error. The returned view points into the static strings below and stays valid after the
// call. Being a function-local static, the array is built at the first call, and the language
// ensures that this happens once even with several threads.
std::optional<std::string_view> commandHelp(std::string_view command) {
  // The texts are put together once, in the table's order.
  static const std::array<std::string, topics.size()> texts = [] {
    // Filled by the same index as topics, which the lookup at the end depends on.
    std::array<std::string, topics.size()> all;
    for (std::size_t i = 0; i < topics.size(); ++i) {
      all[i] = std::string(topics[i].text);
      // The added line end makes a blank line before the options' heading, since the text before
      // it already ends its last line. For render the result is renderHelp, a blank line,
      // textOptionsHelp and renderStatus; for pack it is packHelp alone.
      if (topics[i].textOptions) all[i] += "\n" + std::string(textOptionsHelp);
      // Adds nothing when the status is empty, so no test is needed.
      all[i] += topics[i].status;
    }
    return all;
  }();
  // A plain search is enough for a table this small; the position found in topics picks the joined
  // text of the same row.
  for (std::size_t i = 0; i < topics.size(); ++i) {
    if (topics[i].name == command) return texts[i];
  }
  // "help" ends up here too, as it has no row; runHelp deals with that word before it asks.
  return std::nullopt;
}

// The result of the write is the exit status, so help that cannot be written is not reported as a
// success by the caller.
int printHelp(std::string_view text) { return writeStandardOutput(text); }

}  // namespace selfdoc
