#pragma once
// A fresh folder of one benchmark program under the temporary folder, removed with everything in
// it when the object ends. Keep it in a function-local static (benchFolder()) or as a member of
// one: its destructor then runs at exit, after the benchmarks and while the path is alive. An
// atexit handler registered from inside the static's own initialiser runs after the static is
// destroyed, finds an empty path and removes nothing.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class CBenchFolder
{
public:
    explicit CBenchFolder(const std::string& name)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
        {
            m_path = buf.data();
        }
        else
        {
            m_path = "/tmp/" + name + "_" + std::to_string(getpid());
            std::filesystem::create_directories(m_path);
        }
    }
    ~CBenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The program's one scratch folder, made on first use and removed at exit.
inline const CBenchFolder& benchFolder()
{
    static const CBenchFolder folder("lapmira_bench");
    return folder;
}
