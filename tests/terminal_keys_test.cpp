// The terminal key decoder: real byte sequences of the common terminals,
// the lone Esc, capability answers mixed in with keys, and junk.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/terminal/key_decoder.h"
#include "display/terminal/terminal_probe.h"
#include "services/keyboard.h"

namespace starfield {

namespace {

// The decoder's times are in nanoseconds; this is one millisecond.
constexpr std::int64_t kMs = 1'000'000;

// The decoder as the display uses it: keystrokes come out, answers are collected.
struct KeyDecoderRig {
    TerminalKeyDecoder decoder;
    TerminalReplies replies;
    // Counts what the decoder hands out as an answer. Reports it swallows silently are not in it.
    std::size_t answers = 0;

    void feed(std::string_view bytes, std::int64_t nowNs) { decoder.feed(bytes, nowNs); }
    // Collects answers on the way to the next keystroke. An empty result means that no keystroke
    // is ready at this time, though answers may have been recorded during the call.
    std::optional<Keystroke> next(std::int64_t nowNs) {
        while (auto input = decoder.next(nowNs)) {
            if (input->kind == TerminalInput::Kind::keystroke) return input->keystroke;
            collectReply(replies, input->reply);
            ++answers;
        }
        return std::nullopt;
    }
    bool undecided() const { return decoder.undecided(); }
    std::int64_t decideAtNs() const { return decoder.decideAtNs(); }
    void clear() { decoder.clear(); }
    // Lets the tests check that unfinished input cannot grow without limit.
    std::size_t heldBytes() const { return decoder.heldBytes(); }
};

// An extended key as a string: a zero byte and then the code. It is built from a list of
// characters because a literal beginning with a zero would be taken as empty.
std::string ext(int code) { return std::string({'\0', static_cast<char>(code)}); }
std::string ch(int code) { return std::string(1, static_cast<char>(code)); }

// Every keystroke the bytes give, fed at once and decided after the quiet
// time, as key strings.
std::vector<std::string> keysOf(const std::string& bytes) {
    KeyDecoderRig d;
    d.feed(bytes, 0);
    std::vector<std::string> keys;
    // Asking at the quiet time, with the bytes fed at 0, also brings out a lone Esc and sequences
    // that were cut short.
    while (auto k = d.next(TerminalKeyDecoder::kQuietNs)) {
        // A keystroke that the keyboard service does not deliver still adds an entry, an empty
        // string. Callers can so tell a swallowed key from no key at all.
        keys.push_back(translateKeystroke(*k));
    }
    EXPECT_FALSE(d.undecided());
    return keys;
}

// An empty key means that exactly one keystroke is decoded and that nothing is delivered for it.
struct Case {
    const char* terminal;
    std::string bytes;
    std::string key;
};

// Kept as a separate string to be joined with +, because a letter such as the a in E + "a" would
// be read as a further hex digit inside one literal.
const std::string E = "\x1b";
const std::string CSI = "\x1b[";
const std::string SS3 = "\x1bO";

// The expected codes of the function keys lie in bands: F1 to F10 are 59 to 68, with Shift 84 to
// 93, with Ctrl 94 to 103 and with Alt 104 to 113. F11 and F12 have pairs of their own from 133 to
// 140. Shift+F5 is thus 84 + 4 = 88.
TEST(TerminalKeys, SequencesOfEachTerminal) {
    // The number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4. Alt outranks Ctrl and
    // Ctrl outranks Shift: 24;7~ is Ctrl+Alt+F12 and gives Alt's 140, 17;6~ is Ctrl+Shift+F6 and
    // gives Ctrl's 99. The rxvt rows say the same with the last byte: $ for Shift, ^ for Ctrl and
    // @ for both.
    const std::vector<Case> cases = {
        // Bytes that are keys by themselves.
        {"any", "a", "a"},
        {"any", "S", "S"},
        {"any", "\r", ch(13)},
        {"any", "\n", ch(13)},
        {"any", "\x7f", ch(8)},
        {"any", "\b", ch(8)},
        {"any", "\t", ch(9)},
        {"any", "\x01", ch(1)},
        {"any", "\x03", ch(3)},
        {"any", "\x1a", ch(26)},
        {"any", std::string(1, '\0'), ext(3)},
        {"any", E, ch(27)},
        {"any", "[", "["},
        {"any", "]", "]"},
        {"any", "s", "s"},
        // xterm
        {"xterm", SS3 + "P", ext(59)},
        {"xterm", SS3 + "Q", ext(60)},
        {"xterm", SS3 + "R", ext(61)},
        {"xterm", SS3 + "S", ext(62)},
        {"xterm", CSI + "1;2P", ext(84)},
        {"xterm", CSI + "1;5Q", ext(95)},
        {"xterm", CSI + "1;2R", ext(86)},
        {"xterm", CSI + "1;3S", ext(107)},
        {"xterm", CSI + "15~", ext(63)},
        {"xterm", CSI + "17~", ext(64)},
        {"xterm", CSI + "18~", ext(65)},
        {"xterm", CSI + "19~", ext(66)},
        {"xterm", CSI + "20~", ext(67)},
        {"xterm", CSI + "21~", ext(68)},
        {"xterm", CSI + "23~", ext(133)},
        {"xterm", CSI + "24~", ext(134)},
        {"xterm", CSI + "15;2~", ext(88)},
        {"xterm", CSI + "21;5~", ext(103)},
        {"xterm", CSI + "18;3~", ext(110)},
        {"xterm", CSI + "23;2~", ext(135)},
        {"xterm", CSI + "24;2~", ext(136)},
        {"xterm", CSI + "23;5~", ext(137)},
        {"xterm", CSI + "24;5~", ext(138)},
        {"xterm", CSI + "23;3~", ext(139)},
        {"xterm", CSI + "24;3~", ext(140)},
        {"xterm", CSI + "24;7~", ext(140)},
        {"xterm", CSI + "A", ext(72)},
        {"xterm", CSI + "B", ext(80)},
        {"xterm", CSI + "C", ext(77)},
        {"xterm", CSI + "D", ext(75)},
        {"xterm", SS3 + "A", ext(72)},
        {"xterm", SS3 + "D", ext(75)},
        {"xterm", CSI + "1;2A", ext(72)},
        {"xterm", CSI + "1;5A", ""},
        {"xterm", CSI + "1;5B", ""},
        {"xterm", CSI + "1;3A", ""},
        {"xterm", CSI + "1;5D", ext(115)},
        {"xterm", CSI + "1;5C", ext(116)},
        {"xterm", CSI + "1;6C", ext(116)},
        {"xterm", CSI + "1;7C", ""},
        {"xterm", CSI + "H", ext(71)},
        {"xterm", CSI + "F", ext(79)},
        {"xterm", SS3 + "H", ext(71)},
        {"xterm", SS3 + "F", ext(79)},
        {"xterm", CSI + "1;5H", ext(119)},
        {"xterm", CSI + "1;5F", ext(117)},
        {"xterm", CSI + "2~", ext(82)},
        {"xterm", CSI + "3~", ext(83)},
        {"xterm", CSI + "5~", ext(73)},
        {"xterm", CSI + "6~", ext(81)},
        {"xterm", CSI + "5;5~", ext(132)},
        {"xterm", CSI + "6;5~", ext(118)},
        {"xterm", CSI + "3;2~", ext(83)},
        {"xterm", CSI + "2;5~", ""},
        {"xterm", CSI + "Z", ext(15)},
        {"xterm", CSI + "E", ""},
        {"xterm", SS3 + "1;2P", ext(84)},
        {"xterm", SS3 + "2P", ext(84)},
        {"xterm", SS3 + "5Q", ext(95)},
        {"xterm", CSI + "11~", ext(59)},
        {"xterm", CSI + "12~", ext(60)},
        {"xterm", CSI + "13~", ext(61)},
        {"xterm", CSI + "14~", ext(62)},
        {"xterm", CSI + "13;2~", ext(86)},
        // VT220 style: the Linux console, screen, tmux
        {"linux", CSI + "[A", ext(59)},
        {"linux", CSI + "[B", ext(60)},
        {"linux", CSI + "[C", ext(61)},
        {"linux", CSI + "[D", ext(62)},
        {"linux", CSI + "[E", ext(63)},
        {"linux", CSI + "17~", ext(64)},
        {"linux", CSI + "21~", ext(68)},
        {"linux", CSI + "23~", ext(133)},
        {"linux", CSI + "25~", ext(86)},
        {"linux", CSI + "26~", ext(87)},
        {"linux", CSI + "28~", ext(88)},
        {"linux", CSI + "29~", ext(89)},
        {"linux", CSI + "31~", ext(90)},
        {"linux", CSI + "34~", ext(93)},
        {"linux", CSI + "1~", ext(71)},
        {"linux", CSI + "4~", ext(79)},
        {"linux", CSI + "2~", ext(82)},
        {"linux", CSI + "3~", ext(83)},
        {"linux", CSI + "G", ""},
        {"linux", E + "a", ext(30)},
        {"linux", E + "L", ext(38)},
        {"linux", CSI + "Z", ext(15)},
        // rxvt / urxvt
        {"rxvt", CSI + "11~", ext(59)},
        {"rxvt", CSI + "14~", ext(62)},
        {"rxvt", CSI + "23~", ext(133)},
        {"rxvt", CSI + "24~", ext(134)},
        {"rxvt", CSI + "23$", ext(135)},
        {"rxvt", CSI + "24$", ext(136)},
        {"rxvt", CSI + "25~", ext(86)},
        {"rxvt", CSI + "34~", ext(93)},
        {"rxvt", CSI + "11^", ext(94)},
        {"rxvt", CSI + "21^", ext(103)},
        {"rxvt", CSI + "23^", ext(137)},
        {"rxvt", CSI + "24^", ext(138)},
        {"rxvt", CSI + "23@", ext(137)},
        {"rxvt", CSI + "24@", ext(138)},
        {"rxvt", CSI + "25^", ext(96)},
        {"rxvt", CSI + "34@", ext(103)},
        {"rxvt", CSI + "a", ext(72)},
        {"rxvt", CSI + "b", ext(80)},
        {"rxvt", CSI + "c", ext(77)},
        {"rxvt", CSI + "d", ext(75)},
        {"rxvt", SS3 + "a", ""},
        {"rxvt", SS3 + "b", ""},
        {"rxvt", SS3 + "c", ext(116)},
        {"rxvt", SS3 + "d", ext(115)},
        {"rxvt", CSI + "7~", ext(71)},
        {"rxvt", CSI + "8~", ext(79)},
        {"rxvt", CSI + "7^", ext(119)},
        {"rxvt", CSI + "8^", ext(117)},
        {"rxvt", CSI + "7$", ext(71)},
        {"rxvt", CSI + "5^", ext(132)},
        {"rxvt", CSI + "6^", ext(118)},
        {"rxvt", CSI + "2$", ext(82)},
        {"rxvt", E + CSI + "A", ""},
        {"rxvt", E + CSI + "11~", ext(104)},
        {"rxvt", E + CSI + "24~", ext(140)},
        {"rxvt", E + SS3 + "P", ext(104)},
        {"rxvt", E + "x", ext(45)},
        {"rxvt", E + "\x7f", ""},
        // tmux and screen
        {"tmux", CSI + "1~", ext(71)},
        {"tmux", CSI + "4~", ext(79)},
        {"tmux", SS3 + "A", ext(72)},
        {"tmux", SS3 + "B", ext(80)},
        {"tmux", CSI + "1;5D", ext(115)},
        {"tmux", CSI + "1;2P", ext(84)},
        {"tmux", CSI + "15;5~", ext(98)},
        {"tmux", CSI + "1;3Q", ext(105)},
        {"tmux", E + "q", ext(16)},
        {"tmux", E + "p", ext(25)},
        {"tmux", E + "m", ext(50)},
        {"tmux", E + "1", ext(120)},
        {"tmux", E + "0", ext(129)},
        {"tmux", E + "-", ext(130)},
        {"tmux", E + "=", ext(131)},
        {"screen", CSI + "5~", ext(73)},
        {"screen", SS3 + "P", ext(59)},
        // kitty (legacy keys)
        {"kitty", SS3 + "P", ext(59)},
        {"kitty", SS3 + "R", ext(61)},
        {"kitty", CSI + "1;5R", ext(96)},
        {"kitty", CSI + "1;3P", ext(104)},
        {"kitty", CSI + "1;5H", ext(119)},
        {"kitty", CSI + "6;3~", ""},
        {"kitty", E + "M", ext(50)},
        {"kitty", E + "\r", ""},
        {"kitty", E + E, ""},
        {"kitty", E + "\t", ""},
        {"kitty", E + " ", " "},
        // foot
        {"foot", CSI + "1;2S", ext(87)},
        {"foot", CSI + "20;3~", ext(112)},
        {"foot", CSI + "1;5C", ext(116)},
        {"foot", CSI + "19;2~", ext(91)},
        {"foot", SS3 + "H", ext(71)},
        // VTE (GNOME Terminal and others)
        {"vte", CSI + "1;2Q", ext(85)},
        {"vte", CSI + "21;5~", ext(103)},
        {"vte", CSI + "1;3D", ""},
        {"vte", SS3 + "F", ext(79)},
        {"vte", CSI + "17;6~", ext(99)},
        {"vte", CSI + "1;4P", ext(104)},
        // Sequences without a key are consumed whole.
        {"none", CSI + "99~", ""},
        {"none", CSI + "200~", ""},
        {"none", CSI + "1;5X", ""},
        {"none", SS3 + "z", ""},
        {"none", CSI + "[Z", ""},
    };
    for (const Case& c : cases) {
        const auto keys = keysOf(c.bytes);
        // One keystroke exactly: none would lose a key, and more would mean that part of a
        // sequence came through as typed characters. The check must stop the test, as the next
        // line reads element 0.
        ASSERT_EQ(keys.size(), 1u) << c.terminal << " " << testing::PrintToString(c.bytes);
        EXPECT_EQ(keys[0], c.key) << c.terminal << " " << testing::PrintToString(c.bytes);
    }
}

// The keystrokes themselves for keys the service does not deliver: the
// codes are the PC's, and the service decides.
TEST(TerminalKeys, ExtendedCodesAsThePcReportsThem) {
    // Some of these are Alt with a character that also opens a sequence: [ , ], O and _. With
    // nothing after them they can be told from a sequence only by the quiet time, and then give
    // Alt's codes, such as 26 for [ and 24 for O.
    const std::vector<std::pair<std::string, int>> cases = {
        {CSI + "1;5A", 141}, {CSI + "1;5B", 145}, {CSI + "2;5~", 146}, {CSI + "3;5~", 147},
        {CSI + "1;3A", 152}, {CSI + "1;3H", 151}, {CSI + "6;3~", 161}, {E + E, 1},
        {E + "\x7f", 14},    {E + "\r", 28},      {E + "\t", 165},     {E + "[", 26},
        {E + "]", 27},       {E + ";", 39},       {E + "/", 53},       {CSI + "E", 76},
        {CSI + "1;5E", 143}, {E + "O", 24},       {E + "_", 130},      {E + "\x01", 30},
    };
    for (const auto& [bytes, code] : cases) {
        KeyDecoderRig d;
        d.feed(bytes, 0);
        // Asked at the quiet time, because at time 0 the pairs that could still grow would give
        // nothing yet.
        const auto k = d.next(TerminalKeyDecoder::kQuietNs);
        ASSERT_TRUE(k) << testing::PrintToString(bytes);
        // A zero character marks the keystroke as extended; the code is then in the other field.
        EXPECT_EQ(k->character, 0) << testing::PrintToString(bytes);
        EXPECT_EQ(k->extended, code) << testing::PrintToString(bytes);
        // The Esc and the byte after it form one keystroke, with nothing left over.
        EXPECT_FALSE(d.next(TerminalKeyDecoder::kQuietNs));
    }
}

TEST(TerminalKeys, LoneEscIsDecidedAfterTheQuietTime) {
    KeyDecoderRig d;
    // Starts at 100 ms and not at 0, so a deadline counted from zero instead of from the byte's
    // arrival would be noticed.
    d.feed(E, 100 * kMs);
    EXPECT_FALSE(d.next(100 * kMs));
    EXPECT_TRUE(d.undecided());
    EXPECT_EQ(d.decideAtNs(), 100 * kMs + TerminalKeyDecoder::kQuietNs);
    // One nanosecond early the Esc is still held; at the deadline itself it is given out. The
    // limit therefore belongs to the decided side.
    EXPECT_FALSE(d.next(d.decideAtNs() - 1));
    const auto k = d.next(d.decideAtNs());
    ASSERT_TRUE(k);
    EXPECT_EQ(translateKeystroke(*k), ch(27));
    EXPECT_FALSE(d.undecided());
    // The Esc comes out once, even when the same time is asked for again.
    EXPECT_FALSE(d.next(d.decideAtNs()));
}

TEST(TerminalKeys, EscFollowedWithinTheQuietTimeStartsASequence) {
    KeyDecoderRig d;
    d.feed(E, 0);
    d.feed("[", 20 * kMs);
    EXPECT_EQ(d.decideAtNs(), 20 * kMs + TerminalKeyDecoder::kQuietNs);  // each byte restarts it
    // 60 ms have passed since the Esc but only 40 since the bracket, and it is the gap since the
    // last byte that counts.
    EXPECT_FALSE(d.next(60 * kMs));
    d.feed("1;5", 60 * kMs);
    // The sequence takes 100 ms in all, with gaps of 20, 40 and 40 ms, and is still read as one
    // key: Ctrl+Left, code 115.
    d.feed("D", 100 * kMs);
    // The D ends the sequence, so the key is there at the same moment, without a wait.
    auto k = d.next(100 * kMs);
    ASSERT_TRUE(k);
    EXPECT_EQ(translateKeystroke(*k), ext(115));

    d.feed(E, 200 * kMs);
    d.feed("x", 210 * kMs);  // Alt+X
    // Esc and x cannot be the start of anything longer, so this pair is also decided at once.
    k = d.next(210 * kMs);
    ASSERT_TRUE(k);
    EXPECT_EQ(translateKeystroke(*k), ext(45));
    EXPECT_FALSE(d.undecided());
}

TEST(TerminalKeys, EscFollowedAfterTheQuietTimeIsEscThenTheKey) {
    KeyDecoderRig d;
    d.feed(E, 0);
    // The feed itself has to settle the overdue Esc before it takes in the new byte. Otherwise the
    // two would join into Alt+X, though the quiet time had run out between them.
    d.feed("x", TerminalKeyDecoder::kQuietNs);  // not polled in between
    auto k = d.next(TerminalKeyDecoder::kQuietNs);
    ASSERT_TRUE(k);
    EXPECT_EQ(translateKeystroke(*k), ch(27));
    k = d.next(TerminalKeyDecoder::kQuietNs);
    ASSERT_TRUE(k);
    EXPECT_EQ(translateKeystroke(*k), "x");

    // A sequence that stops short is consumed once the time is up.
    d.feed(CSI + "1;", 0);
    // The three bytes are held until the time is up, since a final byte could still make a key of
    // them.
    EXPECT_FALSE(d.next(TerminalKeyDecoder::kQuietNs - 1));
    k = d.next(TerminalKeyDecoder::kQuietNs);
    ASSERT_TRUE(k);
    // What comes out is one keystroke without a string. The bracket, the 1 and the semicolon must
    // not appear as typed characters.
    EXPECT_EQ(translateKeystroke(*k), "");
    EXPECT_FALSE(d.undecided());
}

TEST(TerminalKeys, OneKeystrokePerCallInOrder) {
    KeyDecoderRig d;
    // Five complete keys in one read and an Esc that is not yet decided. Reading at time 0 shows
    // that complete sequences do not wait.
    d.feed("a" + CSI + "A" + SS3 + "P" + "\x1b[1;5D" + "b" + E, 0);
    std::vector<std::string> keys;
    while (auto k = d.next(0)) keys.push_back(translateKeystroke(*k));
    EXPECT_EQ(keys, (std::vector<std::string>{"a", ext(72), ext(59), ext(115), "b"}));
    EXPECT_TRUE(d.undecided());  // the trailing Esc waits
    // The keys in front do not decide the Esc; it takes the quiet time like a lone one.
    const auto k = d.next(TerminalKeyDecoder::kQuietNs);
    ASSERT_TRUE(k);
    EXPECT_EQ(translateKeystroke(*k), ch(27));

    d.feed("xyz", 0);
    // Keys already decoded but not yet read are dropped too.
    d.clear();
    // Asked at the quiet time, so anything that clear had left undecided would show up here.
    EXPECT_FALSE(d.next(TerminalKeyDecoder::kQuietNs));
}

// A complete answer to the primary attributes query. What gets recorded is the part between the
// question mark and the c.
const std::string kReplies = CSI + "?62;4;22c";

TEST(TerminalKeys, RepliesAreSwallowedAndRecorded) {
    // Four typed letters with reports in between: a graphics answer, two mode reports, three size
    // reports and the primary attributes. No letter may be lost or joined to a report.
    const std::string bytes = "a" + E + "_Gi=31;OK" + E + "\\" + "b" + CSI + "?2026;2$y" + CSI +
                              "6;16;8t" + CSI + "?1;2$y" + CSI + "4;400;640t" + "c" + CSI +
                              "8;24;80t" + kReplies + "d";
    // Fed at once and fed byte by byte, with no pause long enough to matter.
    for (const bool byteByByte : {false, true}) {
        KeyDecoderRig d;
        if (byteByByte) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // One millisecond between bytes, far less than the quiet time, so no report is cut
                // in two.
                d.feed(bytes.substr(i, 1), static_cast<std::int64_t>(i) * kMs);
            }
        } else {
            d.feed(bytes, 0);
        }
        // Joined into one string, so that any byte leaking out of a report would show between the
        // letters.
        std::string keys;
        while (auto k = d.next(0)) keys += translateKeystroke(*k);
        EXPECT_EQ(keys, "abcd");
        const TerminalReplies& r = d.replies;
        EXPECT_TRUE(r.primaryAttributesSeen);
        EXPECT_EQ(r.primaryAttributes, "62;4;22");
        EXPECT_TRUE(r.kittyGraphicsAnswered);
        EXPECT_TRUE(r.kittyGraphicsOk);
        // From the report on mode 2026. The one on mode 1, which follows later with the same
        // value, does not disturb it.
        EXPECT_EQ(r.synchronizedOutputMode, 2);
        // Height first, as the report sends it: 6;16;8t is 16 high and 8 wide.
        EXPECT_EQ(r.cellSizePixels, (std::pair{16, 8}));
        EXPECT_EQ(r.textAreaPixels, (std::pair{400, 640}));
        // Graphics, mode 2026, cell size, text area and attributes. The report on mode 1 and the
        // one on the size in characters (8;24;80t) are swallowed without being counted.
        EXPECT_EQ(d.answers, 5u);
    }
}

// Each picture is followed by a primary attributes query, so answers keep
// coming while keys are typed: an Esc right before one stays an Esc, and
// every answer is counted once.
TEST(TerminalKeys, EscRightBeforeAnAnswerIsEsc) {
    for (const bool byteByByte : {false, true}) {
        // The bare decoder is used in place of the rig so that the test can count one kind of
        // answer by itself.
        TerminalKeyDecoder d;
        // An Esc directly before an answer gives the bytes ESC ESC [, which is also how rxvt
        // begins Alt with a cursor key. The question mark after them shows that an answer follows,
        // so the first Esc is a key of its own.
        const std::string bytes = E + kReplies + "a" + E + kReplies + kReplies + E;
        if (byteByByte) {
            // Every byte arrives at time 0, so the decision must come from the bytes and cannot
            // come from a pause.
            for (std::size_t i = 0; i < bytes.size(); ++i) d.feed(bytes.substr(i, 1), 0);
        } else {
            d.feed(bytes, 0);
        }
        std::vector<std::string> keys;
        int answers = 0;
        // Reads until the decoder has nothing more at the given time, sorting keys from answers.
        auto take = [&](std::int64_t now) {
            while (auto input = d.next(now)) {
                if (input->kind == TerminalInput::Kind::keystroke) {
                    keys.push_back(translateKeystroke(input->keystroke));
                } else if (input->reply.kind == TerminalReply::Kind::primaryAttributes) {
                    ++answers;
                }
            }
        };
        take(0);
        // For the last Esc, which has nothing after it and is decided by the quiet time alone.
        take(TerminalKeyDecoder::kQuietNs);
        EXPECT_EQ(keys, (std::vector<std::string>{ch(27), "a", ch(27), ch(27)})) << byteByByte;
        // One for each kReplies in the bytes; the two that stand back to back are counted apart.
        EXPECT_EQ(answers, 3);
    }
}

TEST(TerminalKeys, KittyGraphicsRefused) {
    KeyDecoderRig d;
    // Any text but OK after the semicolon is a refusal. The error text is made of ordinary
    // letters, so a decoder that lost track of the string would turn it into keys.
    d.feed(E + "_Gi=31;ENOENT:no such file" + E + "\\" + kReplies, 0);
    // No keystroke may come out, but this call is also the one that collects the answers checked
    // below.
    EXPECT_FALSE(d.next(0));
    EXPECT_TRUE(d.replies.kittyGraphicsAnswered);
    EXPECT_FALSE(d.replies.kittyGraphicsOk);
    EXPECT_TRUE(d.replies.primaryAttributesSeen);
}

TEST(TerminalKeys, ModifiedF3AndCursorReportsNoOneAskedFor) {
    KeyDecoderRig d;
    // CSI 1;2R can mean Shift+F3 or a cursor in row 1, column 2, and it is taken as the key.
    // 24;80R does not begin with 1 and ?12;40R has a question mark, so these two can only be
    // position reports.
    d.feed(CSI + "1;2R" + "x" + CSI + "1;5R" + CSI + "24;80R" + CSI + "?12;40R" + "y", 0);
    std::vector<std::string> keys;
    while (auto k = d.next(0)) keys.push_back(translateKeystroke(*k));
    // Shift+F3 and Ctrl+F3; the position reports are swallowed, no answers.
    EXPECT_EQ(keys, (std::vector<std::string>{ext(86), "x", ext(96), "y"}));
    EXPECT_EQ(d.answers, 0u);
}

TEST(TerminalKeys, Utf8BecomesCodePage437) {
    // Each character gives one keystroke, with an empty string when code page 437 lacks it or the
    // bytes are malformed. A broken character does not take the next byte with it: after 0xC3 the
    // d is still a key. The literals are split because a, b, c and d would count as hex digits.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"\xc3\xa9", {ch(130)}},                   // é
        {"\xc2\xa3", {ch(156)}},                   // £
        {"\xe2\x96\x91", {ch(176)}},               // ░
        {"\xc3\x87\xc2\xa0", {ch(128), ch(255)}},  // Ç, no-break space
        {"\xe2\x82\xac"
         "a",
         {"", "a"}},  // € has no byte
        {"\xf0\x9f\x98\x80"
         "b",
         {"", "b"}},  // an emoji neither
        {"\x80"
         "c",
         {"", "c"}},  // a stray continuation byte
        {"\xc3"
         "d",
         {"", "d"}},             // broken off
        {"\xe0\x80\xaf", {""}},  // overlong '/'
        {"\xed\xa0\x80", {""}},  // a surrogate
        {E + "\xc3\xa9", {""}},  // Alt+é
        {"\xc3", {""}},          // cut short, then quiet
    };
    for (const auto& [bytes, expected] : cases) {
        // keysOf asks at the quiet time, which the last row needs: its single byte waits for a
        // second one that does not come.
        EXPECT_EQ(keysOf(bytes), expected) << testing::PrintToString(bytes);
    }
    KeyDecoderRig d;  // split between reads
    d.feed("\xe2\x96", 0);
    // Two of three bytes are there, so nothing comes out yet, not even an empty keystroke.
    EXPECT_FALSE(d.next(10 * kMs));
    d.feed("\x93", 10 * kMs);
    const auto k = d.next(10 * kMs);
    ASSERT_TRUE(k);
    // The three bytes together are the dark shade, U+2593, which is 178 in code page 437.
    EXPECT_EQ(translateKeystroke(*k), ch(178));
}

TEST(TerminalKeys, OverlongSequencesAreConsumedWhole) {
    // The sequence ends in A like a cursor key but is too long to be one, so it gives one empty
    // keystroke. Its end must still be found, or the rest of the digits would be typed; the x
    // shows that it was.
    EXPECT_EQ(keysOf(CSI + std::string(5000, '1') + "A" + "x"),
              (std::vector<std::string>{"", "x"}));
    EXPECT_EQ(keysOf(SS3 + std::string(5000, ';') + "P" + "x"),
              (std::vector<std::string>{"", "x"}));
    // An overlong string of the graphics kind gives no keystroke at all, not even an empty one,
    // because it is an answer and not a key.
    EXPECT_EQ(keysOf(E + "_G" + std::string(50000, 's') + E + "\\" + "x"),
              (std::vector<std::string>{"x"}));
    KeyDecoderRig d;  // held bytes stay bounded while it comes in
    d.feed(CSI, 0);
    for (int i = 0; i < 1000; ++i) {
        d.feed("12;", 0);
        // 3000 bytes come in without a final byte, and at no point may more than 64 be held. The
        // check stands inside the loop so that a passing peak is seen as well.
        ASSERT_LE(d.heldBytes(), 64u);
    }
}

TEST(TerminalKeys, TypeAheadIsBounded) {
    KeyDecoderRig d;
    // Far more keys than the queue takes, fed before the first one is read.
    d.feed(std::string(10000, 'k'), 0);
    std::size_t n = 0;
    while (d.next(0)) ++n;
    // The surplus is dropped: exactly the limit can be read, and the loop ends.
    EXPECT_EQ(n, TerminalKeyDecoder::kTypeAheadLimit);
}

TEST(TerminalKeys, EscAfterABurstIsKeptInThePlaceOfTheNewestKey) {
    KeyDecoderRig d;
    // When the Esc arrives the queue is already full of k, and the Esc itself is still undecided.
    d.feed(std::string(10000, 'k') + E, 0);
    d.feed("z", TerminalKeyDecoder::kQuietNs);  // the lone Esc is decided, and z finds no room
    std::vector<Keystroke> keys;
    while (auto k = d.next(TerminalKeyDecoder::kQuietNs)) keys.push_back(*k);
    // The count stays at the limit, so the Esc has replaced a key and was not added on top.
    ASSERT_EQ(keys.size(), TerminalKeyDecoder::kTypeAheadLimit);
    EXPECT_EQ(keys.back().character, 27);
    // Just the newest k made room; the one before it is still there.
    EXPECT_EQ(keys[keys.size() - 2].character, 'k');
}

// Random bytes, rich in the bytes sequences are made of, in random pieces
// and at random times: every byte is decided in the end, memory stays
// bounded, and the pieces give what the whole gives when no pause ends a
// sequence early.
TEST(TerminalKeys, RandomBytes) {
    // A fixed seed, so the generator gives the same numbers on each run and a failure can be
    // looked at again.
    std::mt19937 random(20240601);
    // Repeated characters are drawn more often: Esc stands here three times and the bracket twice,
    // which makes sequences likely. The second part holds bytes of UTF-8 characters, whole and
    // broken.
    const std::string alphabet =
        "\x1b\x1b\x1b[[O_G\\;;0123456789~$^@ABCDPQRSHFZacdt?y\x7f\r"
        "\xc3\xa9\xe2\x96\x80\x9f\xf0";
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // The whole feed queues its keys before any is read. A round that gave more keys than the
        // type-ahead limit would lose some there but not in the pieces, which are read as they
        // come.
        const int length = std::uniform_int_distribution<int>(1, 250)(random);
        for (int i = 0; i < length; ++i) {
            // One byte in four can have any value; the others come from the alphabet.
            bytes.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                              : alphabet[random() % alphabet.size()]);
        }
        // The same bytes go to three decoders: in one feed, in pieces without any time passing,
        // and in pieces with pauses.
        KeyDecoderRig whole, pieces, paused;
        whole.feed(bytes, 0);
        std::vector<std::string> fromWhole, fromPieces;
        while (auto k = whole.next(TerminalKeyDecoder::kQuietNs)) {
            fromWhole.push_back(translateKeystroke(*k));
        }
        std::int64_t now = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            // One to eight bytes, cut to what is left, so the last piece ends exactly at the end
            // of the bytes.
            const std::size_t n = std::min<std::size_t>(1 + random() % 8, bytes.size() - at);
            // Always time 0, here and in the reads below, so the quiet time cannot run out between
            // two pieces.
            pieces.feed(std::string_view(bytes).substr(at, n), 0);
            paused.feed(std::string_view(bytes).substr(at, n), now);
            at += n;
            // Checked after each piece, before the keys are read.
            ASSERT_LE(pieces.heldBytes(), 1024u);
            while (auto k = pieces.next(0)) fromPieces.push_back(translateKeystroke(*k));
            // Pauses of 0 to 79 ms, so that a sequence may be cut at any byte and go on after a
            // wait.
            now += static_cast<std::int64_t>(random() % 80) * kMs;
            // At most three keys are taken per piece, so unread keys can pile up while new bytes
            // arrive. The call in the condition does the work and the body stays empty.
            for (int i = 0; i < 3 && paused.next(now); ++i) {
            }
        }
        // Now the quiet time is over for the pieces as well, which brings out what was left
        // undecided at the end.
        while (auto k = pieces.next(TerminalKeyDecoder::kQuietNs)) {
            fromPieces.push_back(translateKeystroke(*k));
        }
        // Where a read happens to split the bytes must make no difference to the keys. This can be
        // demanded because neither decoder saw a pause before its last byte.
        EXPECT_EQ(fromPieces, fromWhole) << testing::PrintToString(bytes);
        // The paused keys are read but not compared, since a pause may rightly turn a started
        // sequence into other keys.
        while (paused.next(now + TerminalKeyDecoder::kQuietNs)) {
        }
        // Once the quiet time has passed and the keys are read, none of the three may still wait
        // for more bytes, whatever the input was.
        EXPECT_FALSE(whole.undecided());
        EXPECT_FALSE(pieces.undecided());
        EXPECT_FALSE(paused.undecided());
    }
}

}  // namespace

}  // namespace starfield
