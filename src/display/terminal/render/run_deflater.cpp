#include "display/terminal/render/run_deflater.h"

#include <algorithm>
#include <array>

namespace starfield {

namespace {

constexpr std::uint32_t kAdlerBase = 65521;

// The shortest length and distance of each code, and their extra bits.
constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code of `value` in a table of shortest values.
template <std::size_t N>
constexpr int codeOf(const int (&base)[N], int value) {
    int code = 0;
    while (code + 1 < static_cast<int>(N) && base[code + 1] <= value) ++code;
    return code;
}

// Huffman codes go out from their most significant bit: reversed, they go
// out as plain bits do, from the least.
constexpr std::uint32_t reversed(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i) r |= (code >> i & 1u) << (length - 1 - i);
    return r;
}

// The block's own codes (a deflate block with dynamic codes), chosen for
// data that is mostly long runs of zeros: a repeat of 258 bytes takes one
// bit and distance 1 one bit, so a run of zeros costs 2 bits a 258 bytes
// where deflate's fixed codes take 13; literals and the other repeats take
// 9 or 10 bits, distances 5 or 6 and their extra bits.
constexpr int kLiteralLengthSymbols = 286;
constexpr int kDistanceSymbols = 30;

constexpr auto kLiteralLengthBits = [] {
    std::array<std::uint8_t, kLiteralLengthSymbols> bits{};
    for (int s = 0; s < kLiteralLengthSymbols; ++s) {
        bits[static_cast<std::size_t>(s)] = s == 285 ? 1 : s <= 225 || s == 255 ? 9 : 10;
    }
    return bits;
}();

constexpr auto kDistanceBits = [] {
    std::array<std::uint8_t, kDistanceSymbols> bits{};
    for (int s = 0; s < kDistanceSymbols; ++s) {
        bits[static_cast<std::size_t>(s)] = s == 0 ? 1 : s <= 3 ? 5 : 6;
    }
    return bits;
}();

// The code lengths above, coded in the block's header with a code of their
// own: the lengths 1, 5, 6, 9 and 10 in 2 or 3 bits.
constexpr auto kCodeLengthBits = [] {
    std::array<std::uint8_t, 19> bits{};
    bits[9] = 2;
    bits[10] = 2;
    bits[6] = 2;
    bits[1] = 3;
    bits[5] = 3;
    return bits;
}();

// The order in which the header gives the code-length code's lengths.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// The canonical Huffman codes of a table of code lengths, reversed.
template <std::size_t N>
constexpr std::array<DeflateBits, N> canonicalCodes(const std::array<std::uint8_t, N>& bits) {
    int count[16] = {};
    for (const std::uint8_t b : bits) ++count[b];
    count[0] = 0;
    std::uint32_t next[16] = {};
    std::uint32_t code = 0;
    for (int b = 1; b < 16; ++b) {
        code = (code + static_cast<std::uint32_t>(count[b - 1])) << 1;
        next[b] = code;
    }
    std::array<DeflateBits, N> codes{};
    for (std::size_t s = 0; s < N; ++s) {
        const int b = bits[s];
        if (b > 0) codes[s] = DeflateBits{reversed(next[b]++, b), b};
    }
    return codes;
}

constexpr auto kLiteralLengthCodes = canonicalCodes(kLiteralLengthBits);
constexpr auto kDistanceCodes = canonicalCodes(kDistanceBits);
constexpr auto kCodeLengthCodes = canonicalCodes(kCodeLengthBits);

// The length codes with their extra bits, for lengths 3 to 258.
constexpr auto kLength = [] {
    std::array<DeflateBits, 259> table{};
    for (int length = 3; length <= 258; ++length) {
        const int code = codeOf(kLengthBase, length);
        DeflateBits b = kLiteralLengthCodes[static_cast<std::size_t>(257 + code)];
        b.value |= static_cast<std::uint32_t>(length - kLengthBase[code]) << b.count;
        b.count += kLengthExtra[code];
        table[static_cast<std::size_t>(length)] = b;
    }
    return table;
}();

// The distance code of `distance` with its extra bits.
DeflateBits distanceBits(std::size_t distance) {
    const int d = static_cast<int>(distance);
    const int code = codeOf(kDistanceBase, d);
    DeflateBits b = kDistanceCodes[static_cast<std::size_t>(code)];
    b.value |= static_cast<std::uint32_t>(d - kDistanceBase[code]) << b.count;
    b.count += kDistanceExtra[code];
    return b;
}

}  // namespace

RunDeflater::RunDeflater(std::vector<unsigned char>& out) : out_(out) { restart(); }

void RunDeflater::restart() {
    out_.clear();
    bits_ = 0;
    fill_ = 0;
    zeros_ = 0;
    lastWasZero_ = false;
    sumA_ = 1;
    sumB_ = 0;
    out_.push_back(0x78);  // deflate with a 32 kB window
    out_.push_back(0x01);  // no dictionary; the header's check bits
    put(1, 1);             // the last block
    put(2, 2);             // with codes of its own
    put(kLiteralLengthSymbols - 257, 5);
    put(kDistanceSymbols - 1, 5);
    put(19 - 4, 4);
    for (const int symbol : kCodeLengthOrder)
        put(kCodeLengthBits[static_cast<std::size_t>(symbol)], 3);
    for (const std::uint8_t b : kLiteralLengthBits)
        put(kCodeLengthCodes[b].value, kCodeLengthCodes[b].count);
    for (const std::uint8_t b : kDistanceBits)
        put(kCodeLengthCodes[b].value, kCodeLengthCodes[b].count);
}

void RunDeflater::literals(const unsigned char* bytes, std::size_t count) {
    if (count == 0) return;
    flushZeros();
    for (std::size_t i = 0; i < count; ++i) literalCode(bytes[i]);
    sum(bytes, count);
    lastWasZero_ = bytes[count - 1] == 0;
}

void RunDeflater::repeat(std::size_t distance, const unsigned char* bytes, std::size_t count) {
    if (count == 0) return;
    if (count < 3) {
        literals(bytes, count);
        return;
    }
    flushZeros();
    sum(bytes, count);
    const std::size_t left = repeatCodes(distanceBits(distance), count);
    for (std::size_t i = count - left; i < count; ++i) literalCode(bytes[i]);
    lastWasZero_ = bytes[count - 1] == 0;
}

void RunDeflater::zeros(std::size_t count) { zeros_ += count; }

void RunDeflater::backTo(const Mark& m) {
    out_.resize(m.size);
    bits_ = m.bits;
    fill_ = m.fill;
    zeros_ = m.zeros;
    lastWasZero_ = m.lastWasZero;
    sumA_ = m.sumA;
    sumB_ = m.sumB;
}

void RunDeflater::finish() {
    flushZeros();
    put(kLiteralLengthCodes[256].value, kLiteralLengthCodes[256].count);  // the end of the block
    if (fill_ > 0) out_.push_back(static_cast<unsigned char>(bits_));
    bits_ = 0;
    fill_ = 0;
    const std::uint32_t adler = sumB_ << 16 | sumA_;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out_.push_back(static_cast<unsigned char>(adler >> shift));
    }
}

// DeflateBits go out from the least significant, the Huffman codes from their most.
void RunDeflater::put(std::uint32_t value, int count) {
    bits_ |= static_cast<std::uint64_t>(value) << fill_;
    fill_ += count;
    while (fill_ >= 8) {
        out_.push_back(static_cast<unsigned char>(bits_));
        bits_ >>= 8;
        fill_ -= 8;
    }
}

void RunDeflater::literalCode(unsigned byte) {
    const DeflateBits& b = kLiteralLengthCodes[byte & 255];
    put(b.value, b.count);
}

std::size_t RunDeflater::repeatCodes(const DeflateBits& distance, std::size_t count) {
    std::size_t left = count;
    // At most 258 a code, and no tail of one or two bytes behind the last.
    const DeflateBits& longest = kLength[258];
    const std::uint32_t longestDeflateBits = longest.value | distance.value << longest.count;
    const int longestCount = longest.count + distance.count;
    while (left >= 258 + 3 || left == 258) {
        put(longestDeflateBits, longestCount);
        left -= 258;
    }
    if (left > 258) {  // 259 or 260: two shorter ones
        const DeflateBits& b = kLength[left - 3];
        put(b.value | distance.value << b.count, b.count + distance.count);
        left = 3;
    }
    if (left >= 3) {
        const DeflateBits& b = kLength[left];
        put(b.value | distance.value << b.count, b.count + distance.count);
        left = 0;
    }
    return left;
}

void RunDeflater::flushZeros() {
    if (zeros_ == 0) return;
    // Zeros leave the first sum as it is and add it to the second once each.
    sumB_ = static_cast<std::uint32_t>((sumB_ + zeros_ % kAdlerBase * sumA_) % kAdlerBase);
    std::size_t left = zeros_;
    zeros_ = 0;
    // A repeat of the zero before, once there is one.
    if (!lastWasZero_) {
        literalCode(0);
        --left;
    }
    static const DeflateBits kOneBack = distanceBits(1);
    for (left = repeatCodes(kOneBack, left); left > 0; --left) literalCode(0);
    lastWasZero_ = true;
}

void RunDeflater::sum(const unsigned char* bytes, std::size_t count) {
    // The sums reduced every 5552 bytes, the most that cannot overflow.
    while (count > 0) {
        const std::size_t n = std::min<std::size_t>(count, 5552);
        for (std::size_t i = 0; i < n; ++i) {
            sumA_ += bytes[i];
            sumB_ += sumA_;
        }
        sumA_ %= kAdlerBase;
        sumB_ %= kAdlerBase;
        bytes += n;
        count -= n;
    }
}

}  // namespace starfield
