// A simulated WiFi logger on a loopback port, for pointing the running program at: it prints
// where it listens (127.0.0.1:<port>), then serves its sessions (files given, or generated runs
// round a small loop that its own gate times) until it is stopped (Ctrl-C, SIGTERM, or end of
// its input with --until-eof).
//
//   sim_wifi_logger [--sessions N | --session FILE.BIN[:FILE.DAT]]... [--model TEXT] [--name TEXT]
//                   [--ssid TEXT] [--nmcli-dir DIR] [--point-program] [--port-file FILE] [--until-eof]
//
// --nmcli-dir writes a stand-in nmcli into DIR that shows the logger's access point (start the
// program with DIR first on PATH); --point-program sets the program's WiFi host and port to this
// logger in the settings of the user running it, and puts the old ones back when it ends.

#include "RegistrySetting.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/NmcliStandIn.h"
#include "support/SimStandAlone.h"
#include "support/SimWifiLogger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace
{
std::string bytesOf(const testenv::LeBytes& bytes)
{
    return std::string(bytes.bytes().begin(), bytes.bytes().end());
}

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name the logger lists a run under: its UTC start date as YYMMDD and its number on that day.
std::string runName(int32_t start, int number)
{
    const std::time_t t = start;
    std::tm day{};
    gmtime_r(&t, &day);
    char name[48];
    std::snprintf(name, sizeof name, "%02d%02d%02d%02d", day.tm_year % 100, day.tm_mon + 1, day.tm_mday, number);
    return name;
}

// `count` circuit runs of four laps round the loop, a day apart (the first on 2023-05-12 at
// 10:00 UTC), each with the header that names the logger's start/finish gate.
void addGeneratedSessions(testenv::SimWifiLogger& sim, int count)
{
    const synth::Track track(400.0, 300.0, 40.0, 48.0, 11.0);
    const Beacon_S gate = track.gate(0, 170.0);
    const sessionstest::DevGate deviceGate{static_cast<float>(gate.lat), static_cast<float>(gate.lon),
                                           static_cast<float>(gate.heading)};
    const std::string header = bytesOf(sessionstest::k5200CircuitHeader("", 1, gate.width, "SMP", deviceGate));
    for (int i = 0; i < count && i < 9; ++i)
    {
        const double pace = 20.0 - i;
        const int32_t start = 1683885600 + i * 86400;
        const std::string log = bytesOf(devlog::binLog(devlog::loopSamples(track, {pace, pace, pace, pace}, start)));
        sim.addSession(2, {runName(start, 1), 3, static_cast<float>(track.length() / pace), log, header});
    }
}

int usage()
{
    std::cerr << "usage: sim_wifi_logger [--sessions N | --session FILE.BIN[:FILE.DAT]]... [--model TEXT]\n"
                 "                       [--name TEXT] [--ssid TEXT] [--nmcli-dir DIR] [--point-program]\n"
                 "                       [--port-file FILE] [--until-eof]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    int generated = 2;
    std::vector<std::string> given;
    std::string model = "VX-5200RR";
    std::string name = "Sim";
    std::string ssid = "KELVRA8000001";
    std::string nmcliDir;
    std::string portFile;
    bool pointProgram = false;
    bool untilEof = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--sessions" && hasValue)
            generated = std::atoi(argv[++i]);
        else if (a == "--session" && hasValue)
            given.push_back(argv[++i]);
        else if (a == "--model" && hasValue)
            model = argv[++i];
        else if (a == "--name" && hasValue)
            name = argv[++i];
        else if (a == "--ssid" && hasValue)
            ssid = argv[++i];
        else if (a == "--nmcli-dir" && hasValue)
            nmcliDir = argv[++i];
        else if (a == "--port-file" && hasValue)
            portFile = argv[++i];
        else if (a == "--point-program")
            pointProgram = true;
        else if (a == "--until-eof")
            untilEof = true;
        else
            return usage();
    }
    // The access point must carry the loggers' prefix and something after it.
    if (ssid.rfind("KELVRA8", 0) != 0 || ssid.size() <= 7)
    {
        std::cerr << "sim_wifi_logger: the SSID must begin with KELVRA8 and be longer\n";
        return 2;
    }

    testenv::SimWifiLogger sim;
    sim.setInfoStrings({"1.0", "0.03.56", "x", "9", "x", "1.00.01", "2026/12/01", ssid, model, "40"});
    std::string nameFile = "\xFF\xFE";
    for (char c : name)
    {
        nameFile += c;
        nameFile += '\0';
    }
    sim.setNameFile(nameFile);
    if (given.empty())
        addGeneratedSessions(sim, generated);
    for (const std::string& spec : given)
    {
        const size_t colon = spec.find(':');
        const std::string binPath = spec.substr(0, colon);
        const std::optional<std::string> bin = readFile(binPath);
        const std::optional<std::string> dat =
            colon == std::string::npos ? std::nullopt : readFile(spec.substr(colon + 1));
        if (!bin || (colon != std::string::npos && !dat))
        {
            std::cerr << "sim_wifi_logger: cannot read " << spec << "\n";
            return 1;
        }
        // The logger lists a session by its file name without the extension, at most 8 characters.
        std::string session = std::filesystem::path(binPath).stem().string().substr(0, 8);
        sim.addSession(2, {session, 1, 0.0f, bin, dat});
    }

    if (!nmcliDir.empty())
    {
        std::filesystem::create_directories(nmcliDir);
        testenv::writeNmcliStandIn(nmcliDir, ssid);
    }
    // The program's own host and port come back when the simulator ends.
    const CString oldHost = CRegistrySetting::g_GetWifiHost();
    const int oldPort = CRegistrySetting::g_GetWifiPort();
    if (pointProgram)
    {
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(sim.port());
    }
    struct Restore
    {
        bool on;
        const CString& host;
        int port;
        ~Restore()
        {
            if (!on)
                return;
            CRegistrySetting::g_SetWifiHost(host);
            CRegistrySetting::g_SetWifiPort(port);
        }
    } restore{pointProgram, oldHost, oldPort};

    return testenv::serveUntilStopped("127.0.0.1:" + std::to_string(sim.port()), portFile, untilEof);
}
