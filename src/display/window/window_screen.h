#pragma once
// The SDL window: the picture last presented, scaled by the program itself
// nearest-neighbour into the largest 4:3 rectangle that fits the window,
// black around it. Without a graphics processor it goes straight into the
// window's own pixels, which SDL only puts on view; with one, into a
// streaming texture of the window's size that the renderer only copies.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/shared/monitor_picture.h"
#include "machine/display_state.h"

namespace starfield {

class WindowScreen {
public:
    WindowScreen() = default;
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Opens the window (with fullScreen full screen on the monitor the
    // pointer is on, and every other monitor covered by a black window); on
    // failure returns why, and nothing is left open.
    std::string open(const char* title, bool fullScreen = false);
    // Draws in an X window that the run is given (by id, or the root
    // window) instead; on failure returns why.
    std::string adopt(std::uint32_t windowId, bool root);
    // The window is one the run was given.
    bool given() const { return given_; }
    void hidePointer();

    // Makes the picture of the display state and draws it, not yet on view.
    void render(const DisplayState& display);
    // Puts what render() drew on view.
    void show();
    // Makes the picture of the display state and shows it.
    void present(const DisplayState& display) {
        render(display);
        show();
    }
    // Shows the last picture again (after an expose or a resize).
    void presentAgain();
    void toggleFullScreen();
    // A window of its own made smaller than 320 x 240 (where no window
    // manager holds it to its least size) grows back to it.
    void keepLeastSize();
    // The renderer lost its textures: make them again from the last picture.
    void restore();

    SDL_Window* window() const { return window_; }
    // The event's window is one of the black ones on the other monitors
    // (drawn black again, as its expose may ask): nothing else concerns it.
    bool isDarkWindow(std::uint32_t windowId);

private:
    // The hints and the video subsystem; x11Only for a given X window.
    std::string startVideo(bool x11Only);
    // Scales the last picture into the texture and copies it to the
    // renderer's output; false when there is nothing to show. changesOnly:
    // what the window already shows may stay.
    bool draw(bool changesOnly);
    // The same without a renderer: into the window's own pixels.
    bool drawIntoWindow(bool changesOnly);
    // Scales into the window's pixels the picture pixels that differ from
    // the picture on view, and notes each piece in changedRects_.
    void copyChangedPixels(std::uint32_t* pixels, int outputWidth, int outputHeight, int pitch);
    static constexpr std::size_t kMostPieces = 4096;
    void release();
    // The monitor the pointer is on.
    static int pointerMonitor();
    void darkenOtherMonitors(int monitor);
    static void darken(SDL_Window* window);

    SDL_Window* window_ = nullptr;
    std::vector<SDL_Window*> darkWindows_;  // one on each monitor but the stars'
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    std::vector<std::uint32_t> picture_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    PictureColours colours_;
    std::vector<std::uint32_t> scaled_;  // for a window of another pixel format
    // Without a renderer: the picture the window's pixels hold, and what of
    // the window goes to the display server when it is put on view.
    std::vector<std::uint32_t> onView_;
    int onViewPictureWidth_ = 0;
    const SDL_Surface* onViewSurface_ = nullptr;
    int onViewWidth_ = 0;
    int onViewHeight_ = 0;
    bool wholeWindow_ = true;
    std::vector<SDL_Rect> changedRects_;
    bool drawn_ = false;  // drawn, not yet on view
    bool videoStarted_ = false;
    bool given_ = false;
};

}  // namespace starfield
