// The floor a terminal display is measured against: it writes the bytes of
// a recorded run as that run's pictures, in as many equal pieces, at the
// refresh rate, each with one absolute sleep and one write, and does
// nothing else (it reads nothing, renders nothing).
// usage: terminal_floor RECORDING PICTURES [HZ]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: terminal_floor RECORDING PICTURES [HZ]\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long count = std::max(1L, std::strtol(argv[2], nullptr, 10));
    const long hz = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 70;
    const long long periodNs = 1'000'000'000LL / (hz > 0 ? hz : 70);
    std::vector<std::string_view> pictures;
    const std::size_t size = all.size() / static_cast<std::size_t>(count) + 1;
    for (std::size_t from = 0; from < all.size(); from += size) {
        pictures.push_back(std::string_view(all).substr(from, size));
    }
    timespec origin{};
    clock_gettime(CLOCK_MONOTONIC, &origin);
    const long long originNs = origin.tv_sec * 1'000'000'000LL + origin.tv_nsec;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const long long at = originNs + static_cast<long long>(i + 1) * periodNs;
        const timespec deadline{static_cast<time_t>(at / 1'000'000'000),
                                static_cast<long>(at % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        std::string_view left = pictures[i];
        while (!left.empty()) {
            const ssize_t n = write(STDOUT_FILENO, left.data(), left.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 1;
            left.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    return 0;
}
