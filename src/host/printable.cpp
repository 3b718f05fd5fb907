#include "host/printable.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/utf8.h"

namespace starfield {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string escapedByte(unsigned char byte) {
    switch (byte) {
        case 0x1B: return "\\e";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            return escaped;
        }
    }
}

// One piece of the shown text: an escape, or a character as it is, with
// the columns it takes.
struct ShownPiece {
    std::string text;
    std::size_t columns = 0;
};

void addEscaped(std::vector<ShownPiece>& pieces, std::string_view bytes) {
    for (const char c : bytes) {
        std::string escaped = escapedByte(static_cast<unsigned char>(c));
        const std::size_t columns = escaped.size();
        pieces.push_back({std::move(escaped), columns});
    }
}

// C0, DEL and C1 are controls in every character set.
bool control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::vector<ShownPiece> shownPieces(std::string_view text, CharacterSet set) {
    std::vector<ShownPiece> pieces;
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        if (set == CharacterSet::utf8 && byte >= 0x80) {
            // A character that is not a C1 control goes as it is; a C1 one
            // and bytes that are no character at all are escaped byte by byte.
            const Utf8Character decoded = decodeUtf8Character(text);
            const std::string_view bytes = text.substr(0, decoded.length);
            if (decoded.character && !control(*decoded.character)) {
                pieces.push_back({std::string(bytes), 1});
            } else {
                addEscaped(pieces, bytes);
            }
            text.remove_prefix(decoded.length);
            continue;
        }
        const bool shown =
            byte >= 0x80 ? set == CharacterSet::eightBit && !control(byte) : !control(byte);
        if (shown) {
            pieces.push_back({std::string(1, text[0]), 1});
        } else {
            addEscaped(pieces, text.substr(0, 1));
        }
        text.remove_prefix(1);
    }
    return pieces;
}

}  // namespace

CharacterSet characterSetOf(std::string_view name) {
    if (contains(name, "UTF-8") || contains(name, "utf8") || contains(name, "UTF8") ||
        contains(name, "utf-8")) {
        return CharacterSet::utf8;
    }
    // A name with no codeset of its own (de_DE) is one of the 8-bit sets.
    if (name.empty() || name == "C" || name == "POSIX" || name.substr(0, 2) == "C.") {
        return CharacterSet::ascii;
    }
    return CharacterSet::eightBit;
}

CharacterSet userCharacterSet() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return characterSetOf(value);
    }
    return CharacterSet::ascii;
}

std::string printable(std::string_view text, CharacterSet set, std::size_t maxColumns) {
    const std::vector<ShownPiece> pieces = shownPieces(text, set);
    std::size_t columns = 0;
    for (const ShownPiece& piece : pieces) columns += piece.columns;
    static constexpr std::string_view kCut = "...";
    const bool cut = columns > maxColumns;
    const std::size_t room = !cut                       ? columns
                             : maxColumns > kCut.size() ? maxColumns - kCut.size()
                                                        : 0;
    std::string shown;
    shown.reserve(text.size());
    columns = 0;
    for (const ShownPiece& piece : pieces) {
        if (columns + piece.columns > room) break;
        shown += piece.text;
        columns += piece.columns;
    }
    if (cut) shown += kCut;
    return shown;
}

std::string printable(std::string_view text, std::size_t maxColumns) {
    return printable(text, userCharacterSet(), maxColumns);
}

}  // namespace starfield
