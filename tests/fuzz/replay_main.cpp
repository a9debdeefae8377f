// A main for the fuzz targets where libFuzzer is not at hand (g++): runs the target once over
// each file named, and over every file of each folder named, so that a sanitizer build can
// replay a corpus and the inputs a fuzzer found.
//
//   build-asan/csv_fuzz corpus/                                replay only
//   build-asan/csv_fuzz -seconds=300 -max_len=65536 corpus/    then mutate the corpus for 300 s
//
// With -seconds, inputs made from the corpus by a few random edits (bits flipped, bytes set to
// edge values, pieces cut, copied or inserted) run until the time is up. Each is written to
// last-input.bin in the current folder before it runs, so that the input behind a sanitizer
// report is at hand; -seed picks the sequence (1 unless given).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void run(const Bytes& bytes) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// One random edit of the input, its length kept at most max_len.
void mutate(Bytes& bytes, std::mt19937_64& random, size_t max_len) {
    const auto below = [&](size_t bound) {
        return bound == 0 ? size_t{0} : static_cast<size_t>(random() % bound);
    };
    static const uint8_t kEdges[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, '\n', '"', ',', '<'};
    switch (below(7)) {
        case 0:  // flip one bit
            if (!bytes.empty()) bytes[below(bytes.size())] ^= uint8_t(1u << below(8));
            break;
        case 1:  // one byte to an edge value
            if (!bytes.empty()) bytes[below(bytes.size())] = kEdges[below(std::size(kEdges))];
            break;
        case 2: {  // four bytes to a large or negative count
            static const uint32_t kCounts[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 65536};
            if (bytes.size() >= 4) {
                const uint32_t value = kCounts[below(std::size(kCounts))];
                std::memcpy(bytes.data() + below(bytes.size() - 3), &value, 4);
            }
            break;
        }
        case 3: {  // cut a piece out
            if (bytes.empty()) break;
            const size_t at = below(bytes.size());
            const size_t length = 1 + below(std::min<size_t>(bytes.size() - at, 64));
            bytes.erase(bytes.begin() + at, bytes.begin() + at + length);
            break;
        }
        case 4: {  // copy a piece to another place
            if (bytes.empty()) break;
            const size_t from = below(bytes.size());
            const size_t length = 1 + below(std::min<size_t>(bytes.size() - from, 256));
            const Bytes piece(bytes.begin() + from, bytes.begin() + from + length);
            bytes.insert(bytes.begin() + below(bytes.size() + 1), piece.begin(), piece.end());
            break;
        }
        case 5: {  // insert random bytes
            const size_t length = 1 + below(16);
            const size_t at = below(bytes.size() + 1);
            for (size_t k = 0; k < length; ++k)
                bytes.insert(bytes.begin() + at, static_cast<uint8_t>(random()));
            break;
        }
        default:  // end the input early
            if (!bytes.empty()) bytes.resize(below(bytes.size()));
            break;
    }
    if (bytes.size() > max_len) bytes.resize(max_len);
}

void mutate_for(const std::vector<Bytes>& corpus, double seconds, size_t max_len, uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    size_t runs = 0;
    double next_report = 30;
    while (elapsed() < seconds) {
        Bytes input = corpus.empty() ? Bytes() : corpus[random() % corpus.size()];
        if (input.size() > max_len) input.resize(max_len);
        const size_t edits = 1 + random() % 4;
        for (size_t k = 0; k < edits; ++k) mutate(input, random, max_len);
        {
            std::ofstream out("last-input.bin", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(input.data()),
                      static_cast<std::streamsize>(input.size()));
        }
        run(input);
        ++runs;
        if (elapsed() >= next_report) {
            std::printf("%zu mutated inputs in %.0f s\n", runs, elapsed());
            std::fflush(stdout);
            next_report += 30;
        }
    }
    std::printf("%zu mutated inputs run in %.0f s\n", runs, elapsed());
}

bool read_flag(const std::string& argument, const char* flag, std::string& value) {
    const std::string prefix = std::string("-") + flag + "=";
    if (argument.rfind(prefix, 0) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    size_t max_len = 65536;
    uint64_t seed = 1;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string argument(argv[i]);
        std::string value;
        if (read_flag(argument, "seconds", value)) {
            seconds = std::strtod(value.c_str(), nullptr);
        } else if (read_flag(argument, "max_len", value)) {
            max_len = std::strtoull(value.c_str(), nullptr, 10);
        } else if (read_flag(argument, "seed", value)) {
            seed = std::strtoull(value.c_str(), nullptr, 10);
        } else if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argument))
                if (entry.is_regular_file()) corpus.push_back(read_bytes(entry.path()));
        } else {
            corpus.push_back(read_bytes(argument));
        }
    }
    for (const Bytes& input : corpus) run(input);
    std::printf("%zu inputs replayed\n", corpus.size());
    if (seconds > 0) mutate_for(corpus, seconds, max_len, seed);
    return 0;
}
