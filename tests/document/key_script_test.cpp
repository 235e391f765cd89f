// Key scripts read the names that the command tables give their keys, as
// the keys with the rows' scan codes.
#include "document/key_script.hpp"

#include <gtest/gtest.h>

#include <string>

#include "image/command_tables.hpp"

namespace selfdoc {
namespace {

TEST(KeyScript, ReadsTheCommandTablesKeyNamesAsTheirScanCodes) {
  for (const CommandKeyRow& row : commandKeys) {
    SCOPED_TRACE(std::string(row.key));
    const auto events = parseKeyScript(row.key);
    ASSERT_TRUE(events) << events.error();
    ASSERT_EQ(events->size(), 1u);
    ASSERT_TRUE((*events)[0].key);
    EXPECT_EQ((*events)[0].key->scan, row.scan);
    EXPECT_FALSE(row.help.empty());
  }
}

}  // namespace
}  // namespace selfdoc
