#pragma once
// What every fuzz target shares: a temporary HOME for the whole run (the tests' own), a scratch
// folder where each input is written as the file the reader opens, and a listing of a folder
// tree to prove that an extraction wrote nothing outside its target.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace fuzz
{
// Moves HOME, the XDG folders and TMPDIR into a fresh temporary folder (once per process, below
// /dev/shm unless TMPDIR is set; it is removed at exit) and returns that folder.
const std::string& home();

// A folder of this process below the temporary HOME, made on first use.
const std::string& scratch();

// Writes the bytes to scratch()/name (replacing it) and returns the path.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);
std::wstring wide(const std::string& path);

// Empties a folder (made when missing).
void resetFolder(const std::string& folder);

// Every path below `root` (files, folders and links, without following links).
std::set<std::string> listTree(const std::string& root);
// The names directly in `folder`.
std::set<std::string> topLevel(const std::string& folder);

// Stops the run with a message that libFuzzer records as a crash with its input.
[[noreturn]] void fail(const std::string& message);

// From this call on, a program started (posix_spawn, posix_spawnp, execve) fails the run unless
// `allowed` (may be null) takes its argument vector; an allowed one is answered as a program
// that is not installed, so none ever runs.
using ProgramRule = bool (*)(const char* const* argv);
void forbidPrograms(ProgramRule allowed = nullptr);

// Reads the input piecewise: fixed-size values from the front, the rest as a whole.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    // A part ended by the separator (or the input's end); the separator is consumed.
    std::string part(const std::string& separator);
    const uint8_t* rest() const { return m_data + m_pos; }
    size_t restSize() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
}
