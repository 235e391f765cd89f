// The web page's console: its waits on the page's clock and keys, the
// write-out as a download, no printer and no program; and the page's key
// presses as the PC's keys.
#include "console/web/web_console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/pc_keyboard.hpp"
#include "console/web/page_keys.hpp"

namespace selfdoc {
namespace {

// A page whose clock the test sets; each wait is recorded and may type.
class FakePage : public WebHost {
 public:
  double clock = 0;
  std::vector<double> waits;
  std::function<void()> duringWait;
  std::vector<std::pair<std::string, std::string>> downloads;

  double now() override { return clock; }
  void wait(double milliseconds) override {
    waits.push_back(milliseconds);
    clock += milliseconds < 0 ? 0 : milliseconds;
    if (duringWait) duringWait();
  }
  void download(std::string_view name, std::span<const std::uint8_t> bytes) override {
    downloads.emplace_back(std::string(name), std::string(bytes.begin(), bytes.end()));
  }
};

TEST(WebConsole, AWriteOutIsADownloadWhenClosedAndPrintersAndProgramsAreRefused) {
  FakePage page;
  WebConsole console(page);
  const OpenResult file = console.createFile("notes.txt");
  ASSERT_TRUE(file.handle);
  const std::string text = "line 1\r\nline 2\r\n";
  EXPECT_TRUE(console.writeFile(*file.handle, {reinterpret_cast<const std::uint8_t*>(text.data()), 8}).ok);
  EXPECT_TRUE(console.writeFile(*file.handle, {reinterpret_cast<const std::uint8_t*>(text.data()) + 8, 8}).ok);
  EXPECT_TRUE(page.downloads.empty());
  EXPECT_TRUE(console.closeFile(*file.handle).ok);
  ASSERT_EQ(page.downloads.size(), 1u);
  EXPECT_EQ(page.downloads[0], std::make_pair(std::string("notes.txt"), text));
  EXPECT_FALSE(console.closeFile(*file.handle).ok);

  for (const char* printer : {"LPT1", "lpt2:", "Lpt1"}) {
    const OpenResult refused = console.createFile(printer);
    EXPECT_FALSE(refused.handle) << printer;
    EXPECT_EQ(refused.reason, webCannotPrint);
    EXPECT_FALSE(console.openFile(printer).handle);
  }
  const ProgramResult program = console.execProgram("/bin/sh", {"-c", "id"});
  EXPECT_FALSE(program.started);
  EXPECT_EQ(program.reason, webRunsNoProgram);
}

TEST(WebConsole, WaitsEndOnThePagesKeysAndTicks) {
  FakePage page;
  WebConsole console(page);
  // A key read waits until the page hands over a key.
  page.duringWait = [&] { console.pushKey(keys::pageDown); };
  EXPECT_EQ(console.readKey(), keys::pageDown);
  EXPECT_EQ(page.waits, std::vector<double>{-1});

  // The ticks follow the page's clock: 18.2 a second, counted from midnight.
  page.duringWait = nullptr;
  page.clock = 1000;
  EXPECT_EQ(console.readTicks(), 18u);
  page.clock = 3600.0 * 1000;
  EXPECT_EQ(console.readTicks(), 65543u);
  // A second look at the same count sleeps until the next tick, then reads on.
  page.waits.clear();
  EXPECT_EQ(console.readTicks(), 65544u);
  ASSERT_EQ(page.waits.size(), 1u);
  EXPECT_GT(page.waits[0], 0);
  EXPECT_LE(page.waits[0], 1000.0 / 18.2 + 1);
}

TEST(PageKeys, BrowserPressesGiveThePcKeys) {
  const struct {
    PageKeyKind kind;
    int value;
    int modifiers;
    std::optional<Key> key;
  } cases[] = {
      {PageKeyKind::named, static_cast<int>(PageKey::pageDown), 0, keys::pageDown},
      {PageKeyKind::named, static_cast<int>(PageKey::escape), 0, keys::escape},
      {PageKeyKind::named, static_cast<int>(PageKey::insert), 0, keys::insert},
      {PageKeyKind::named, static_cast<int>(PageKey::functionKeys) + 10, 0, keys::function(10)},
      {PageKeyKind::named, static_cast<int>(PageKey::functionKeys) + 1, pageShift, functionKey(1, Modifier::shift)},
      {PageKeyKind::named, 99, 0, std::nullopt},
      {PageKeyKind::character, 't', 0, Key{'t', 0x14}},
      {PageKeyKind::character, 'T', pageShift, Key{'T', 0x14}},
      {PageKeyKind::character, 's', pageControl, Key{0x13, 0x1F}},
      {PageKeyKind::character, 's', pageAlt, Key{0x00, 0x1F}},
      {PageKeyKind::character, ' ', 0, keys::space},
      // Beyond ASCII: the code page's character with no scan code.
      {PageKeyKind::character, 0xE9, 0, Key{0x82, 0x00}},
      {PageKeyKind::character, 0xE9, pageControl, std::nullopt},
      {PageKeyKind::character, 0x4E00, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.modifiers));
    EXPECT_EQ(pcKeyFromPage(static_cast<int>(c.kind), c.value, c.modifiers), c.key);
  }
}

}  // namespace
}  // namespace selfdoc
