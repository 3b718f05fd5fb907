#pragma once
// What the web display asks of the page around it (page_library.js): the
// page draws the pictures, keeps the time and brings the keys.
#include <cstdint>

extern "C" {
// Puts a picture up (RGBA bytes, width x height), to be drawn at the page's
// next animation frame. held is the number of the held picture, 0 for text
// shown while the program waits for a key.
void starfield_page_show(const std::uint8_t* pixels, int width, int height, int held);
// Yields to the browser for ms milliseconds, or until a key comes when
// wakeOnKey is set.
void starfield_page_wait(int ms, int wakeOnKey);
// The run has ended: the page keeps the screen and starts the next run.
void starfield_page_ended();
// The command line is refused: the page says why instead of running.
void starfield_page_refuse(const char* text);
}
