// SPDX-License-Identifier: MIT
// Replays a fuzz entry point without libFuzzer: every seed file named on the
// command line (or found in a named directory), then a fixed, repeatable set of
// damaged copies of each seed: cut at many lengths, and with bytes overwritten.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

static void run_one(const std::vector<uint8_t> &input)
{
    // A copy of exactly the input's size, so that a read past the end is caught.
    std::vector<uint8_t> exact(input);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

static void replay_seed(const std::vector<uint8_t> &seed)
{
    run_one(seed);
    for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64)
        run_one(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));

    uint32_t state = 0x9e3779b9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    static const uint8_t interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xc0, 0xff};
    for (int round = 0; round < 300 && !seed.empty(); ++round) {
        std::vector<uint8_t> damaged(seed);
        int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = next() % damaged.size();
            damaged[at] = (next() & 1) ? interesting[next() % sizeof interesting] : static_cast<uint8_t>(next());
        }
        run_one(damaged);
    }
}

static std::vector<uint8_t> load(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int main(int argc, char **argv)
{
    // Every path is found before the first run, as an entry point may change
    // the current directory.
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const fs::path named = fs::absolute(argv[i]);
        if (!fs::exists(named)) {
            std::fprintf(stderr, "no such seed: %s\n", argv[i]);
            return 1;
        }
        if (fs::is_directory(named)) {
            for (const auto &entry : fs::directory_iterator(named))
                if (entry.is_regular_file())
                    paths.push_back(entry.path());
        } else {
            paths.push_back(named);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "no seed inputs found\n");
        return 1;
    }
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto &path : paths)
        seeds.push_back(load(path));
    for (const auto &seed : seeds)
        replay_seed(seed);
    std::printf("replayed %zu seeds and their damaged copies\n", seeds.size());
    return 0;
}
