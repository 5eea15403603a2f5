#include "FuzzSupport.h"

#include "support/TestEnv.h"

#include "Platform/Utf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace fuzz
{
const std::string& home()
{
    static const std::string folder = [] {
        // Every input is written to a file and read back: keep them in memory where possible.
        std::error_code ec;
        const char* tmp = std::getenv("TMPDIR");
        if ((!tmp || !*tmp) && fs::is_directory("/dev/shm", ec))
            setenv("TMPDIR", "/dev/shm", 1);
        testenv::setUpTempHome();
        std::atexit(testenv::tearDownTempHome);
        return testenv::tempHome();
    }();
    return folder;
}

const std::string& scratch()
{
    static const std::string folder = [] {
        home();
        return testenv::makeTempDir("fuzz");
    }();
    return folder;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = scratch() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        fail("cannot write the input file " + path);
    return path;
}

std::wstring wide(const std::string& path)
{
    return plat::utf8ToWide(path);
}

void resetFolder(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec)
        fail("cannot make " + folder);
}

std::set<std::string> listTree(const std::string& root)
{
    std::set<std::string> paths;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        paths.insert(it->path().string());
    return paths;
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string Input::part(const std::string& separator)
{
    const std::string_view all(reinterpret_cast<const char*>(m_data) + m_pos, m_size - m_pos);
    const size_t at = all.find(separator);
    if (at == std::string_view::npos)
    {
        m_pos = m_size;
        return std::string(all);
    }
    m_pos += at + separator.size();
    return std::string(all.substr(0, at));
}
}
