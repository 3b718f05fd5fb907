#include "display/window/window_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/window/picture.h"

namespace starfield {

namespace {

// The first size of the window: 4:3, large enough to see the pixels, and
// within the desktop.
void initialSize(int& width, int& height) {
    width = 960;
    height = 720;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const WindowRect fit = letterbox(usable.w * 9 / 10, usable.h * 9 / 10);
        if (fit.width < width) {
            width = std::max(fit.width, 320);
            height = std::max(fit.height, 240);
        }
    }
}

// True when the GL of the renderer draws on the CPU (Mesa's llvmpipe, say, on
// a virtual or remote display): SDL's own software renderer then costs the
// CPU several times less.
bool glDrawsOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (std::strstr(name, software)) return true;
    }
    return false;
}

SDL_Renderer* createRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (renderer && !(chosen && *chosen) && glDrawsOnCpu(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

}  // namespace

// The window lives as long as the process, and the display server removes it
// when the process ends. Tearing it down before would race: while SDL waits
// for events it wakes itself with messages to the window over a second
// connection, and one still unsent when the window is destroyed makes the
// server answer with an error that Xlib turns into exit status 1.
WindowScreen::~WindowScreen() = default;

std::string WindowScreen::open(const char* title) {
    // Signals stay the program's own: SDL would turn Ctrl+C into a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The software renderer draws into shared memory with the X server, not
    // through a GL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const bool driverChosen = set("SDL_VIDEODRIVER");
    if (!driverChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        return "cannot open a window: no display server (neither DISPLAY nor WAYLAND_DISPLAY "
               "is set)";
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string why = SDL_GetError();
        return "cannot open a window: no display server could be reached (" + why + ")";
    }
    videoStarted_ = true;
    // SDL falls back on drivers that show nothing; they are no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        release();
        return "cannot open a window: no display server could be reached";
    }
    int width = 0, height = 0;
    initialSize(width, height);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) renderer_ = createRenderer(window_);
    if (!renderer_) {
        std::string why = SDL_GetError();
        release();
        return "cannot open a window (" + why + ")";
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    SDL_StartTextInput();
    return {};
}

void WindowScreen::release() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

bool WindowScreen::upload() {
    if (!texture_ || textureWidth_ != pictureWidth_ || textureHeight_ != pictureHeight_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, pictureWidth_, pictureHeight_);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        textureWidth_ = pictureWidth_;
        textureHeight_ = pictureHeight_;
    }
    return SDL_UpdateTexture(texture_, nullptr, picture_.data(),
                             pictureWidth_ * static_cast<int>(sizeof(std::uint32_t))) == 0;
}

void WindowScreen::present(const DisplayState& display) {
    if (!renderer_) return;
    const PictureSize size = pictureSize(display);
    pictureWidth_ = size.width;
    pictureHeight_ = size.height;
    picture_.resize(static_cast<std::size_t>(size.width) * size.height);
    renderPicture(display, picture_.data());
    if (!upload()) return;
    presentAgain();
}

void WindowScreen::presentAgain() {
    if (!renderer_ || !texture_) return;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const WindowRect fit = letterbox(width, height);
    const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void WindowScreen::toggleFullScreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presentAgain();
}

void WindowScreen::restore() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (!picture_.empty() && upload()) presentAgain();
}

}  // namespace starfield
