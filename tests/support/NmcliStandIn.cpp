/*
 * Writes a shell script that matches its whole argument line against fixed patterns and keeps its
 * state as marker files beside itself, so state lasts from one call to the next.
 */
#include "support/NmcliStandIn.h"

#include <filesystem>
#include <fstream>

namespace testenv
{
void writeNmcliStandIn(const std::string& folder, const std::string& ssid)
{
    const std::string path = folder + "/nmcli";
    {
        std::ofstream out(path, std::ios::trunc);
        // Arguments must match in wording and order; anything else exits with 1. "connection up"
        // reads its standard input to the end before it decides, so the caller can finish writing.
        out << R"SH(#!/bin/sh
d="$(dirname "$0")"
printf '%s\n' "$*" >> "$d/calls"
case "$*" in
"-t -f DEVICE,TYPE,STATE device")
    if [ -f "$d/up" ]; then echo "wlan0:wifi:connected"; else echo "wlan0:wifi:disconnected"; fi ;;
"device wifi rescan") ;;
"-t -f SSID,SIGNAL device wifi list --rescan no")
    echo ")SH" << ssid << R"SH(:80"; echo "HomeNet:60" ;;
"-t -f NAME,TYPE connection show")
    if [ -f "$d/saved" ]; then echo ")SH" << ssid << R"SH(:802-11-wireless"; fi ;;
"connection delete id "*) rm -f "$d/saved" ;;
"connection add "*) touch "$d/saved" ;;
*"connection up id "*)
    cat > /dev/null
    if [ -f "$d/refuse" ]; then exit 4; fi
    touch "$d/up" ;;
"device disconnect "*) rm -f "$d/up" ;;
*) exit 1 ;;
esac
exit 0
)SH";
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}
} // namespace testenv
