// The least a program can do to show a 320 x 200 picture in a window at
// 70 Hz with SDL: one streaming texture, updated, cleared around, scaled
// into the window's 4:3 rectangle and presented each refresh, on SDL's
// software renderer. bench/window_run.py runs it beside the program.
// usage: minimal_sdl_window SECONDS
#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // As the program does: the software renderer draws into memory shared
    // with the X server, not through a GL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 320, 200)
                                    : nullptr;
    if (!texture) return 1;
    std::vector<std::uint32_t> pixels(320 * 200, 0xFF000000u);
    const long periodNs = 1'000'000'000L / 70;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long frames = static_cast<long>(seconds * 70);
    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        // A few moving dots, so that the picture changes as a star field's does.
        for (int i = 0; i < 300; ++i) {
            pixels[static_cast<std::size_t>((i * 211 + frame) % 64000)] = 0xFF000000u;
            pixels[static_cast<std::size_t>((i * 211 + frame + 1) % 64000)] = 0xFFFFFFFFu;
        }
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        SDL_Rect target{0, 0, width, width * 3 / 4};
        if (target.h > height) target = {0, 0, height * 4 / 3, height};
        target.x = (width - target.w) / 2;
        target.y = (height - target.h) / 2;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
        next.tv_nsec += periodNs;
        if (next.tv_nsec >= 1'000'000'000L) {
            next.tv_nsec -= 1'000'000'000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return 0;
}
