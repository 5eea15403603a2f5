/*
 * Gives the fuzz targets one temporary home per process, turns input bytes into files there, and
 * lists or empties folders for their checks. The home and scratch folders are function-local
 * statics, so the first call to writeInput sets up the whole environment through scratch() and
 * home(). The same object also defines posix_spawn, posix_spawnp and execve, which stand in front
 * of the C library's own. Each asks programStarted first and goes on to the real function only
 * while programs are not forbidden. A broken expectation ends in fail(), which aborts the process.
 */
#include "FuzzSupport.h"

#include "support/TestEnv.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
        // An empty TMPDIR counts as unset. The variable has to be in place before setUpTempHome()
        // makes its folder.
        if ((!tmp || !*tmp) && fs::is_directory("/dev/shm", ec))
            setenv("TMPDIR", "/dev/shm", 1);
        testenv::setUpTempHome();
        std::atexit(testenv::tearDownTempHome);
        // The program's own folder for the names of files it is replacing, there from its start
        // on: a reader that saves a file records the name there, which is no write of the input's.
        fs::create_directories(plat::localAppDataFolder() + "/Lapmira/replacing", ec);
        return testenv::tempHome();
    }();
    return folder;
}

const std::string& scratch()
{
    static const std::string folder = [] {
        // Called for its effect: the temporary home must exist before a folder can be made below
        // it.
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
    // Tested after close(), since buffered bytes may fail to reach the file only when they are
    // flushed there.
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
    // An error ends the walk and leaves the paths gathered so far; folders that deny access are
    // passed over.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        paths.insert(it->path().string());
    return paths;
}

std::set<std::string> topLevel(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n", message.c_str());
    std::fflush(stderr);
    // abort() skips the atexit handlers, so the temporary home stays on disk after a finding.
    std::abort();
}

namespace
{
std::atomic<bool> g_programsForbidden{false};
std::atomic<ProgramRule> g_programRule{nullptr};

// 0 when the program may be looked for (the real call then runs), else the error it gets.
int programStarted(const char* path, char* const argv[])
{
    if (!g_programsForbidden.load())
        return 0;
    const ProgramRule rule = g_programRule.load();
    // A null argv never reaches the rule; it falls through to fail(), as does every start when no
    // rule is set.
    if (rule && argv && rule(argv))
        return ENOENT;
    fail(std::string("a program started: ") + (path ? path : "(null)"));
}

template <class F> F realCall(const char* name)
{
    // RTLD_NEXT searches after this object; a plain lookup could find the definitions below, which
    // would then call themselves without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}

void forbidPrograms(ProgramRule allowed)
{
    // The rule is stored before the flag, so a thread that sees programs forbidden also sees the
    // rule for them.
    g_programRule = allowed;
    g_programsForbidden = true;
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
    // With "ab@@@@cd" and separator "@@@@", at is 2: the position moves on by 6 to "cd" and "ab"
    // is returned.
    m_pos += at + separator.size();
    return std::string(all.substr(0, at));
}
}

namespace fuzz
{
namespace
{
int spawnThrough(const char* name, pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    // posix_spawn and posix_spawnp hand back the error number itself and leave errno out of it.
    if (const int refused = programStarted(path, argv))
        return refused;
    using Real = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                         char* const[], char* const[]);
    return realCall<Real>(name)(pid, path, actions, attr, argv, envp);
}
}
}

// The program starts others only through these; a fuzz run that forbade programs sees each.
extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    return fuzz::spawnThrough("posix_spawn", pid, path, actions, attr, argv, envp);
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    return fuzz::spawnThrough("posix_spawnp", pid, file, actions, attr, argv, envp);
}

extern "C" int execve(const char* path, char* const argv[], char* const envp[]) noexcept
{
    if (const int refused = fuzz::programStarted(path, argv))
    {
        // execve reports failure as -1 with the reason in errno, unlike the spawn calls.
        errno = refused;
        return -1;
    }
    using Real = int (*)(const char*, char* const[], char* const[]);
    return fuzz::realCall<Real>("execve")(path, argv, envp);
}
