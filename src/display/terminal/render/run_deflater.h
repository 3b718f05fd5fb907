#pragma once
// A zlib stream written by hand for data that is mostly runs of zeros: one
// deflate block with codes made for them, of literals and repeats of
// earlier bytes, which costs a few instructions a run where a general
// compressor would search every byte. Kitty edits of the star field's
// changes are of that kind.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace starfield {

// A code and its extra bits as the bits to write, and their count.
struct DeflateBits {
    std::uint32_t value = 0;
    int count = 0;
};

class RunDeflater {
public:
    // Starts the stream in `out`, which it replaces.
    explicit RunDeflater(std::vector<unsigned char>& out);

    void literals(const unsigned char* bytes, std::size_t count);
    // `count` bytes equal to those `distance` (1 to 32768) bytes before
    // them; `bytes` are their values, for the checksum.
    void repeat(std::size_t distance, const unsigned char* bytes, std::size_t count);
    // `count` zero bytes: a run of any length costs about 2 bits a 258 bytes
    // and nothing to sum.
    void zeros(std::size_t count);
    // Ends the block and appends the checksum.
    void finish();
    // Starts another stream in the same place, the last one cleared.
    void restart();
    // The bytes of the stream so far, and those it will have once the zeros
    // still owed and its end are written, at most.
    std::size_t bytes() const { return out_.size(); }
    std::size_t bytesWhenFinished() const { return out_.size() + zeros_ / 1000 + 32; }

    // The stream as it stands, to go back to: what was written after it is
    // dropped.
    struct Mark {
        std::size_t size;
        std::uint64_t bits;
        int fill;
        std::size_t zeros;
        bool lastWasZero;
        std::uint32_t sumA, sumB;
    };
    Mark mark() const { return {out_.size(), bits_, fill_, zeros_, lastWasZero_, sumA_, sumB_}; }
    void backTo(const Mark& m);

private:
    void put(std::uint32_t value, int count);
    void literalCode(unsigned byte);
    // Writes repeats of `count` bytes at the distance coded as `distance`,
    // and returns the bytes left (0 to 2) for literals.
    std::size_t repeatCodes(const DeflateBits& distance, std::size_t count);
    void flushZeros();
    void sum(const unsigned char* bytes, std::size_t count);

    std::vector<unsigned char>& out_;
    std::uint64_t bits_ = 0;
    int fill_ = 0;
    std::size_t zeros_ = 0;     // not yet written
    bool lastWasZero_ = false;  // the last byte written
    std::uint32_t sumA_ = 1;    // Adler-32
    std::uint32_t sumB_ = 0;
};

}  // namespace starfield
