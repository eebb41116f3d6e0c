// The message table: every entry found by its key, lookups including the misses, and the texts with their own line
// ends.
#include "errors/message_table.h"

#include <gtest/gtest.h>

#include <optional>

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
    }
}

TEST(MessageTable, Lookups) {
    struct Case {
        ErrorCode code;
        std::optional<std::string_view> text;
    };
    const Case cases[] = {
        {5, "Illegal function call"},
        {6, "Overflow"},
        {13, "Type mismatch"},
        {62, "Input past end of file"},
        {7, "Out of memory"},
        {76, "Path not found"},
        {255, "Unprintable error"},
        {0x8000, "Redo from start"},
        {0x8001, "Bytes free\r"},
        {0x8007, "Hit any key to return to system"},
        {0x800D, "*Break*"},
        {0x9400, "No line number in "},
        {0x9802, "Out of memory"},
        {0x9804, "Far heap corrupt"},
        {1, std::nullopt},
        {8, std::nullopt},
        {77, std::nullopt},
        {200, std::nullopt},
        {0x1001, std::nullopt},
        {0x8002, std::nullopt},
        {0x9A01, std::nullopt},
        {0xFFFF, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindMessage(MessageKeyOf(c.code)), c.text) << std::hex << c.code;
    }
    // A numbered error is looked up with the class byte added; a key with a class is itself.
    EXPECT_EQ(MessageKeyOf(5), 0x1005);
    EXPECT_EQ(MessageKeyOf(0x1001), 0x1001);
    EXPECT_EQ(FindMessage(1), std::nullopt) << "a bare number is not a key";
}

TEST(MessageTable, FatalSystemErrorsCarryTheirOwnLineEnds) {
    EXPECT_EQ(FindMessage(0x9A00), "R6000\r\n- stack overflow\r\n");
    EXPECT_EQ(FindMessage(0x9A02), "R6002\r\n- floating point not loaded\r\n");
    EXPECT_EQ(FindMessage(0x9A05), "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n$");
    EXPECT_EQ(FindMessage(0x9A0F), "R6015\r\n- unexpected interrupt\r\n");
    EXPECT_EQ(FindMessage(0x9AFF), "\r\nrun-time error ");
}

}  // namespace
}  // namespace chill
