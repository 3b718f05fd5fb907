#pragma once
// The SDL window and its renderer: one streaming texture that holds the
// picture last presented, drawn nearest-neighbour into the largest 4:3
// rectangle that fits the window, black around it.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/display_state.h"

namespace starfield {

class WindowScreen {
public:
    WindowScreen() = default;
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Opens the window; on failure returns why, and nothing is left open.
    std::string open(const char* title);

    // Makes the picture of the display state and shows it.
    void present(const DisplayState& display);
    // Shows the last picture again (after an expose or a resize).
    void presentAgain();
    void toggleFullScreen();
    // The renderer lost its textures: make them again from the last picture.
    void restore();

    std::uint32_t windowId() const { return windowId_; }
    SDL_Window* window() const { return window_; }
    const char* rendererName() const;

private:
    bool upload();
    void release();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    std::vector<std::uint32_t> picture_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    std::uint32_t windowId_ = 0;
    bool videoStarted_ = false;
};

}  // namespace starfield
