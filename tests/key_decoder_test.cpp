// Tests of the terminal protocol's key decoder: bytes in, editor key codes out, and Pending() true whenever a prefix
// is held.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chill::terminal {
namespace {

using namespace std::string_literals;
using Keys = std::vector<KeyCode>;

// ESC followed by the given text (keeps hex escapes from swallowing the letters after them).
std::string E(const std::string& rest) { return "\x1b"s + rest; }

struct DecodeCase {
    const char* name;
    std::string bytes;
    Keys keys;  // what the bytes decode to, with Expire called once at the end if anything is left pending
};

const std::string kFortyDigits(40, '1');

const DecodeCase kDecodeCases[] = {
    // Plain bytes.
    {"enter", "\r", {kKeyEnter}},
    {"line feed", "\n", {kKeyInsertOff}},
    {"delete byte is backspace", "\x7f", {kKeyBackspace}},
    {"ctrl-h is backspace", "\b", {kKeyBackspace}},
    {"tab", "\t", {kKeyTab}},
    {"ctrl-c", "\x03", {kKeyBreak}},
    {"ctrl-2 (nul) rings", "\0"s, {kKeyBell}},
    {"other control bytes are themselves", "\x01\x07\x14\x15\x1c\x1d\x1f", {1, 7, 20, 21, 28, 29, 31}},
    {"ctrl-r is the insert key", "\x12", {kKeyInsert}},
    {"printable ascii", "a1 ~Z", {'a', '1', ' ', '~', 'Z'}},

    // UTF-8.
    {"e acute", "\xc3\xa9", {130}},
    {"no-break space", "\xc2\xa0", {255}},
    {"house glyph is 127", "\xe2\x8c\x82", {127}},
    {"light shade", "\xe2\x96\x91", {176}},
    {"superscript two (253) does nothing", "\xc2\xb2", {kKeyNoAction}},
    {"euro sign has no byte",
     "\xe2\x82\xac"
     "a",
     {'a'}},
    {"smiley symbol of byte 1 is not taken back",
     "\xe2\x98\xba"
     "a",
     {'a'}},
    {"four-byte character has no byte",
     "\xf0\x9f\x98\x80"
     "a",
     {'a'}},
    {"overlong two-byte",
     "\xc0\x80\xc1\xbf"
     "a",
     {'a'}},
    {"overlong three-byte",
     "\xe0\x80\x80"
     "a",
     {'a'}},
    {"overlong four-byte",
     "\xf0\x80\x80\x80"
     "a",
     {'a'}},
    {"surrogate",
     "\xed\xa0\x80"
     "a",
     {'a'}},
    {"beyond U+10FFFF",
     "\xf4\x90\x80\x80\xf5\x80"
     "a",
     {'a'}},
    {"stray continuation bytes",
     "\x80\xbf"
     "a",
     {'a'}},
    {"bytes that never start a character",
     "\xfe\xff"
     "a",
     {'a'}},
    {"truncated character then ascii",
     "\xc3"
     "a"
     "\xe2\x82"
     "b",
     {'a', 'b'}},
    {"truncated character then a new one", "\xe2\xc3\xa9", {130}},
    {"truncated character then a sequence", "\xc3" + E("[D"), {kKeyLeft}},

    // Esc and Alt.
    {"lone esc at the end", E(""), {kKeyEscape}},
    {"alt letters digits minus equals ring",
     E("a") + E("Z") + E("5") + E("-") + E("="),
     {kKeyBell, kKeyBell, kKeyBell, kKeyBell, kKeyBell}},
    {"alt with other printable does nothing", E(";") + E(" ") + E("~"), {kKeyNoAction, kKeyNoAction, kKeyNoAction}},
    {"alt-shift-p then a letter", E("P") + "x", {kKeyBell, 'x'}},
    {"alt-shift-p then a digit and a letter", E("P1") + "x", {kKeyBell, '1', 'x'}},
    {"alt-shift-p then esc", E("P") + E(""), {kKeyBell, kKeyEscape}},

    // The terminal's answers: swallowed whole, whatever is inside them.
    {"a cursor-shape answer", E("P1$r2 q") + E("\\") + "a", {'a'}},
    {"an answer to an unknown request", E("P0$r") + E("\\") + "a", {'a'}},
    {"an answer ended by bel", E("P1$r4 q") + "\aa", {'a'}},
    {"an answer ended by the 8-bit terminator", E("P1$r4 q") + "\x9c" + "a", {'a'}},
    {"control bytes inside an answer are its own", E("P1$r2\r\0\x03 q"s) + E("\\") + "a", {'a'}},
    {"an escape inside an answer's string is its own", E("P1$r") + E("[D") + E("\\") + "a", {'a'}},
    {"cancel ends an answer", E("P1$r2") + "\x18" + "a", {'a'}},
    {"device attributes", E("[?62;22c") + E("[>85;95;0c") + "a", {'a'}},
    {"a nul inside device attributes",
     E("[?62;\0"
       "22c"s) +
         "a",
     {'a'}},
    {"device attributes cut by a key's sequence", E("[?62;2") + E("[D"), {kKeyLeft}},
    {"8-bit answers",
     "\x90"
     "1$r4 q\x9c\x9b>41;379;0c\x9b?64;1c"
     "a",
     {'a'}},
    {"an 8-bit header that is no answer's is dropped",
     "\x90"
     "1\r",
     {kKeyEnter}},
    {"the 8-bit CSI of a key",
     "\x9b"
     "D\x9b"
     "3~",
     {kKeyLeft, kKeyDelete}},
    {"stray C1 bytes are ignored",
     "\x9c\x85"
     "a",
     {'a'}},
    {"a long answer", E("P1$r") + std::string(70, '0') + "4 q" + E("\\") + "a", {'a'}},
    {"alt-shift-p then a digit and enter", E("P12") + "\r", {kKeyBell, '1', '2', kKeyEnter}},

    // Bracketed paste: typed as text, line ends as Enter.
    {"a pasted pass",
     E("[200~") + "15\r\n20\nx\r" + E("[201~") + "a",
     {'1', '5', kKeyEnter, '2', '0', kKeyEnter, 'x', kKeyEnter, 'a'}},
    {"a pasted tab and an e acute", E("[200~") + "\t\xc3\xa9" + E("[201~"), {kKeyTab, 130}},
    {"a pasted escape is dropped", E("[200~") + E("[D") + E("[20x") + E("[201~"), {'[', 'D', '[', '2', '0', 'x'}},
    {"keys after a paste are keys again", E("[200~") + E("[201~") + "\n" + E("[D"), {kKeyInsertOff, kKeyLeft}},
    {"alt-backspace does nothing", E("\x7f") + E("\b"), {kKeyNoAction, kKeyNoAction}},
    {"alt with non-ascii does nothing", E("\xc3\xa9"), {kKeyNoAction}},
    {"alt with invalid utf-8 is ignored whole", E("\xed\xa0\x80") + E("\xe0\x80\x80") + E("\x80") + "a", {'a'}},
    {"esc then enter", E("\r"), {kKeyEscape, kKeyEnter}},
    {"esc then ctrl-c", E("\x03"), {kKeyEscape, kKeyBreak}},
    {"esc esc", E("") + E(""), {kKeyEscape, kKeyEscape}},
    {"esc esc esc", E("") + E("") + E(""), {kKeyEscape, kKeyEscape, kKeyEscape}},
    {"esc then alt-a", E("") + E("a"), {kKeyEscape, kKeyBell}},
    {"esc esc sequence is alt-left", E("") + E("[D"), {kKeyNoAction}},
    {"esc esc ss3 is alt-f1", E("") + E("OP"), {kKeyBell}},
    {"esc esc linux f1 is alt-f1", E("") + E("[[A"), {kKeyBell}},
    {"three esc then a sequence", E("") + E("") + E("[C"), {kKeyEscape, kKeyNoAction}},

    // Cursor and editing keys, every variant.
    {"up", E("[A") + E("OA"), {kKeyBell, kKeyBell}},
    {"down", E("[B") + E("OB"), {kKeyBell, kKeyBell}},
    {"right", E("[C") + E("OC"), {kKeyRight, kKeyRight}},
    {"left", E("[D") + E("OD"), {kKeyLeft, kKeyLeft}},
    {"home", E("[H") + E("OH") + E("[1~") + E("[7~"), {kKeyHome, kKeyHome, kKeyHome, kKeyHome}},
    {"end", E("[F") + E("OF") + E("[4~") + E("[8~"), {kKeyEnd, kKeyEnd, kKeyEnd, kKeyEnd}},
    {"insert", E("[2~"), {kKeyInsert}},
    {"delete", E("[3~"), {kKeyDelete}},
    {"page up and down", E("[5~") + E("[6~"), {kKeyBell, kKeyBell}},
    {"ctrl-left", E("[1;5D"), {kKeyWordLeft}},
    {"ctrl-right", E("[1;5C"), {kKeyWordRight}},
    {"ctrl-end", E("[1;5F") + E("[4;5~") + E("[8;5~"), {kKeyEraseToEnd, kKeyEraseToEnd, kKeyEraseToEnd}},
    {"ctrl-home", E("[1;5H") + E("[1;5~") + E("[7;5~"), {kKeyBell, kKeyBell, kKeyBell}},
    {"ctrl-page up and down", E("[5;5~") + E("[6;5~"), {kKeyBell, kKeyBell}},
    {"shift-tab", E("[Z"), {kKeyBell}},
    {"explicit modifier 1 is the key alone", E("[1;1D") + E("[1D") + E("[;D"), {kKeyLeft, kKeyLeft, kKeyLeft}},
    {"shift leaves cursor keys as they are",
     E("[1;2D") + E("[1;2C") + E("[1;2H") + E("[1;2F") + E("[3;2~"),
     {kKeyLeft, kKeyRight, kKeyHome, kKeyEnd, kKeyDelete}},
    {"shift-up still rings", E("[1;2A"), {kKeyBell}},
    {"ctrl-shift is ctrl", E("[1;6D") + E("[1;6C") + E("[1;6F"), {kKeyWordLeft, kKeyWordRight, kKeyEraseToEnd}},
    {"alt or meta with cursor keys does nothing",
     E("[1;3D") + E("[1;7C") + E("[1;9H") + E("[1;3F") + E("[5;3~") + E("[1;3A"),
     {kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction}},
    {"ctrl with keys that have no ctrl variant does nothing",
     E("[1;5A") + E("[1;5B") + E("[2;5~") + E("[3;5~"),
     {kKeyNoAction, kKeyNoAction, kKeyNoAction, kKeyNoAction}},
    {"old short modifier form", E("O5D") + E("O5C") + E("O2P"), {kKeyWordLeft, kKeyWordRight, kKeyBell}},
    {"rxvt shift arrows", E("[a") + E("[b") + E("[c") + E("[d"), {kKeyBell, kKeyBell, kKeyRight, kKeyLeft}},
    {"rxvt ctrl arrows",
     E("Oa") + E("Ob") + E("Oc") + E("Od"),
     {kKeyNoAction, kKeyNoAction, kKeyWordRight, kKeyWordLeft}},
    {"rxvt modifier finals",
     E("[7^") + E("[8^") + E("[3$") + E("[8@"),
     {kKeyBell, kKeyEraseToEnd, kKeyDelete, kKeyEraseToEnd}},
    {"rxvt shift final ends the sequence", E("[2$") + "a", {kKeyInsert, 'a'}},

    // Function keys.
    {"f1 to f4 ss3", E("OP") + E("OQ") + E("OR") + E("OS"), Keys(4, kKeyNoAction)},
    {"f1 to f4 vt220", E("[11~") + E("[12~") + E("[13~") + E("[14~"), Keys(4, kKeyNoAction)},
    {"f5 to f12", E("[15~") + E("[17~") + E("[18~") + E("[19~") + E("[20~") + E("[21~") + E("[23~") + E("[24~"),
     Keys(8, kKeyNoAction)},
    {"linux console f1 to f5", E("[[A") + E("[[B") + E("[[C") + E("[[D") + E("[[E"), Keys(5, kKeyNoAction)},
    {"f1 to f4 with a modifier",
     E("[1;2P") + E("[1;5Q") + E("[1;3R") + E("[1;9S") + E("[1;1S"),
     {kKeyBell, kKeyBell, kKeyBell, kKeyBell, kKeyNoAction}},
    {"f5 to f12 with a modifier", E("[15;2~") + E("[17;3~") + E("[24;5~"), Keys(3, kKeyBell)},
    {"rxvt and linux shifted f keys", E("[25~") + E("[29~") + E("[34~"), Keys(3, kKeyBell)},

    // The application keypad.
    {"keypad digits", E("Op") + E("Oq") + E("Ow") + E("Oy"), {'0', '1', '7', '9'}},
    {"keypad enter and signs",
     E("OM") + E("Ok") + E("Om") + E("On") + E("Oj") + E("Oo") + E("Ol") + E("OX"),
     {kKeyEnter, '+', '-', '.', '*', '/', ',', '='}},

    // Sequences that name no key are swallowed whole.
    {"unknown tilde number", E("[99~") + "a", {'a'}},
    {"tilde number 0 and too large", E("[0~") + E("[10000~") + "a", {'a'}},
    {"unknown final byte", E("[1;5Y") + E("OZ") + E("[[Z") + "a", {'a'}},
    {"too many parameters", E("[1;2;3A") + "a", {'a'}},
    {"modifier out of range", E("[1;20D") + "a", {'a'}},
    {"sub-parameters and private markers", E("[1:5D") + E("[?1;2c") + E("[>0;95;0c") + "a", {'a'}},
    {"intermediate bytes", E("[2 q") + E("[?1;2$y") + "a", {'a'}},
    {"focus events", E("[I") + E("[O") + "a", {'a'}},
    {"bracketed paste markers", E("[200~") + "12" + E("[201~"), {'1', '2'}},
    {"sgr mouse report", E("[<0;10;5M") + E("[<0;10;5m") + "a", {'a'}},
    {"x10 mouse report", E("[M !\xff") + "a", {'a'}},

    // Sequences cut short by a control or non-ascii byte: the unfinished part is dropped.
    {"sequence then enter", E("[1") + "\r", {kKeyEnter}},
    {"sequence then ctrl-c", E("[1;") + "\x03", {kKeyBreak}},
    {"sequence then a new sequence", E("[") + E("[D"), {kKeyLeft}},
    {"ss3 then a character", E("O") + "\xc3\xa9", {130}},
    {"linux prefix then delete byte", E("[[") + "\x7f", {kKeyBackspace}},

    // The pending buffer is bounded: 32 parameter bytes fit, 33 do not.
    {"sequence of exactly the limit", E("[") + std::string(31, '0') + "3~", {kKeyDelete}},
    {"sequence just past the limit", E("[") + std::string(32, '0') + "3~" + "a", {'a'}},
    {"over-long sequence", E("[") + kFortyDigits + "~a", {'a'}},
    {"over-long sequence cut by esc", E("[") + kFortyDigits + E("[C"), {kKeyRight}},
};

void FeedAll(KeyDecoder& decoder, const std::string& bytes, std::size_t from, std::size_t to, Keys& out) {
    for (std::size_t i = from; i < to; ++i) decoder.Feed(static_cast<std::uint8_t>(bytes[i]), out);
}

// Every case fed whole, with Expire once at the end if anything is left pending (as the host does when the bytes
// arrive together and nothing follows them).
TEST(KeyDecoderTest, DecodesTheTable) {
    for (const DecodeCase& c : kDecodeCases) {
        KeyDecoder decoder;
        Keys keys;
        FeedAll(decoder, c.bytes, 0, c.bytes.size(), keys);
        if (decoder.Pending()) decoder.Expire(keys);
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_FALSE(decoder.Pending()) << c.name;
    }
}

// The host waits for more bytes only while Pending() says a prefix is held, and calls Expire when none came. So
// at every byte boundary of every case: where Pending() is false, an Expire there changes nothing (the rest still
// decodes to the table's keys), and where it is true, the prefix once expired leaves the decoder clean.
TEST(KeyDecoderTest, PendingIsHonestAtEveryBoundary) {
    for (const DecodeCase& c : kDecodeCases) {
        const std::size_t n = c.bytes.size();
        for (std::size_t split = 0; split <= n; ++split) {
            KeyDecoder decoder;
            Keys keys;
            FeedAll(decoder, c.bytes, 0, split, keys);
            if (decoder.Pending()) {
                decoder.Expire(keys);
                EXPECT_FALSE(decoder.Pending()) << c.name << ", expired after " << split << " bytes";
                Keys after;
                decoder.Feed('a', after);
                EXPECT_EQ(after, Keys{'a'}) << c.name << ", expired after " << split << " bytes";
                continue;
            }
            decoder.Expire(keys);
            FeedAll(decoder, c.bytes, split, n, keys);
            if (decoder.Pending()) decoder.Expire(keys);
            EXPECT_EQ(keys, c.keys) << c.name << ", not pending after " << split << " bytes";
        }
    }
}

struct ExpireCase {
    const char* name;
    std::string prefix;
    Keys onExpire;
};

const ExpireCase kExpireCases[] = {
    {"lone esc is the esc key", E(""), {kKeyEscape}},
    {"esc esc is two esc keys", E("") + E(""), {kKeyEscape, kKeyEscape}},
    {"unfinished csi is dropped", E("["), {}},
    {"unfinished csi with parameters is dropped", E("[1;5"), {}},
    {"unfinished ss3 is dropped", E("O"), {}},
    {"unfinished alt sequence is dropped", E("") + E("["), {}},
    {"unfinished linux function key is dropped", E("[["), {}},
    {"unfinished mouse report is dropped", E("[M "), {}},
    {"unfinished over-long sequence is dropped", E("[") + kFortyDigits, {}},
    {"unfinished utf-8 is dropped", "\xf0\x9f\x98", {}},
    {"alt-shift-p alone", E("P"), {kKeyBell}},
    {"alt-shift-p and a digit", E("P0"), {kKeyBell, '0'}},
    {"unfinished answer is dropped", E("P1$r2 "), {}},
    {"unfinished 8-bit answer is dropped",
     "\x90"
     "1$r2 ",
     {}},
    {"unfinished device attributes are dropped", E("[?64;1"), {}},
    {"a paste without its end ends", E("[200~") + E("[20"), {'[', '2', '0'}},
    {"unfinished alt utf-8 is dropped", E("\xc3"), {}},
};

TEST(KeyDecoderTest, ExpireResolvesOnlyThePendingPrefix) {
    for (const ExpireCase& c : kExpireCases) {
        KeyDecoder decoder;
        Keys keys;
        FeedAll(decoder, c.prefix, 0, c.prefix.size(), keys);
        EXPECT_TRUE(keys.empty()) << c.name;
        EXPECT_TRUE(decoder.Pending()) << c.name;
        decoder.Expire(keys);
        EXPECT_EQ(keys, c.onExpire) << c.name;
        EXPECT_FALSE(decoder.Pending()) << c.name;
        decoder.Expire(keys);
        EXPECT_EQ(keys, c.onExpire) << c.name << ": a second Expire adds nothing";
    }
}

// The host sees ESC, '[' and 'D' in three reads; nothing comes out and nothing expires until the final byte.
TEST(KeyDecoderTest, SequenceInSeparateReadsWaitsForItsFinalByte) {
    KeyDecoder decoder;
    Keys keys;
    decoder.Feed(0x1b, keys);
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed('[', keys);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_TRUE(keys.empty());
    decoder.Feed('D', keys);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(keys, Keys{kKeyLeft});
}

TEST(KeyDecoderTest, FeedAppendsToWhatTheCallerHolds) {
    KeyDecoder decoder;
    Keys keys{'x'};
    decoder.Feed('y', keys);
    decoder.Feed(0x1b, keys);
    decoder.Expire(keys);
    EXPECT_EQ(keys, (Keys{'x', 'y', kKeyEscape}));
}

struct ResetCase {
    const char* name;
    std::string before;
    std::string after;
    Keys keys;
};

const ResetCase kResetCases[] = {
    {"esc is forgotten", E(""), "a", {'a'}},
    {"unfinished csi is forgotten", E("[1;5"), "D", {'D'}},
    {"unfinished utf-8 is forgotten",
     "\xc3",
     "\xa9"
     "a",
     {'a'}},
};

TEST(KeyDecoderTest, ResetDropsThePendingPrefix) {
    for (const ResetCase& c : kResetCases) {
        KeyDecoder decoder;
        Keys keys;
        FeedAll(decoder, c.before, 0, c.before.size(), keys);
        decoder.Reset();
        EXPECT_FALSE(decoder.Pending()) << c.name;
        FeedAll(decoder, c.after, 0, c.after.size(), keys);
        decoder.Expire(keys);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

// The keys of a described terminal come from its description first, then from the built-in table.
TEST(KeyDecoderTest, DescribedKeysComeBeforeTheBuiltInTable) {
    const std::vector<Capabilities::DescribedKey> described = {
        {E("[P"), NamedKey::Delete, 0},      // st's Delete outside keypad mode (the built-in table: F1)
        {E("[4h"), NamedKey::Insert, 0},     // st's Insert outside keypad mode (the built-in table: nothing)
        {E("Ow"), NamedKey::Home, 0},        // the keypad's upper left (ka1), not its 7
        {E("[1;5F"), NamedKey::End, kCtrl},  // as the built-in table has it
        {E("[7$"), NamedKey::Home, kShift},  // rxvt's Shift-Home
        {"\x7f", NamedKey::Delete, 0},       // not an escape sequence: not used
        {E("x"), NamedKey::Insert, 0},       // not a CSI or SS3 form: not used
    };
    struct Case {
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {E("[P"), {kKeyDelete}},
        {E("[4h"), {kKeyInsert}},
        {E("Ow"), {kKeyHome}},
        {E("Ox"), {'8'}},
        {E("[1;5F"), {kKeyEraseToEnd}},
        {E("[7$"), {kKeyHome}},
        {E("") + E("[P"), {kKeyNoAction}},  // with Alt
        {"\x7f", {kKeyBackspace}},
        {E("x"), {kKeyBell}},
        {E("[D"), {kKeyLeft}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder(described);
        Keys keys;
        FeedAll(decoder, c.bytes, 0, c.bytes.size(), keys);
        if (decoder.Pending()) decoder.Expire(keys);
        EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
    }
}

// The editing keys as each emulator sends them, recorded from the real emulator (xdotool under Xvfb) with the
// keypad in transmit mode (the description's smkx, as the program sets it) and without, in this order: Insert,
// Delete, Home, End, Left, Right, Up, Down, PgUp, PgDn, Shift-Left, Ctrl-Left, Ctrl-Right, Ctrl-End, Shift-Tab,
// Shift-Home and the keypad's Home (Num Lock off). The described keys are those of the emulator's description
// that the built-in table lacks.
struct EmulatorKeys {
    const char* emulator;
    bool keypadTransmit;
    std::vector<std::string> sent;
    std::vector<Capabilities::DescribedKey> described;
};

std::vector<std::string> Sequences(std::initializer_list<const char*> rests) {
    std::vector<std::string> sequences;
    for (const char* rest : rests) sequences.push_back(rest[0] == '\0' ? std::string() : E(rest));
    return sequences;
}

TEST(KeyDecoderTest, EveryEmulatorsEditingKeysAreTheKeyTables) {
    const std::vector<Capabilities::DescribedKey> rxvtKeypad = {{E("Ow"), NamedKey::Home, 0}};
    const std::vector<Capabilities::DescribedKey> xtermKeypad = {{E("Ow"), NamedKey::Home, 0}};
    const EmulatorKeys emulators[] = {
        {"xterm", true,
         Sequences({"[2~", "[3~", "OH", "OF", "OD", "OC", "OA", "OB", "[5~", "[6~", "[1;2D", "[1;5D", "[1;5C", "[1;5F",
                    "[Z", "[1;2H", "OH"}),
         xtermKeypad},
        {"xterm", false,
         Sequences({"[2~", "[3~", "[H", "[F", "[D", "[C", "[A", "[B", "[5~", "[6~", "[1;2D", "[1;5D", "[1;5C", "[1;5F",
                    "[Z", "[1;2H", "[H"}),
         xtermKeypad},
        {"st",
         true,
         Sequences({"[2~", "[3~", "[1~", "[4~", "OD", "OC", "OA", "OB", "[5~", "[6~", "[1;2D", "[1;5D", "[1;5C",
                    "[1;5F", "[Z", "[1;2H", "[1~"}),
         {}},
        {"rxvt-unicode", true,
         Sequences({"[2~", "[3~", "[7~", "[8~", "[D", "[C", "[A", "[B", "[5~", "[6~", "[d", "Od", "Oc", "[8^", "[Z",
                    "[7$", "Ow"}),
         rxvtKeypad},
        {"rxvt-unicode", false,
         Sequences({"[2~", "[3~", "[7~", "[8~", "[D", "[C", "[A", "[B", "[5~", "[6~", "[d", "Od", "Oc", "[8^", "[Z",
                    "[7$", "[7~"}),
         rxvtKeypad},
        {"kitty",
         true,
         Sequences({"[2~", "[3~", "OH", "OF", "OD", "OC", "OA", "OB", "[5~", "[6~", "[1;2D", "[1;5D", "[1;5C", "[1;5F",
                    "[Z", "[1;2H", "OH"}),
         {}},
        {"VTE (lxterminal)", true,
         Sequences({"[2~", "[3~", "OH", "OF", "OD", "OC", "OA", "OB", "[5~", "[6~", "[1;2D", "[1;5D", "[1;5C", "[1;5F",
                    "[Z", "\0", "OH"}),
         xtermKeypad},
        {"mlterm", true,
         Sequences({"[2~", "[3~", "OH", "OF", "OD", "OC", "OA", "OB", "[5~", "[6~", "[1;2D", "[1;5D", "[1;5C", "[1;5F",
                    "[Z", "[1;2H", "Ow"}),
         xtermKeypad},
    };
    const Keys meanings = {kKeyInsert,    kKeyDelete,     kKeyHome, kKeyEnd,  kKeyLeft, kKeyRight,
                           kKeyBell,      kKeyBell,       kKeyBell, kKeyBell, kKeyLeft, kKeyWordLeft,
                           kKeyWordRight, kKeyEraseToEnd, kKeyBell, kKeyHome, kKeyHome};
    for (const EmulatorKeys& emulator : emulators) {
        ASSERT_EQ(emulator.sent.size(), meanings.size()) << emulator.emulator;
        for (std::size_t i = 0; i < meanings.size(); ++i) {
            if (emulator.sent[i].empty()) continue;  // VTE sends nothing for Shift-Home
            KeyDecoder decoder(emulator.described);
            Keys keys;
            FeedAll(decoder, emulator.sent[i], 0, emulator.sent[i].size(), keys);
            EXPECT_FALSE(decoder.Pending());
            EXPECT_EQ(keys, Keys{meanings[i]}) << emulator.emulator << (emulator.keypadTransmit ? " keypad" : " local")
                                               << ", key " << i << ": " << testing::PrintToString(emulator.sent[i]);
        }
    }
}

// Outside keypad mode st sends forms of its own for Insert, Delete, Ctrl-End and Shift-Home, which its description
// does not give: that is why the program puts the keypad in transmit mode.
TEST(KeyDecoderTest, StOutsideKeypadModeSendsFormsNoDescriptionGives) {
    for (const std::string& sent : {E("[4h"), E("[J"), E("[2J")}) {
        KeyDecoder decoder;
        Keys keys;
        FeedAll(decoder, sent, 0, sent.size(), keys);
        EXPECT_EQ(keys, Keys{}) << testing::PrintToString(sent);
    }
    KeyDecoder decoder;
    Keys keys;
    FeedAll(decoder, E("[P"), 0, 3, keys);
    EXPECT_EQ(keys, Keys{kKeyNoAction}) << "the built-in table's F1";
}

TEST(KeyDecoderTest, EscapeDelayAsCursesProgramsTakeIt) {
    struct Case {
        const char* value;
        long long milliseconds;
    };
    const Case cases[] = {
        {nullptr, 25},
        {"", 25},
        {"100", 100},
        {"0", 0},
        {"10000", 10000},
        {"10001", 25},
        {"-5", 25},
        {"12ms", 25},
        {" 50", 25},
        {"1e3", 25},
        {"99999999999999999999", 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeTimeoutFrom(c.value).count(), c.milliseconds) << (c.value != nullptr ? c.value : "unset");
    }
}

}  // namespace
}  // namespace chill::terminal
