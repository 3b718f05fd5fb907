#pragma once
// The two parts of the C++20 library the program uses that an older
// standard library lacks (the one of the web page's compiler):
// std::source_location and std::bit_cast. Where the library has them,
// these are the library's own.
#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace starfield {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// The place of a call, from the compiler's builtins as default arguments.
class SourceLocation {
public:
    static constexpr SourceLocation current(std::uint_least32_t line = __builtin_LINE(),
                                            const char* file = __builtin_FILE()) noexcept {
        SourceLocation where;
        where.line_ = line;
        where.file_ = file;
        return where;
    }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr const char* file_name() const noexcept { return file_; }

private:
    std::uint_least32_t line_ = 0;
    const char* file_ = "";
};
#endif

template <typename To, typename From>
constexpr To bitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
#endif
}

}  // namespace starfield
