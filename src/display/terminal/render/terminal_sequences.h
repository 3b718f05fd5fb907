#pragma once
// The escape sequences the program sends to the terminal, in one place, and
// the decimal numbers that go inside them.
#include <string>
#include <string_view>

namespace starfield {

constexpr char kEscape = '\x1b';
constexpr std::string_view kControlSequence = "\x1b[";    // CSI
constexpr std::string_view kStringTerminator = "\x1b\\";  // ST
constexpr std::string_view kCancel = "\x18";              // CAN: ends a sixel image cut short
constexpr std::string_view kIndex =
    "\x1b"
    "D";  // one row down
constexpr std::string_view kReverseIndex =
    "\x1b"
    "M";  // one row up
constexpr std::string_view kNewLine = "\r\n";

// Colours and the screen.
constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kResetColoursThen = "\x1b[0;";  // SGR reset, more parameters follow
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";  // DECSC
constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";  // DECRC
constexpr std::string_view kEraseLineRight = "\x1b[K";
constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
constexpr std::string_view kEndSynchronized = "\x1b[?2026l";

// The modes set for the run and put back at its end. xterm sends Alt+key as
// ESC and the key only with metaSendsEscape; its setting as found is saved
// and put back.
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeBack = "\x1b[?1036r";
constexpr std::string_view kCursorHidden = "\x1b[?25l";
constexpr std::string_view kCursorShown = "\x1b[?25h";
constexpr std::string_view kAlternateScreen = "\x1b[?1049h";
constexpr std::string_view kMainScreen = "\x1b[?1049l";

// Pixel pictures. A sixel image with P2 = 1: only the painted pixels change.
constexpr std::string_view kSixelStart = "\x1bP0;1;0q";
constexpr std::string_view kKittyStart = "\x1b_G";  // a kitty graphics command

// The queries sent at start-up.
constexpr std::string_view kKittyGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kCellSizeQuery = "\x1b[16t";
constexpr std::string_view kTextAreaQuery = "\x1b[14t";
constexpr std::string_view kSynchronizedOutputQuery = "\x1b[?2026$p";
constexpr std::string_view kPrimaryAttributesQuery = "\x1b[c";

// Appends `value` in decimal digits.
void appendDecimal(std::string& out, int value);

// Writes them at `to` (at most kMostDecimalBytes) and returns their end.
constexpr int kMostDecimalBytes = 11;
char* writeLongDecimal(char* to, int value);
inline char* writeDecimal(char* to, int value) {
    // Nearly all are colour numbers, cursor steps and counts below 1000
    // (sixel writes thousands a picture): digit by digit, here.
    if (value < 0 || value >= 1000) return writeLongDecimal(to, value);
    if (value >= 100) *to++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *to++ = static_cast<char>('0' + value / 10 % 10);
    *to++ = static_cast<char>('0' + value % 10);
    return to;
}

// How many characters appendDecimal writes for a value >= 0 (asked for
// every cursor move: comparisons, not divisions).
constexpr int decimalLength(int value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    if (value < 1000) return 3;
    int digits = 4;
    for (long long power = 10'000; value >= power; power *= 10) ++digits;
    return digits;
}

}  // namespace starfield
