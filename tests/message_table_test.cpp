// The message table: every entry found by its key, lookups including the misses, and the form of the fatal system
// errors' texts. The texts themselves are checked where the program prints them (program, redirected and terminal
// tests), not copied here.
#include "errors/message_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace chill {
namespace {

// The scan finds every entry by its own key with its own text (no entry hides behind an earlier one with the same
// key, and none lies past the end marker), and the end marker is no message.
TEST(MessageTable, EveryEntryIsFoundByItsKey) {
    const auto table = MessageTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().key, kEndMarker);
    EXPECT_EQ(FindMessage(kEndMarker), std::nullopt);
    for (const MessageEntry& entry : table.first(table.size() - 1)) {
        EXPECT_EQ(FindMessage(entry.key), entry.text) << std::hex << entry.key;
        EXPECT_FALSE(entry.text.empty()) << std::hex << entry.key;
    }
}

// Which codes have a text: the numbered errors through their class byte, the keys the run-time frame uses by name,
// and the misses (numbers without an entry, bare numbers, unknown keys of each class).
TEST(MessageTable, Lookups) {
    struct Case {
        ErrorCode code;
        bool found;
    };
    const Case cases[] = {
        {5, true},    {6, true},       {13, true},      {62, true},      {7, true},
        {76, true},   {255, true},     {1, false},      {8, false},      {77, false},
        {200, false}, {0x1001, false}, {0x8002, false}, {0x9A01, false}, {0xFFFF, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindMessage(MessageKeyOf(c.code)).has_value(), c.found) << std::hex << c.code;
    }
    for (MessageKey key : {kUnprintableError, kRedoFromStart, kHitAnyKey, kInFragment, kModuleFragment,
                           kAtAddressFragment, kBreakNotice, kNoLineNumber, kRunTimeErrorPrefix}) {
        EXPECT_TRUE(FindMessage(key).has_value()) << std::hex << key;
    }
    // A numbered error is looked up with the class byte added; a key with a class is itself.
    EXPECT_EQ(MessageKeyOf(5), 0x1005);
    EXPECT_EQ(MessageKeyOf(0x1001), 0x1001);
    EXPECT_EQ(FindMessage(1), std::nullopt) << "a bare number is not a key";
    EXPECT_EQ(FindMessage(MessageKeyOf(5)), FindMessage(0x1005));
}

// Each fatal system error names its own number (key 0x9Ann: R6 and nn in three decimal digits) and carries its own
// line ends: a text that starts a line of its own starts with the prefix's words, and every text ends its line (a
// "$" may follow, the end mark of the old print call). The prefix and the first error make the report's line.
TEST(MessageTable, FatalSystemErrorsNameTheirNumberAndEndTheirLines) {
    const std::string prefix{FindMessage(kRunTimeErrorPrefix).value_or("")};
    ASSERT_TRUE(prefix.starts_with("\r\n")) << prefix;
    int fatal = 0;
    for (const MessageEntry& entry : MessageTable()) {
        if ((entry.key >> 8) != 0x9A || entry.key == kRunTimeErrorPrefix) continue;
        ++fatal;
        const std::string text{entry.text};
        SCOPED_TRACE(text);
        char number[8];
        std::snprintf(number, sizeof number, "R6%03d", entry.key & 0xFF);
        EXPECT_NE(text.find(std::string(number) + "\r\n- "), std::string::npos);
        EXPECT_TRUE(text.ends_with("\r\n") || text.ends_with("\r\n$"));
        EXPECT_TRUE(text.starts_with("R6") || text.starts_with(prefix + "R6"));
    }
    EXPECT_GT(fatal, 0);
    EXPECT_TRUE((prefix + std::string(FindMessage(0x9A00).value_or(""))).starts_with("\r\nrun-time error R6000\r\n"));
}

}  // namespace
}  // namespace chill
