#pragma once
// What the web display asks of the page around it (page_library.js): the
// page draws the pictures at its animation frames, keeps the program's
// waits and brings the keys.
#include <cstdint>

extern "C" {
// Puts a picture up (R, G, B, A bytes, width x height), to be drawn at the
// page's next animation frame; a later one put up before that frame
// replaces it. held is the number of the held picture, 0 for a picture
// that was not held (text shown while the program waits for a key).
// textScreen is 1 for a text mode's screen, 0 for a graphics mode's.
void starfield_page_show(const std::uint8_t* pixels, int width, int height, int held,
                         int textScreen);
// Yields to the browser for ms milliseconds, or until a key comes when
// wakeOnKey is set; with ms -1 only a key ends the wait, and no timer runs
// meanwhile. While the page is hidden the wait goes on.
void starfield_page_wait(int ms, int wakeOnKey);
// The text on the screen now, one line a row that holds text (Unicode
// characters, length of them): the page's reader shows it as text.
void starfield_page_text(const char32_t* text, int length);
// The run has ended: the page keeps the screen, and its next key or click
// starts another run.
void starfield_page_ended();
// The command line is refused: the page shows the text instead of a run.
void starfield_page_refuse(const char* text);
// A line the page shows beside the picture: how the run differs from what
// the query asked for.
void starfield_page_note(const char* text);
// The fatal report: the page shows it beside the picture.
void starfield_page_report(const char* text, int length);
}
