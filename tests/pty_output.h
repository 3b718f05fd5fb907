#pragma once
// What a program under test has written to a pseudo-terminal, read from its
// master side.
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace starfield {

// Everything written so far: reads the master until nothing more comes for
// 20 ms, so that output still on its way is taken too.
inline std::string readWhatArrived(int master) {
    std::string all;
    char buffer[65536];
    pollfd in{master, POLLIN, 0};
    while (poll(&in, 1, 20) > 0 && (in.revents & POLLIN)) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

}  // namespace starfield
