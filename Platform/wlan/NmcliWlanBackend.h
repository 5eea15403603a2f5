#pragma once
// The wireless service through NetworkManager's command-line client: nmcli is started with an
// argument vector (no shell), its terse output read from a pipe. A pass phrase never goes into
// an argument vector (anyone can read /proc/<pid>/cmdline), a log or a file: it is written to
// nmcli's standard input as its secrets file, and NetworkManager keeps it readable by the
// system only. Every call is bounded in time; a hung nmcli is ended.

#include "Platform/wlan/WlanBackend.h"

#include <string>
#include <vector>

namespace plat
{
class CNmcliWlanBackend : public wlanBackend_V
{
public:
    bool isOpen() override;
    bool scan(std::vector<WlanNetwork_S>& networks) override;
    bool hasSavedConnection(const std::wstring& ssid) override;
    bool writePskConnection(const std::wstring& ssid, const std::wstring& passPhrase) override;
    bool activate(const std::wstring& ssid) override;
    bool deactivate() override;
    bool isConnected() override;

    // The fields of one line of nmcli's terse output (":" separates, "\" escapes).
    static std::vector<std::string> splitTerse(const std::string& line);

private:
    // nmcli with these arguments; stdin gets `input`. False unless it ran and ended with 0.
    static bool run(const std::vector<std::string>& args, std::string* output = nullptr,
                    const std::string& input = std::string());
    // The first wireless device and its state, from `nmcli device`.
    static bool wifiDevice(std::string& name, std::string& state);
};
} // namespace plat
