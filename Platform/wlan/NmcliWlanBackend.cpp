/*
 * Drives the nmcli program to list wireless networks, store a WPA connection and switch it on and
 * off. Each request becomes one or more calls of a shared runner, which spawns nmcli, feeds its
 * input, collects its output within a time limit and reports success by exit code. Listings are
 * cut into lines, then into unescaped fields, and matched there. No state is kept between calls,
 * so every query asks nmcli again, and connections are found by a name equal to the SSID.
 */
#include "Platform/wlan/NmcliWlanBackend.h"

#include "Platform/ChildOutput.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat
{
namespace
{
// Longest any one nmcli call may take: an activation with its secrets included.
constexpr int kRunLimitMs = 30000;
// How long a connection activated with its secrets may take before nmcli gives up.
const char* const kSecretWaitSeconds = "20";
const char* const kWifiConnectionType = "802-11-wireless";

// Changes only A to Z, independent of the locale, so the bytes of non-ASCII UTF-8 text pass
// through untouched.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// A final newline adds no empty entry: "a\nb\n" gives "a" and "b". An empty line in the middle
// does give an empty string, which callers drop by their field checks.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
} // namespace

std::vector<std::string> CNmcliWlanBackend::splitTerse(const std::string& line)
{
    // Starts with one empty field, so even an empty line yields one. `My\:Net:70` becomes "My:Net"
    // and "70": the escaped colon joins the field, the bare one opens the next. A lone backslash
    // at the end of the line is kept as it is.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

bool CNmcliWlanBackend::run(const std::vector<std::string>& args, std::string* output,
                            const std::string& input)
{
    int out[2], in[2];
    // Close-on-exec keeps the pipe ends out of the child, except for the copies that the dup2
    // actions put on descriptors 0 and 1.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(in, O_CLOEXEC) != 0)
    {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{"nmcli"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, so `all` must not change from here until the spawn
    // has returned.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "nmcli", &actions, nullptr, argv.data(), environ);
    // The child's ends must be closed here: while this process held the write end of the output
    // pipe, reading would never meet its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0)
    {
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    // The input is small (a secrets line): it fits the pipe, so writing it cannot block.
    bool fed = true;
    for (size_t done = 0; done < input.size();)
    {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0)
        {
            fed = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(in[1]);

    // Reading starts after the input pipe is closed, so nmcli has already been given the end of
    // its input and does not wait for more.
    std::string text;
    const bool timedOut = !plat::readChildOutput(
        out[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs), text);
    ::close(out[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    // Waiting also follows a kill, so that the child is reaped and leaves no zombie; a wait
    // interrupted by a signal is repeated.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {}
    // The output is handed over even when the call failed, so callers have to look at the result
    // first.
    if (output)
        *output = text;
    return fed && !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CNmcliWlanBackend::wifiDevice(std::string& name, std::string& state)
{
    std::string text;
    if (!run({"-t", "-f", "DEVICE,TYPE,STATE", "device"}, &text))
        return false;
    for (const std::string& line : lines(text))
    {
        const std::vector<std::string> f = splitTerse(line);
        // The type must be exactly "wifi", which passes over other device kinds. With several
        // adapters the first one listed is used throughout.
        if (f.size() >= 3 && f[1] == "wifi")
        {
            name = f[0];
            state = f[2];
            return true;
        }
    }
    return false;
}

bool CNmcliWlanBackend::isOpen()
{
    std::string name, state;
    return wifiDevice(name, state);
}

bool CNmcliWlanBackend::scan(std::vector<WlanNetwork_S>& networks)
{
    networks.clear();
    // NetworkManager refuses a rescan right after another; the list it then gives is still
    // the one of the moment, as the periodic rescan expects.
    run({"device", "wifi", "rescan"});
    std::string text;
    if (!run({"-t", "-f", "SSID,SIGNAL", "device", "wifi", "list", "--rescan", "no"}, &text))
        return false;
    for (const std::string& line : lines(text))
    {
        const std::vector<std::string> f = splitTerse(line);
        // A hidden network has an empty SSID and is skipped, as is a line without exactly two
        // fields. Entries are not merged, so an SSID sent by several access points can appear more
        // than once.
        if (f.size() != 2 || f[0].empty())
            continue;
        WlanNetwork_S n;
        n.ssid = utf8ToWide(f[0]);
        n.signalQuality = std::atoi(f[1].c_str());
        networks.push_back(n);
    }
    return true;
}

bool CNmcliWlanBackend::hasSavedConnection(const std::wstring& ssid)
{
    std::string text;
    // A failed listing also gives false, so false does not prove that the connection is absent.
    if (!run({"-t", "-f", "NAME,TYPE", "connection", "show"}, &text))
        return false;
    const std::string name = wideToUtf8(ssid);
    for (const std::string& line : lines(text))
    {
        const std::vector<std::string> f = splitTerse(line);
        if (f.size() == 2 && f[0] == name && lower(f[1]) == kWifiConnectionType)
            return true;
    }
    return false;
}

bool CNmcliWlanBackend::writePskConnection(const std::wstring& ssid, const std::wstring& passPhrase)
{
    if (passPhrase.empty())
        return false;
    const std::string name = wideToUtf8(ssid);
    // NetworkManager allows several connections with one name, so the old one is deleted first;
    // otherwise "up id" could pick the wrong one.
    if (hasSavedConnection(ssid))
        run({"connection", "delete", "id", name});
    // Made without its secret; psk-flags 0: NetworkManager keeps the secret itself once told.
    if (!run({"connection", "add", "type", "wifi", "con-name", name, "ifname", "*", "ssid", name,
              "wifi-sec.key-mgmt", "wpa-psk", "wifi-sec.psk-flags", "0"}))
        return false;
    // The secret goes to nmcli through its standard input as a secrets file and reaches
    // NetworkManager with the first activation, which stores it.
    const std::string secrets = "802-11-wireless-security.psk:" + wideToUtf8(passPhrase) + "\n";
    // nmcli's own limit of 20 seconds lies below the runner's 30, so a slow activation normally
    // ends with nmcli's failure code rather than a kill.
    return run({"--wait", kSecretWaitSeconds, "connection", "up", "id", name, "passwd-file", "/dev/stdin"},
               nullptr, secrets);
}

bool CNmcliWlanBackend::activate(const std::wstring& ssid)
{
    // With a wait of 0 nmcli returns once the activation is requested; success here does not mean
    // connected, which isConnected() tells.
    return run({"--wait", "0", "connection", "up", "id", wideToUtf8(ssid)});
}

bool CNmcliWlanBackend::deactivate()
{
    std::string name, state;
    // The device is looked up first because nmcli disconnects by device name; without one, no
    // disconnect is tried.
    return wifiDevice(name, state) && run({"device", "disconnect", name});
}

bool CNmcliWlanBackend::isConnected()
{
    std::string name, state;
    // Only the exact state "connected" counts, so a device still at "connecting (...)" gives
    // false.
    return wifiDevice(name, state) && state == "connected";
}
} // namespace plat
