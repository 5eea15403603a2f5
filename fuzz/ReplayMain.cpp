// The main of a fuzz target built with the ordinary compiler: every file below the folders it is
// given goes through the target's entry once, in name order, so `make test` fails when a target
// no longer builds or a reader breaks on an input it once took. The first folder (the generated
// seeds) must hold at least one input; the others (saved findings) may be missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace
{
std::vector<fs::path> inputsBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder> [finding folders...]\n", argv[0]);
        return 2;
    }
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::vector<fs::path> files = inputsBelow(argv[i]);
        if (i == 1 && files.empty())
        {
            std::fprintf(stderr, "no seeds in %s: the corpus was not generated\n", argv[i]);
            return 1;
        }
        for (const fs::path& file : files)
        {
            // Named before it runs: a crash then names its input.
            std::printf("%s\n", file.c_str());
            std::fflush(stdout);
            std::ifstream in(file, std::ios::binary);
            if (!in)
            {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed\n", replayed);
    return 0;
}
