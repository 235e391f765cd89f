// Parsing the command line and running the sub-commands.
#include "app/cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_help.hpp"
#include "app/commands.hpp"
#include "document/file_io.hpp"
#include "document/native_image.hpp"
#include "document/open_document.hpp"
#include "app/output_options.hpp"
#include "app/pager_environment.hpp"
#include "app/pager_options.hpp"
#include "document/text_sources.hpp"
#include "app/view.hpp"
#include "console/terminal/terminal_console.hpp"
#include "console/terminal/terminal_description.hpp"
#include "document/one_screen.hpp"
#include "image/document_image.hpp"
#include "image/format.hpp"
#include "text/outside_text.hpp"

namespace selfdoc {

namespace {

// Turns the command line into either a sub-command call or a request to show one document, and
// carries that request through to the viewer. runCommandLine hands a recognised first word to its
// sub-command; otherwise parseShowArguments gathers the arguments into a ShowRequest, which
// showDocument reads without changing it. showDocument settles the input first (named file,
// standard input or default document), then the output: UTF-8 text when standard output is no
// terminal, the text itself when -F fits it on one screen, otherwise the full-screen viewer.
// Standard input is switched to the terminal only after the document is opened.
constexpr std::string_view usageText =
    "Usage: selfdoc [OPTIONS] [+G|+NUMBER|+/TEXT] [FILE]\n"
    "       selfdoc pack SOURCE -o OUT [--title T] [--attribute HH] [--notice TEXT]\n"
    "                   [--plain] [--tabs N] [--cp437] [--replace] [--native] [--web]\n"
    "                   [--windows] [--split] [--ansi] [--raw]\n"
    "       selfdoc unpack [DOCUMENT] [-o TEXT] [--utf8]\n"
    "       selfdoc info [DOCUMENT]\n"
    "       selfdoc render [DOCUMENT] [--keys KEYS] [--size WxH] [--mono] [-o OUT]\n"
    "                   [--format text|ansi|ansi256|html|png] [--pc-keys]\n"
    "                   [--whole] [--vga] [--ice]\n"
    "       selfdoc export [DOCUMENT] -o OUT.html [--vga] [--ice]\n"
    "       selfdoc help [COMMAND]     (the same as selfdoc COMMAND --help)\n"
    "\n"
    "Shows a self-displaying document on the terminal: an 80x25 PC text screen\n"
    "with a title row, 23 rows of text and a status row. FILE is a document\n"
    "image, a native document made with 'pack --native', or a text file, which\n"
    "is shown as plain text with its name as the title. With no FILE, shows the\n"
    "built-in guide. When standard output is not a terminal, the document's\n"
    "text is written to it as UTF-8 instead.\n"
    "\n"
    "A text written for a terminal (git log --color, grep --color, man's\n"
    "overstrike) shows its colours: the 16 as the PC's, 256 and direct colours\n"
    "as the nearest of them, bold and underline as bright, reverse swapped,\n"
    "blink as the PC's blink, hidden text in its background's colour; dim,\n"
    "italic and crossed-out text show plain, other escape sequences are\n"
    "dropped. +G starts on the last page, +NUMBER at that line, +/TEXT at the\n"
    "first line that holds TEXT, +F following the end. One file at a time.\n"
    "\n"
    "Sub-commands:\n"
    "  pack SOURCE -o OUT   make a document image from a text (UTF-8 or code page\n"
    "                       437; its tildes are markup unless --plain is given)\n"
    "  unpack DOCUMENT      write the document's stored text (code page 437, CR LF)\n"
    "  info DOCUMENT        describe a document: title, colours, size, lines and\n"
    "                       every markup command, the programs it runs in full\n"
    "  render DOCUMENT      run the viewer without a terminal through a key script\n"
    "                       and print the final screen\n"
    "  export DOCUMENT      write one web page that shows the document\n"
    "\n"
    "Options for showing a document:\n"
    "  --markup             interpret the tildes of a text file as markup\n"
    "  --plain              show them as they are (the default)\n"
    "  --tabs N             tab stops of a text file every N columns (8; 0 keeps\n"
    "                       a TAB as one cell showing its glyph)\n"
    "  --cp437              take a text file as code page 437 even when it is UTF-8\n"
    "  --text               show any file as a text, also one that begins with MZ\n"
    "  --pc-keys            the PC's keys alone: q Q, Space, b, j, k, g <, G >, /,\n"
    "                       ? h, w W off; a text, too, has the PC's keys then\n"
    "  --pager-keys         a document, too, is read with a text's keys (n N ? d u,\n"
    "                       counts, marks, Esc-u, :q ZZ; L goes to a line number)\n"
    "  -e, --quit-at-eof    leave a text when a forward key is pressed at its end\n"
    "  -E, --quit-at-first-eof\n"
    "                       leave a text when a forward key reaches its end\n"
    "  --ansi               draw a text file as ANSI art (so without it: a .ans\n"
    "                       name, or a SAUCE record that says ANSi)\n"
    "  --raw                show escape bytes as glyphs: of ANSI art, and a text's\n"
    "                       colours and overstrike\n"
    "  --columns N          draw ANSI art N columns wide when its SAUCE record\n"
    "                       does not say (80)\n"
    "  --follow             follow the end of the text as it grows, from a pipe or\n"
    "                       a file, until a key is pressed (as w does)\n"
    "  --max-input SIZE     keep at most SIZE of a stream (500M, 2G; 1G without\n"
    "                       it); the reading also stops before the temporary\n"
    "                       folder's file system is nearly full; both are said on\n"
    "                       the status row\n"
    "  -F, --quit-if-one-screen\n"
    "                       a text that fits one screen is written to the terminal\n"
    "                       in its colours, and selfdoc ends\n"
    "  --mono               show the monochrome (mode 7) screen\n"
    "  --ice                attribute bit 7 gives a bright background, not blinking\n"
    "  -X, --keep-screen    leave the last screen on the terminal at exit\n"
    "  -N, --line-numbers   number the lines of a text in the columns before it\n"
    "  --attribute HH       the colour of a text, two hexadecimal digits (a text\n"
    "                       from a pipe, or with colours: 07; a file: 1F)\n"
    "  --mouse              the mouse wheel scrolls three lines a notch (the\n"
    "                       terminal's own text selection then needs Shift)\n"
    "  --lpt1 CMD           print command for LPT1 (default: $SELFDOC_LPT1, or lp)\n"
    "  --lpt2 CMD           the same for LPT2; split on spaces, run without a shell\n"
    "  --allow-commands     run a document's commands without asking\n"
    "  --no-commands        never run a document's commands, also when\n"
    "                       SELFDOC_NO_COMMANDS is set to anything but 0 (empty\n"
    "                       included); wins over --allow-commands\n"
    "  -h, --help           show this help and exit (a command's own: COMMAND -h)\n"
    "  --version            show the version and exit\n"
    "\n"
    "Options of pack:\n"
    "  --title T            the title row (the source's name by default)\n"
    "  --attribute HH       the text colour as two hexadecimal digits (1F)\n"
    "  --notice TEXT        the notice's owner lines (up to five, one per line)\n"
    "  --plain              show tildes as they are instead of as markup\n"
    "  --replace            only count the characters that became \"?\"\n"
    "  --native             write a Linux program that shows the document\n"
    "  --windows            add the Windows viewer: also shows itself on Windows\n"
    "  --split              a text too large for one image becomes numbered\n"
    "                       images cut at line ends, the number before OUT's\n"
    "                       extension (big.exe: big1.exe...; big01.exe... from 10)\n"
    "\n"
    "Options of unpack: -o TEXT (standard output by default), --utf8 (UTF-8\n"
    "with LF line ends; always so on a terminal).\n"
    "Options of render: --keys such as 'PgDn,F1,\"abc\",Enter,wait:18' (18 timer\n"
    "ticks, about a second; keys after a wait answer a document's pause),\n"
    "--format (text; png draws the PC's font), --size (80x25), --mono, --whole\n"
    "(every line from the top), --vga (9-pixel columns), --ice, -o OUT.\n"
    "Without DOCUMENT, unpack, info and render take the built-in guide (or a\n"
    "native file's own document).\n"
    "\n"
    "Keys: arrows, PgUp, PgDn, Home and End move; F finds, C continues, N goes\n"
    "to a line, T writes the text out; Ctrl+Z suspends (fg resumes); Esc quits.\n"
    "As in a pager: q or Q quits, Space and b page, j and k move a line, g or <\n"
    "and G or > go to the top and the end, / finds, ? or h shows every key (not\n"
    "with --pc-keys).\n"
    "w follows the end as the text grows, as tail -f does; the next key stops it.\n"
    "\n"
    "Input that is still arriving (a pipe) is shown at once and read on while it\n"
    "is shown; the status row says so, End goes to the end so far, and a view at\n"
    "the end moves on as lines come. Esc stops the reading where it is (the view\n"
    "stays) and Esc again quits; q quits at once. In a text read with a pager's\n"
    "keys Esc begins an Esc-command instead, and stops the reading only while the\n"
    "end is followed (F, w).\n"
    "\n"
    "As less takes them: -R, -r, -S, -c, -i and -I are what selfdoc does already;\n"
    "other single letters (-j4, -y) are let through, said once on the status row.\n"
    "A line that goes on past the right edge ends in a reversed > (not with\n"
    "--pc-keys).\n"
    "The SELFDOC variable holds default options, read before the command line's\n"
    "(SELFDOC='-X -N', or FRX as LESS is written).\n"
    "\n"
    "Exit status: 0 success; 1 the terminal cannot show the document (too small,\n"
    "or no terminal); 2 bad usage, an unreadable or damaged file, or an output\n"
    "that cannot be written; 128+N signal N ended selfdoc (after giving the\n"
    "terminal back).\n";

// The two rows with valueNeeds are handled in parseShowArguments, because a bad value has to end
// in a message; the others go to applyShowOption, which returns nothing and so cannot refuse. A
// new row needs a branch in one of the two: applyShowOption passes over a name it does not know,
// and the option would then be accepted without effect.
constexpr OptionRow mainOptions[] = {
    {.name = "--help", .shortName = "-h", .endsCommandLine = true},
    {.name = "--version", .endsCommandLine = true},
    {.name = "--mono"},
    {.name = "--ice"},
    {.name = "--keep-screen", .shortName = "-X"},
    {.name = "--mouse"},
    {.name = "--pc-keys"},
    {.name = "--pager-keys"},
    {.name = "--quit-at-eof", .shortName = "-e"},
    {.name = "--quit-at-first-eof", .shortName = "-E"},
    {.name = "--follow"},
    {.name = "--max-input", .valueNeeds = "a size such as 500M or 2G"},
    {.name = "--quit-if-one-screen", .shortName = "-F"},
    {.name = "--line-numbers", .shortName = "-N"},
    {.name = "--attribute", .valueNeeds = "two hexadecimal digits, such as 07"},
};

// What the main command line asks for.
struct ShowRequest {
  // Stays at show unless --help or --version is met. runCommandLine looks at it only after parsing
  // has succeeded, so a usage error is reported in place of the help.
  enum class Action { show, help, version } action = Action::show;
  // Settings for the viewer. showDocument copies them and completes the copy with what the opened
  // document tells it.
  ViewOptions options;
  // Settings for reading the input, handed to openDocument or filterStandardInput after
  // showDocument has filled in the title, the live state and the terminal colours.
  TextSettings text;
  // Empty when no file was named, which showDocument resolves to standard input or the default
  // document; "-" asks for standard input outright.
  std::optional<std::string> file;
  bool quitIfOneScreen = false;  // -F: a text that fits one screen is written out, not viewed
  std::string optionsNote;  // the less options let through, said on the status row at start
  bool pagerKeysEverywhere = false;  // --pager-keys: documents too are read with a text's keys
};

// Sets the fields for options that take no value. --ice goes to both the viewer and the text
// settings, since the input is read with one and the screen drawn with the other. -e and -E write
// the same field, so the later one wins. --pc-keys clears pagerKeys, and showDocument requires
// that flag for textKeys, so --pc-keys beats --pager-keys in whichever order they come.
void applyShowOption(const Argument& a, ShowRequest& request) {
  if (a.is("--help")) request.action = ShowRequest::Action::help;
  else if (a.is("--version")) request.action = ShowRequest::Action::version;
  else if (a.is("--mono")) request.options.mono = true;
  else if (a.is("--ice")) request.options.iceColours = request.text.iceColours = true;
  else if (a.is("--keep-screen")) request.options.keepScreen = true;
  else if (a.is("--mouse")) request.options.mouseWheel = true;
  else if (a.is("--pc-keys")) request.options.viewer.pagerKeys = false;
  else if (a.is("--pager-keys")) request.pagerKeysEverywhere = true;
  else if (a.is("--quit-at-eof")) request.options.viewer.quitAtEnd = ViewerOptions::QuitAtEnd::second;
  else if (a.is("--quit-at-first-eof")) request.options.viewer.quitAtEnd = ViewerOptions::QuitAtEnd::first;
  else if (a.is("--follow")) request.options.follow = true;
  else if (a.is("--quit-if-one-screen")) request.quitIfOneScreen = true;
  else if (a.is("--line-numbers")) request.options.viewer.lineNumbers = true;
}

// A size as --max-input takes it: a number of bytes, or with K, M, G or T
// (powers of 1024).
std::optional<std::uint64_t> parseSize(const std::string& text) {
  // from_chars takes plain decimal digits for an unsigned type, with no sign and no leading blank,
  // so "-5" and " 5" are refused, as is a number that does not fit 64 bits.
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  // What follows the digits: "500M" leaves "M", "2GiB" leaves "GiB", and a bare number leaves an
  // empty unit.
  std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  // Both long spellings are cut to their first letter, so 1M, 1MB and 1MiB all mean 1048576 bytes.
  // A lone "B" has one character, is not cut, and is refused below as an unknown unit.
  if (unit.size() == 3 && (unit.substr(1) == "iB" || unit.substr(1) == "ib")) unit = unit.substr(0, 1);
  if (unit.size() == 2 && (unit[1] == 'B' || unit[1] == 'b')) unit = unit.substr(0, 1);
  // The shift is the power of two of the unit: K is 2^10, and each further letter adds 10.
  int shift = 0;
  if (unit.empty()) shift = 0;
  else if (unit == "K" || unit == "k") shift = 10;
  else if (unit == "M" || unit == "m") shift = 20;
  else if (unit == "G" || unit == "g") shift = 30;
  else if (unit == "T" || unit == "t") shift = 40;
  else return std::nullopt;
  // The limit is shifted down rather than the value up, so the test itself cannot overflow. With
  // T, UINT64_MAX >> 40 is 16777215: 16777215T passes and 16777216T is refused. Zero is refused as
  // well.
  if (value == 0 || value > (UINT64_MAX >> shift)) return std::nullopt;
  // For "2G" this is 2 << 30, or 2147483648 bytes.
  return value << shift;
}

// A pager's start command: "+G" the last page, "+NUMBER" that line, "+/TEXT"
// the first line that holds TEXT ("+g" and "+" the top).
std::optional<std::string> applyStartCommand(const std::string& spelling, StartView& start) {
  // The spelling must begin with +, which parseShowArguments has checked. Each branch that
  // succeeds assigns a whole StartView, so the last start command given replaces an earlier one
  // completely; a returned string is an error message and leaves start as it was.
  const std::string command = spelling.substr(1);
  if (command.empty() || command == "g") {
    start = StartView{};
  } else if (command == "G") {
    start = StartView{.at = StartView::At::end, .line = 0, .string = {}};
  } else if (command[0] == '/') {
    // A bare "+/" would be a search for nothing, so it is refused.
    if (command.size() == 1) return quoteOutsideText(spelling, QuoteStyle::always) + " needs a text to find after the /";
    // The search text is converted to code page 437, the encoding the document's text is stored
    // in, so that the two can be compared byte for byte.
    const std::string cp437 = utf8ToCp437(command.substr(1));
    start = StartView{.at = StartView::At::match, .line = 0, .string = {cp437.begin(), cp437.end()}};
  } else {
    std::uint64_t line = 0;
    const auto [end, ec] = std::from_chars(command.data(), command.data() + command.size(), line);
    if (ec != std::errc{} || end != command.data() + command.size() || line == 0) {
      // The message also shows the way out for a file whose name starts with +: written as ./+name
      // it no longer begins with + and is taken as a file.
      return "unknown start command " + quoteOutsideText(spelling, QuoteStyle::always) +
             " (+G, +NUMBER or +/TEXT; a file whose name begins with + is " + quoteOutsideText("./" + spelling) + ")";
    }
    start = StartView{.at = StartView::At::line, .line = line, .string = {}};
  }
  return std::nullopt;
}

// The request the arguments make, or the message that says why they make none.
Result<ShowRequest> parseShowArguments(const std::vector<std::string>& args) {
  // Settings are laid down from the weakest to the strongest: host defaults, then the output
  // environment, then the options, which are applied last and write over what is there.
  ShowRequest request;
  request.options.viewer = hostViewerOptions();
  applyOutputEnvironment(request.options);
  // getenv returns null for an unset variable, which is passed on as an empty string and so adds
  // no words.
  const char* defaults = std::getenv("SELFDOC");
  // The words of SELFDOC and the real arguments are expanded together into one list. The lookup
  // covers the same three tables that parseArguments is given below, so both steps agree on which
  // spellings are options; a table added to one has to be added to the other.
  const PagerArguments expanded = expandPagerOptions(
      defaultOptionWords(defaults != nullptr ? defaults : ""), args,
      [](std::string_view spelling) { return findOption(spelling, {mainOptions, outputOptions, textOptions}); });
  request.optionsNote = ignoredOptionsNote(expanded.ignored);
  // Called for the arguments one at a time; a returned string is the error message, and an empty
  // optional means the argument was taken. The order of the tests matters: options of the shared
  // tables come first, those with values before the general a.option branch, and what is left is a
  // start command or a file name.
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    if (a.in(textOptions)) return applyTextOption(a, request.text);
    if (a.in(outputOptions)) {
      applyOutputOption(a, request.options);
    } else if (a.is("--attribute")) {
      // The value is parsed before anything is stored, so a bad one leaves the request untouched
      // and yields the option's own message about what it needs.
      const auto attribute = parseAttribute(a.value);
      if (!attribute) return a.needsValue();
      request.text.attribute = *attribute;
      // Kept apart from the value, so that a colour the user chose can be told from a default that
      // happens to be the same.
      request.text.attributeChosen = true;
    } else if (a.is("--max-input")) {
      const auto size = parseSize(a.value);
      if (!size) return a.needsValue();
      request.text.spool.maxBytes = *size;
      // Marks the limit as the user's, since the number alone would not show that.
      request.text.spool.maxChosen = true;
    } else if (a.option) {
      applyShowOption(a, request);
    } else if (a.spelling == "+F") {
      // As the follow key from the start: the end, followed as it grows.
      request.options.follow = true;
    } else if (a.spelling.size() > 0 && a.spelling[0] == '+') {
      // +F has to be caught before this point: applyStartCommand would try to read the F as a line
      // number and refuse it.
      return applyStartCommand(a.spelling, request.options.viewer.start);
    } else if (request.file) {
      // Each file is a document of its own (its title, prompts, searches and
      // commands); texts to read one after another can be joined first.
      return "shows one file at a time (each is a document of its own); to read texts one after another, "
             "join them: cat FILE1 FILE2 | selfdoc";
    } else {
      // The first plain argument is the file, and a second one ends in the message above. "-" is
      // kept as it stands and compared for later.
      request.file = a.spelling;
    }
    return std::nullopt;
  };
  // take fills request through its reference capture, so nothing is left to collect here; the
  // return value only says whether an argument was refused.
  if (const auto error = parseArguments(expanded.args, {mainOptions, outputOptions, textOptions}, "", take)) {
    return Error{*error};
  }
  return request;
}

// Like a pager writing to a pipe: the text itself, nothing to view.
int writeTextToPipe(const OpenedDocument& document) {
  // A windowed text is streamed from its source without first being built as one string. ANSI art
  // is left out of this, windowed or not, and goes through documentTextUtf8 with the other
  // documents.
  if (document.windowed && !document.ansiArt) {
    if (const auto failure = streamTextAsUtf8(*document.windowed->source, STDOUT_FILENO)) {
      return fileError("standard output", *failure);
    }
    return 0;
  }
  return writeStandardOutput(documentTextUtf8(document));
}

// Left on the terminal's own screen, to be read after the viewer ends.
void warnAboutUnmapped(const OpenedDocument& document, const std::string& file) {
  // Only a text is converted on opening, so a finished document image gives no warning here.
  if (document.origin != DocumentOrigin::text || document.encoded.unmapped.empty()) return;
  const std::size_t n = document.encoded.unmapped.size();
  fileWarning(file, std::to_string(n) + (n == 1 ? " character" : " characters") +
                        " with no code page 437 form shown as \"?\"");
}

// Standard input is no terminal (the document, or anything else, comes down
// a pipe): keys come from the terminal, as a pager takes them.
void takeKeysFromTerminal() {
  // dup2 puts the terminal in place of descriptor 0, which drops the pipe from it. Whoever still
  // reads the pipe must hold a descriptor of their own by then, so this runs after the document is
  // opened. The copy made by dup2 does not carry close-on-exec, so child programs inherit the
  // terminal as their standard input. When there is no controlling terminal the open fails and
  // standard input stays as it was.
  const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal >= 0) {
    ::dup2(terminal, STDIN_FILENO);
    ::close(terminal);
  }
}

// Both ends pipes: a filter, the text streamed through as UTF-8.
int filterStandardInput(const TextSettings& settings) {
  // Looks at no more than the first block to choose between the two ways below. The bytes are gone
  // from the pipe once read, so both ways are handed the head and must write or use it first.
  auto head = readHead(STDIN_FILENO, TextLines::blockSize);
  if (!head) return fileError("standard input", head.error());
  // Tested before the head is moved away in either branch.
  const bool image = format::mz::hasSignature(*head);
  // A document image has to be opened as one to find its text, and a short input is cheap to open.
  // A longer text is copied through from the head onwards, without being opened as a document.
  if (image || head->size() < TextLines::blockSize) {
    // openStream gets a duplicate, so descriptor 0 itself stays open here whatever becomes of the
    // other one.
    const int stream = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (stream < 0) return fileError("standard input", std::strerror(errno));
    // What was read comes first, as the stream would have given it.
    auto document = openStream(stream, "-", settings, std::move(*head));
    if (!document) return fileError("standard input", document.error());
    return writeTextToPipe(*document);
  }
  // Reads on from where the head ended. A failure on this path is reported against standard
  // output.
  if (const auto failure = streamInputAsUtf8(STDIN_FILENO, std::move(*head), STDOUT_FILENO)) {
    return fileError("standard output", *failure);
  }
  return 0;
}

// With no file named, a standard input that is no terminal (a pipe, a
// file, /dev/null) is the text to show, empty or not, as with "-"; a native
// document shows its own.
bool textOnStandardInput() {
  // fstat fails when descriptor 0 is closed; there is then no text to read, and the default
  // document is shown.
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) != 0 || isTerminal(STDIN_FILENO)) return false;
  // A damaged native document says so instead.
  const auto native = findNativeImageInFile("/proc/self/exe");
  // The result has three cases. No image in the running program gives true, so standard input is
  // shown; an image found gives false, so the program's own document is shown; a failed search
  // also gives false, and openDefaultDocument then meets the problem.
  return native && !*native;
}

// The steps depend on their order: the settings must be complete before the document is opened,
// the ways out that need no viewer come next, and the keys are taken from the terminal just before
// the viewer's options are put together.
int showDocument(const ShowRequest& request) {
  // Noted now, because takeKeysFromTerminal later replaces descriptor 0 and the question could no
  // longer be answered.
  const bool piped = !isTerminal(STDIN_FILENO);
  // A named file wins over standard input, so "selfdoc FILE" in a pipeline does not read the pipe
  // as its text. No value at all means the default document.
  const std::optional<std::string> file =
      request.file ? request.file : textOnStandardInput() ? std::optional<std::string>("-") : std::nullopt;
  TextSettings text = request.text;
  text.windowed = true;
  // Under man or git, the page or the command names the text.
  if (file && *file == "-" && !text.title) text.title = standardInputTitle();
  // On a terminal a stream is shown as it arrives.
  text.live = isTerminal(STDOUT_FILENO);
  // Following is needed on both sides: by the reader, set here, and by the viewer, which has it in
  // options.
  text.follow = request.options.follow;
  // A plain text's terminal colours are shown, unless --raw asks for its bytes.
  const ColourEnvironment environment = colourEnvironment();
  // Either the option or the environment is enough for a screen without colour. The result serves
  // the underline of terminal text and the one-screen output below.
  const bool mono = request.options.mono || environment.refused;
  if (text.ansi != AnsiMode::raw) text.input.terminalColours =
        TerminalColours{.base = 0x07, .monoUnderline = mono, .brightBackgrounds = request.options.iceColours};
  // Standard input with no terminal for output never gets to openDocument; a named file does, and
  // leaves two steps further on. Past those lines standard output is known to be a terminal.
  if (file && *file == "-" && !isTerminal(STDOUT_FILENO)) return filterStandardInput(text);
  Result<OpenedDocument> document = file ? openDocument(*file, text) : openDefaultDocument();
  if (!document) return documentError(file, document.error());
  if (!isTerminal(STDOUT_FILENO)) return writeTextToPipe(*document);
  // -F applies to a plain text held whole in memory. A windowed text is left to the viewer, since
  // its lines are not in encoded.stored.
  if (request.quitIfOneScreen && document->origin == DocumentOrigin::text && !document->ansiArt &&
      !document->windowed) {
    // 24 rows by 80 columns stand in when the terminal does not tell its size.
    const TerminalSize size = measureTerminal(STDOUT_FILENO).value_or(TerminalSize{24, 80});
    const OneScreen screen{.rows = size.rows, .columns = size.columns, .base = document->image.textAttribute(),
                           .colours = !mono && !environment.colourlessTerminal};
    // No value means the text does not fit, and the viewer takes over. When it fits, the function
    // ends before the warning and before standard input is changed.
    if (const auto shown = oneScreenText(document->encoded.stored, screen)) return writeStandardOutput(*shown);
  }
  if (file) warnAboutUnmapped(*document, *file);
  if (piped) takeKeysFromTerminal();
  // A copy, because the request is const and the values below belong to this one document.
  ViewOptions options = request.options;
  options.unmappedCharacters = document->encoded.unmapped.size();
  options.markupHint = plainTextLooksLikeMarkup(*document, text);
  options.source = sourceOf(*document);
  // A file the user named is called by the path as typed, in place of the name sourceOf gave.
  if (file && *file != "-") options.source.name = *file;
  if (document->windowed) {
    // A bare pointer: the window stays owned by document, which lives until viewOnTerminal has
    // returned.
    options.textWindow = document->windowed->window.get();
    options.feed = document->windowed->feed;
  }
  // Terminal colours apply to a text without markup only. With --raw, terminalColours was never
  // set above, so the line colours stay off as well.
  if (document->origin == DocumentOrigin::text && !document->ansiArt && text.input.plain &&
      text.input.terminalColours) {
    options.viewer.lineColours = document->image.textAttribute();
  }
  // The art's SAUCE record asks for bright backgrounds.
  options.iceColours = options.iceColours || document->iceColours();
  // The host's additions to the screen, which the PC's keys alone leave out.
  options.viewer.marksCutLines = options.viewer.pagerKeys && document->origin == DocumentOrigin::text &&
                                 (document->ansiArt || text.input.plain);
  options.optionsNote = request.optionsNote;
  if (file && *file == "-") options.wideLinesNote = manWidthNote();
  // A text is read as a pager reads it; a document keeps the PC's keys.
  options.viewer.textKeys = options.viewer.pagerKeys && (request.pagerKeysEverywhere ||
                                                         (document->origin == DocumentOrigin::text && !document->ansiArt &&
                                                          text.input.plain));
  return viewOnTerminal(document->image, options);
}

// selfdoc help [COMMAND]: the main help, or a sub-command's.
int runHelp(const std::vector<std::string>& args) {
  // Checked first, since the lines below look at args[0] alone.
  if (args.size() > 1) return usageError("help takes one command");
  // "help" and the help options are not topics of their own, so they are caught here before
  // commandHelp would fail to find them.
  if (args.empty() || args[0] == "help" || args[0] == "-h" || args[0] == "--help") return printHelp(usageText);
  if (const auto text = commandHelp(args[0])) return printHelp(*text);
  // The list in the message is built from helpTopics, so it follows the help table without a
  // second list to maintain.
  std::string commands;
  for (const std::string_view name : helpTopics()) commands += (commands.empty() ? "" : ", ") + std::string(name);
  return usageError("no command " + quoteOutsideText(args[0], QuoteStyle::always) + "; the commands are " + commands);
}

}  // namespace

// A sub-command is recognised only as the very first argument. "selfdoc pack" packs, while
// "selfdoc ./pack" or "selfdoc -X pack" shows a file of that name.
int runCommandLine(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    // The sub-command's own word is removed, so its parser sees only what follows it.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "pack") return runPack(rest);
    if (args[0] == "unpack") return runUnpack(rest);
    if (args[0] == "info") return runInfo(rest);
    if (args[0] == "render") return runRender(rest);
    if (args[0] == "export") return runExport(rest);
    if (args[0] == "help") return runHelp(rest);
  }
  // Reached by anything that is not a sub-command, an empty command line included, which gives a
  // request without a file.
  const auto request = parseShowArguments(args);
  if (!request) return usageError(request.error());
  switch (request->action) {
    case ShowRequest::Action::help:
      return writeStandardOutput(usageText);
    case ShowRequest::Action::version:
      // Starting from a std::string makes each + a string concatenation; two bare literals could
      // not be added.
      return writeStandardOutput(std::string("selfdoc ") + SELFDOC_VERSION + "\n");
    case ShowRequest::Action::show:
      break;
  }
  return showDocument(*request);
}

}  // namespace selfdoc
