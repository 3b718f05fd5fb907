#pragma once
// One line of progress on standard error while a headless run records, as
// command-line encoders show theirs: the pictures recorded, the length of
// the recording and the bytes written, drawn over itself a few times a
// second and cleared at the end. Only a terminal gets it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace starfield {

struct ProgressFigures {
    std::uint64_t pictures = 0;
    std::int64_t recordedNs = 0;  // from the first picture to the latest
    std::uint64_t bytes = 0;      // written by the recorders so far
};

// The line for the figures, at most `columns` wide.
std::string progressText(const ProgressFigures& figures, std::size_t columns);

// Shows the line on fd from now on (standard error, which is a terminal).
void startProgressLine(int fd);

// True once started and until the line is cleared for good.
bool progressLineShown();

// A picture went to the recorders at atNs (display clock), which have
// written `bytes` in all. The line is drawn again when a quarter of a
// second has passed since it last was (the first picture draws it at once).
void noteRecordedPicture(std::int64_t atNs, std::uint64_t bytes);

// Removes the line, so that a message can take its place; it comes back
// with the next picture. endProgressLine removes it for good.
void clearProgressLine();
void endProgressLine();

}  // namespace starfield
