// Runs a fuzz harness without libFuzzer: every seed of its corpus, then a fixed number of
// deterministic mutations of them. The sanitizer build turns any fault into a failure.
// Usage: fuzz_<name> <corpus folder> [runs]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The fixed start makes runs repeatable for the same seeds in the same order. It must not be zero,
// since the shifts and XORs in next() would then give zero forever.
std::uint64_t state = 0x9E3779B97F4A7C15ull;

std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Applies one to four random edits to its own copy of the seed. The corpus must not be empty,
// because case 3 takes a remainder by its size.
std::string mutate(std::string s, const std::vector<std::string>& corpus) {
    const char interesting[] = {'\0', '\n', '\r', '\t', ' ', '"', '\\',   '/',   '.',
                                '-',  '=',  '&',  '?',  '%', '[', '{',    '(',   ')',
                                '}',  ']',  '*',  '#',  ',', ':', '\xff', '\xc3'};
    int steps = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < steps; ++i) {
        // The position may equal the length, so inserts can append; the cases that change or
        // remove existing bytes check for that and do nothing there.
        std::size_t pos = s.empty() ? 0 : next() % (s.size() + 1);
        switch (next() % 6) {
            case 0:
                if (!s.empty() && pos < s.size())
                    s[pos] = static_cast<char>(s[pos] ^ (1 << (next() % 8)));
                break;
            case 1:
                s.insert(pos, 1, interesting[next() % sizeof interesting]);
                break;
            case 2:
                if (pos < s.size()) s.erase(pos, 1 + next() % 4);
                break;
            case 3: {
                const std::string& other = corpus[next() % corpus.size()];
                if (!other.empty()) {
                    std::size_t from = next() % other.size();
                    // substr stops at the end of the other seed, so the piece may be shorter than
                    // the length drawn.
                    s.insert(pos, other.substr(from, 1 + next() % 16));
                }
                break;
            }
            case 4:
                // Repeats up to eight bytes in place: "abcd" at position 1 with length 2 becomes
                // "abcbcd".
                if (pos < s.size()) s.insert(pos, s.substr(pos, 1 + next() % 8));
                break;
            default:
                s.insert(pos, 1, static_cast<char>(next() & 0xFF));
                break;
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [runs]\n", argv[0]);
        return 2;
    }
    // Text that isn't a number reads as 0, which leaves only the seeds to run.
    long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
    std::vector<std::string> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // An empty folder still gets one empty seed, which keeps the remainder by corpus.size() below
    // defined.
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& seed : corpus) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    }
    for (long i = 0; i < runs; ++i) {
        std::string input = mutate(corpus[next() % corpus.size()], corpus);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    // Reached only if no input aborted the process, as a harness reports a fault by ending it.
    std::printf("%zu seeds and %ld mutations without a fault\n", corpus.size(), runs);
    return 0;
}
