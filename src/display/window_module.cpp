/*
 * Looks for the window display's module beside the program, then in its installed folder, loads it
 * at run time and has its entry function make the display. Each failure found here returns null
 * with the reason in error, and the entry gets that same string to fill. Built without the module,
 * the loader only reports so.
 */
#include "display/window_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

namespace starfield {

#ifdef STARFIELD_WINDOW_MODULE

namespace {

// The folder of the running program, from the kernel rather than argv[0].
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length it returned bounds the string;
    // /opt/a/starfield gives the folder /opt/a.
    const std::string whole(path, static_cast<std::size_t>(n));
    return whole.substr(0, whole.rfind('/'));
}

}  // namespace

std::unique_ptr<DisplayBackend> loadWindowDisplay(GivenWindow given, bool fullScreen,
                                                  std::string& error) {
    const std::string folder = programFolder();
    const std::vector<std::string> places = {
        folder + "/" STARFIELD_WINDOW_MODULE,  // the build tree
        folder + "/" STARFIELD_WINDOW_MODULE_INSTALLED "/" STARFIELD_WINDOW_MODULE,
    };
    for (const std::string& place : places) {
        // Only an unreadable place passes on to the next; a readable module that fails to load
        // ends the search.
        if (access(place.c_str(), R_OK) != 0) continue;
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = std::string("the window display cannot be loaded: ") + dlerror();
            return nullptr;
        }
        auto open =
            reinterpret_cast<OpenWindowDisplayEntry>(dlsym(module, kOpenWindowDisplayEntry));
        if (!open) {
            error =
                "the window display module " + place + " has no entry " + kOpenWindowDisplayEntry;
            return nullptr;
        }
        // The module stays loaded, because the returned display runs code inside it.
        return std::unique_ptr<DisplayBackend>(open(&error, given.id, given.root, fullScreen));
    }
    error =
        "the window display is not installed (no " STARFIELD_WINDOW_MODULE " beside the program)";
    return nullptr;
}

#else

std::unique_ptr<DisplayBackend> loadWindowDisplay(GivenWindow, bool, std::string& error) {
    error =
        "the window display is not built in (SDL2 or Xlib was missing when starfield was built)";
    return nullptr;
}

#endif

}  // namespace starfield
