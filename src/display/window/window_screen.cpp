#include "display/window/window_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/window/given_window.h"
#include "display/window/wayland_probe.h"
#include "display/window/window_icon.h"

namespace starfield {

namespace {

// This is the smallest window that shows every column and row of the picture.
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 240;

// The first size of the window: the largest whole multiple of 320 x 240
// within three quarters of the desktop's width and height, so that its
// pixels are as large on a dense screen as on a common one (960 x 720 on a
// 1920 x 1080 screen, 1920 x 1440 on 3840 x 2160), and never less than 320 x 240.
void initialSize(int& width, int& height) {
    int scale = 3;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        scale =
            std::max(1, std::min(usable.w * 3 / 4 / kLeastWidth, usable.h * 3 / 4 / kLeastHeight));
    }
    width = kLeastWidth * scale;
    height = kLeastHeight * scale;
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

// A graphics processor's device: without one every GL draws on the CPU.
bool graphicsDevicePresent() {
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/nvidiactl"}) {
        if (access(device, F_OK) == 0) return true;
    }
    return false;
}

// A Wayland window has no pixels of its own for SDL to fill: every picture
// goes through a renderer (GL, drawn on the CPU where there is no graphics
// processor).
bool onWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

// A renderer that draws on a graphics processor, if one is really there;
// otherwise none, and the picture goes straight into the window's own
// pixels. Only trying GL loads its drivers and their memory (some 70 MB).
SDL_Renderer* createHardwareRenderer(SDL_Window* window) {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    const bool driverChosen = chosen && *chosen;
    if (onWayland()) return SDL_CreateRenderer(window, -1, 0);
    if (driverChosen && std::strcmp(chosen, "software") == 0) return nullptr;
    if (!driverChosen && !graphicsDevicePresent()) return nullptr;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !driverChosen && glDrawsOnCpu(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer;
}

// The window's pixels take the picture's 0xAARRGGBB as they are.
bool takesArgb(const SDL_Surface& surface) {
    const std::uint32_t f = surface.format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

// The window lives as long as the process, and the display server removes it
// when the process ends. Tearing it down before would race: while SDL waits
// for events it wakes itself with messages to the window over a second
// connection, and one still unsent when the window is destroyed makes the
// server answer with an error that Xlib turns into exit status 1.
WindowScreen::~WindowScreen() = default;

std::string WindowScreen::startVideo(bool x11Only) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // Signals stay the program's own: SDL would turn Ctrl+C into a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The desktop's own screen blanking and locking go on while the stars move.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL connects to the session's message bus as it starts; with none
    // named, the bus library would start a bus of its own (dbus-launch and a
    // dbus-daemon) that outlives the run. The program needs none of it.
    if (!set("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // The software renderer draws into shared memory with the X server, not
    // through a GL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const bool driverChosen = set("SDL_VIDEODRIVER");
    if (x11Only) {
        // A window id is an X window's.
        if (!set("DISPLAY")) return "cannot draw in the given window: DISPLAY is not set";
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    } else if (!driverChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        return "no display server for a window: DISPLAY and WAYLAND_DISPLAY are unset";
    }
    if (!x11Only && sdlStartsOnWayland()) {
        if (std::string why = waylandCannotStart(); !why.empty()) return why;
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
    return {};
}

std::string WindowScreen::open(const char* title, bool fullScreen) {
    if (std::string why = startVideo(false); !why.empty()) return why;
    int width = 0, height = 0;
    initialSize(width, height);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect screen{};
    // Full screen on the monitor the pointer is on, where the user looks.
    // Full screen is the window manager's to grant; without one (or until
    // it does) the window covers the monitor by its own size.
    const int monitor = fullScreen ? pointerMonitor() : 0;
    if (fullScreen && SDL_GetDisplayBounds(monitor, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        x = screen.x;
        y = screen.y;
        width = screen.w;
        height = screen.h;
    }
    window_ = SDL_CreateWindow(title, x, y, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window_) renderer_ = createHardwareRenderer(window_);
    if (!window_ || (!renderer_ && (onWayland() || !SDL_GetWindowSurface(window_)))) {
        std::string why = SDL_GetError();
        if (why.empty()) why = window_ ? "no renderer can draw in it" : "the display refused it";
        release();
        return "cannot open a window (" + why + ")";
    }
    SDL_SetWindowMinimumSize(window_, kLeastWidth, kLeastHeight);
    // The menu's icon, for the task bar and the window's frame.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(kWindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
            kWindowIconSize * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    if (fullScreen) darkenOtherMonitors(monitor);
    SDL_StartTextInput();
    return {};
}

int WindowScreen::pointerMonitor() {
    SDL_Point at{};
    SDL_GetGlobalMouseState(&at.x, &at.y);
    const int monitor = SDL_GetPointDisplayIndex(&at);
    return monitor < 0 ? 0 : monitor;
}

void WindowScreen::darkenOtherMonitors(int monitor) {
    const int monitors = SDL_GetNumVideoDisplays();
    for (int i = 0; i < monitors; ++i) {
        SDL_Rect bounds{};
        if (i == monitor || SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        SDL_Window* dark = SDL_CreateWindow(
            "starfield: another monitor", bounds.x, bounds.y, bounds.w, bounds.h,
            SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SKIP_TASKBAR);
        if (!dark) continue;
        darkWindows_.push_back(dark);
        darken(dark);
    }
    // The keys go to the window with the stars.
    if (!darkWindows_.empty()) SDL_RaiseWindow(window_);
}

void WindowScreen::darken(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
}

bool WindowScreen::isDarkWindow(std::uint32_t windowId) {
    for (SDL_Window* dark : darkWindows_) {
        if (SDL_GetWindowID(dark) == windowId) {
            darken(dark);
            return true;
        }
    }
    return false;
}

std::string WindowScreen::adopt(std::uint32_t windowId, bool root) {
    std::string why;
    const std::uint32_t id = findGivenWindow(windowId, root, why);
    if (id == 0) {
        doneFindingGivenWindow();
        return why;
    }
    why = startVideo(true);
    doneFindingGivenWindow();
    if (!why.empty()) return why;
    // Files dropped on the window are nothing to the run: SDL would mark
    // a window it did not make as taking them.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
    // Straight into the window's pixels, never through GL: OpenGL needs a
    // visual of its own choosing, which a window made by another program
    // may not have (the root window among them).
    if (!window_ || !SDL_GetWindowSurface(window_)) {
        why = SDL_GetError();
        release();
        return "cannot draw in the given window (" + why + ")";
    }
    given_ = true;
    watchGivenWindow(window_);
    return {};
}

void WindowScreen::hidePointer() { SDL_ShowCursor(SDL_DISABLE); }

void WindowScreen::release() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

bool WindowScreen::draw(bool changesOnly) {
    if (!window_ || picture_.empty()) return false;
    if (!renderer_) return drawIntoWindow(changesOnly);
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
        return false;
    }
    if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return false;
        // Copied as it is: no blending, no scaling.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureWidth_ = width;
        textureHeight_ = height;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
    scaleIntoLetterbox(picture_.data(), pictureWidth_, pictureHeight_,
                       static_cast<std::uint32_t*>(pixels), width, height,
                       pitch / static_cast<int>(sizeof(std::uint32_t)));
    SDL_UnlockTexture(texture_);
    // The texture covers the whole output, letterbox and all: no clear.
    return SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0;
}

bool WindowScreen::drawIntoWindow(bool changesOnly) {
    // Asked again each time: a resize makes a new one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return false;
    if (!takesArgb(*surface)) {
        // A window of another pixel format: scaled in the picture's, then
        // converted by SDL.
        scaled_.resize(static_cast<std::size_t>(surface->w) * surface->h);
        scaleIntoLetterbox(picture_.data(), pictureWidth_, pictureHeight_, scaled_.data(),
                           surface->w, surface->h, surface->w);
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            scaled_.data(), surface->w, surface->h, 32,
            surface->w * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
        const bool copied = from && SDL_BlitSurface(from, nullptr, surface, nullptr) == 0;
        SDL_FreeSurface(from);
        wholeWindow_ = true;
        onView_.clear();
        return copied;
    }
    // The window's pixels still hold the picture before this one: only the
    // picture pixels that changed are scaled again, and only their part of
    // the window goes to the display server. A moving star changes a pixel
    // or two of its row, so a frame is a few hundred small copies rather
    // than the whole window (on a large full screen, most of the CPU).
    const bool sameWindow = changesOnly && surface == onViewSurface_ &&
                            surface->w == onViewWidth_ && surface->h == onViewHeight_ &&
                            onView_.size() == picture_.size() &&
                            onViewPictureWidth_ == pictureWidth_;
    changedRects_.clear();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / static_cast<int>(sizeof(std::uint32_t));
    if (sameWindow) {
        copyChangedPixels(pixels, surface->w, surface->h, pitch);
        // Past a few thousand pieces one copy of the whole window costs less.
        wholeWindow_ = changedRects_.size() > kMostPieces;
    } else {
        scaleIntoLetterbox(picture_.data(), pictureWidth_, pictureHeight_, pixels, surface->w,
                           surface->h, pitch);
        wholeWindow_ = true;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    onView_ = picture_;
    onViewPictureWidth_ = pictureWidth_;
    onViewSurface_ = surface;
    onViewWidth_ = surface->w;
    onViewHeight_ = surface->h;
    return true;
}

void WindowScreen::copyChangedPixels(std::uint32_t* pixels, int outputWidth, int outputHeight,
                                     int pitch) {
    // Changed pixels closer than this along a row go in one piece.
    constexpr int kJoinedGap = 4;
    const WindowRect place = letterbox(outputWidth, outputHeight);
    const int width = pictureWidth_, height = pictureHeight_;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* now = picture_.data() + static_cast<std::size_t>(y) * width;
        const std::uint32_t* before = onView_.data() + (now - picture_.data());
        const int y0 = place.y + firstScaledPixel(y, height, place.height);
        const int y1 = place.y + firstScaledPixel(y + 1, height, place.height);
        if (y1 <= y0) continue;
        int x = 0;
        while (x < width) {
            if (now[x] == before[x]) {
                ++x;
                continue;
            }
            // The run of changes starts at x and takes in gaps shorter than kJoinedGap.
            int end = x + 1, gap = 0;
            while (end < width && gap < kJoinedGap) {
                gap = now[end] == before[end] ? gap + 1 : 0;
                ++end;
            }
            end -= gap;
            const int x0 = place.x + firstScaledPixel(x, width, place.width);
            const int x1 = place.x + firstScaledPixel(end, width, place.width);
            if (x1 > x0) {
                // The run's first output row is scaled, and the rows below copy it.
                std::uint32_t* first = pixels + static_cast<std::size_t>(y0) * pitch;
                for (int ox = x0; ox < x1; ++ox) {
                    const auto column =
                        static_cast<int>((2LL * (ox - place.x) + 1) * width / (2LL * place.width));
                    first[ox] = now[column];
                }
                const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
                for (int oy = y0 + 1; oy < y1; ++oy) {
                    std::memcpy(pixels + static_cast<std::size_t>(oy) * pitch + x0, first + x0,
                                bytes);
                }
                changedRects_.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
            }
            x = end;
        }
    }
}

void WindowScreen::render(const DisplayState& display) {
    if (!window_) return;
    const PictureSize size = pictureSize(display);
    pictureWidth_ = size.width;
    pictureHeight_ = size.height;
    picture_.resize(static_cast<std::size_t>(size.width) * size.height);
    renderPicture(display, picture_.data(), colours_);
    drawn_ = draw(true);
}

void WindowScreen::show() {
    if (drawn_) {
        if (renderer_) {
            SDL_RenderPresent(renderer_);
        } else if (wholeWindow_) {
            SDL_UpdateWindowSurface(window_);
        } else if (!changedRects_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, changedRects_.data(),
                                         static_cast<int>(changedRects_.size()));
        }
    }
    drawn_ = false;
}

void WindowScreen::presentAgain() {
    drawn_ = draw(false);
    show();
}

void WindowScreen::toggleFullScreen() {
    if (!window_ || given_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presentAgain();
}

void WindowScreen::keepLeastSize() {
    if (!window_ || given_) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width >= kLeastWidth && height >= kLeastHeight) return;
    SDL_SetWindowSize(window_, std::max(width, kLeastWidth), std::max(height, kLeastHeight));
}

void WindowScreen::restore() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    presentAgain();
}

}  // namespace starfield
