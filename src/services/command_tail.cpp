/*
 * Cleans a command line in one pass: skips the blanks, then copies up to the end mark, raising
 * letters.
 */
#include "services/command_tail.h"

#include <new>

#include "host/console.h"
#include "services/run_end.h"

namespace starfield {

std::string normaliseTail(std::string_view tail) {
    std::size_t i = 0;
    while (i < tail.size() && tail[i] == ' ') ++i;
    std::string copy;
    try {
        for (; i < tail.size(); ++i) {
            const auto c = static_cast<unsigned char>(tail[i]);
            if (c == 13 || c == 0) break;
            copy.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        }
    } catch (const std::bad_alloc&) {
        // fatalError does not return, so a tail cut short by lack of memory is never handed back.
        fatalError(kOutOfStringSpace, Service::stringStore);
    }
    return copy;
}

std::string commandTail() { return normaliseTail(console().commandLine); }

}  // namespace starfield
