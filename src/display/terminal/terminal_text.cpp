#include "display/terminal/terminal_text.h"

#include "display/terminal/render/cell_picture.h"
#include "display/terminal/render/terminal_sequences.h"
#include "machine/cp437.h"

namespace starfield {

namespace {

// The terminal colour numbers of the adapter's colours: they differ in the
// order of red and blue.
constexpr int kAnsiOfAdapter[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string attributeSgr(std::uint8_t attribute) {
    // The adapter's normal text, light grey on black, is the terminal's own
    // text: its own colours, light theme or dark.
    if (attribute == 0x07) return "\x1b[0m";
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    std::string sgr(kResetColoursThen);
    const int f = kAnsiOfAdapter[foreground & 7];
    appendDecimal(sgr, foreground >= 8 ? 90 + f : 30 + f);
    if (background != 0) {
        sgr += ';';
        appendDecimal(sgr, 40 + kAnsiOfAdapter[background]);
    }
    if (attribute & 0x80) sgr.append(";5");
    sgr += "m";
    return sgr;
}

void appendTextWrite(std::string& out, const TextWrite& write, int& lastAttribute, bool unicode,
                     bool colours) {
    if (write.lineEndBefore) out += kNewLine;
    if (colours && !write.text.empty() && lastAttribute != write.attribute) {
        out += attributeSgr(write.attribute);
        lastAttribute = write.attribute;
    }
    for (const char c : write.text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else if (unicode) {
            appendUtf8(out, cp437ToUnicode(byte));
        } else {
            out += byte < 0x20 || (byte >= 0x7F && byte < 0xA0) ? ' ' : c;  // no controls
        }
    }
    if (write.lineEndAfter) out += kNewLine;
}

}  // namespace starfield
