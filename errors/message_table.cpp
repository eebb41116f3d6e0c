// The message table, in its stored order.
#include "errors/message_table.h"

#include <array>

namespace chill {
namespace {

using namespace std::string_view_literals;

// Numbered errors sit at 0x1000 plus their number, as MessageKeyOf computes: error 62 is 0x3E, so
// its text is at 0x103E, and error 255 leads to 0x10FF. Codes above 255 are used as keys
// unchanged, so the break code finds 0x800D. The texts are stored exactly as they are to be
// returned, with the leading or trailing spaces, CR, LF and dollar signs some of them carry; a
// caller has to allow for these. Keys rise through the table and none occurs twice, and a new
// entry must stand before the end marker or FindMessage will not reach it.
constexpr std::array kMessages = {
    MessageEntry{0x1002, "Syntax error"sv},
    MessageEntry{0x1003, "RETURN without GOSUB"sv},
    MessageEntry{0x1004, "Out of DATA"sv},
    MessageEntry{0x1005, "Illegal function call"sv},
    MessageEntry{0x1006, "Overflow"sv},
    MessageEntry{0x1007, "Out of memory"sv},
    MessageEntry{0x1009, "Subscript out of range"sv},
    MessageEntry{0x100A, "Duplicate definition"sv},
    MessageEntry{0x100B, "Division by zero"sv},
    MessageEntry{0x100D, "Type mismatch"sv},
    MessageEntry{0x100E, "Out of string space"sv},
    MessageEntry{0x1010, "String formula too complex"sv},
    MessageEntry{0x1013, "No RESUME"sv},
    MessageEntry{0x1014, "RESUME without error"sv},
    MessageEntry{0x1018, "Device timeout"sv},
    MessageEntry{0x1019, "Device fault"sv},
    MessageEntry{0x101B, "Out of paper"sv},
    MessageEntry{0x1027, "CASE ELSE expected"sv},
    MessageEntry{0x1028, "Variable required"sv},
    MessageEntry{0x1032, "FIELD overflow"sv},
    MessageEntry{0x1033, "Internal error"sv},
    MessageEntry{0x1034, "Bad file name or number"sv},
    MessageEntry{0x1035, "File not found"sv},
    MessageEntry{0x1036, "Bad file mode"sv},
    MessageEntry{0x1037, "File already open"sv},
    MessageEntry{0x1038, "FIELD statement active"sv},
    MessageEntry{0x1039, "Device I/O error"sv},
    MessageEntry{0x103A, "File already exists"sv},
    MessageEntry{0x103B, "Bad record length"sv},
    MessageEntry{0x103D, "Disk full"sv},
    MessageEntry{0x103E, "Input past end of file"sv},
    MessageEntry{0x103F, "Bad record number"sv},
    MessageEntry{0x1040, "Bad file name"sv},
    MessageEntry{0x1043, "Too many files"sv},
    MessageEntry{0x1044, "Device unavailable"sv},
    MessageEntry{0x1045, "Communication-buffer overflow"sv},
    MessageEntry{0x1046, "Permission denied"sv},
    MessageEntry{0x1047, "Disk not ready"sv},
    MessageEntry{0x1048, "Disk-media error"sv},
    MessageEntry{0x1049, "Advanced feature unavailable"sv},
    MessageEntry{0x104A, "Rename across disks"sv},
    MessageEntry{0x104B, "Path/File access error"sv},
    MessageEntry{0x104C, "Path not found"sv},
    MessageEntry{0x10FF, "Unprintable error"sv},
    MessageEntry{0x8000, "Redo from start"sv},
    MessageEntry{0x8001, "Bytes free\r"sv},
    MessageEntry{0x8006, "Random-number seed (-32768 to 32767)"sv},
    MessageEntry{0x8007, "Hit any key to return to system"sv},
    MessageEntry{0x8008, " in "sv},
    MessageEntry{0x8009, " of "sv},
    MessageEntry{0x800A, "line "sv},
    MessageEntry{0x800B, "module "sv},
    MessageEntry{0x800C, " at address "sv},
    MessageEntry{0x800D, "*Break*"sv},
    MessageEntry{0x9000, "String space corrupt"sv},
    MessageEntry{0x9005, "Error in EXE file"sv},
    MessageEntry{0x9006, "STOP"sv},
    MessageEntry{0x9007, "Out of stack space"sv},
    MessageEntry{0x9400, "No line number in "sv},
    MessageEntry{0x9800, "Requires DOS 2.10 or later"sv},
    MessageEntry{0x9801, "Error during runtime initialization"sv},
    MessageEntry{0x9802, "Out of memory"sv},
    MessageEntry{0x9803, "DOS memory-arena error"sv},
    MessageEntry{0x9804, "Far heap corrupt"sv},
    MessageEntry{0x9A00, "R6000\r\n- stack overflow\r\n"sv},
    MessageEntry{0x9A02, "R6002\r\n- floating point not loaded\r\n"sv},
    MessageEntry{0x9A03, "R6003\r\n- integer divide by 0\r\n"sv},
    MessageEntry{0x9A05, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n$"sv},
    MessageEntry{0x9A06, "\r\nrun-time error R6006\r\n- bad format on exec\r\n$"sv},
    MessageEntry{0x9A07, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n$"sv},
    MessageEntry{0x9A08, "R6008\r\n- not enough space for arguments\r\n"sv},
    MessageEntry{0x9A09, "R6009\r\n- not enough space for environment\r\n"sv},
    MessageEntry{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"sv},
    MessageEntry{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"sv},
    MessageEntry{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"sv},
    MessageEntry{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"sv},
    MessageEntry{0x9AFF, "\r\nrun-time error "sv},
    MessageEntry{kEndMarker, "\xFF"sv},
};

}  // namespace

// The span refers to the constant array itself, so it stays valid for the whole run and nothing is
// copied. It includes the end marker, which code walking the span meets as an ordinary entry and
// has to stop at or skip.
std::span<const MessageEntry> MessageTable() { return kMessages; }

// The lookup is a linear scan that does not rely on the order of the keys; if a key were ever
// entered twice, the earlier entry would win. The returned view points at a string literal, so it
// outlives the call and needs no copy.
std::optional<std::string_view> FindMessage(MessageKey key) {
    for (const MessageEntry& entry : kMessages) {
        // The marker is tested before the key, so asking for 0xFFFF yields nothing instead of the
        // marker's own one-byte text.
        if (entry.key == kEndMarker) break;
        if (entry.key == key) return entry.text;
    }
    // The numbers have gaps: error 8 becomes key 0x1008, which has no entry, so the scan stops at
    // the marker and ends here. Callers must handle an empty result.
    return std::nullopt;
}

}  // namespace chill
