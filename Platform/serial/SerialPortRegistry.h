#pragma once
// Ports are named by number everywhere (1 to 254, like COM1 to COM254). Each number stands
// for one stable device path, preferably /dev/serial/by-id/<name> so a logger keeps its
// number when it is plugged in again, else the tty path. Numbers are handed out first-come
// (the lowest free one) and kept in the registry, so they also hold between runs.
// Safe between threads.

#include <string>
#include <utility>
#include <vector>

namespace plat
{
constexpr int kMaxSerialPortNumber = 254;

// The number of the port at this path, given a new one when it has none; 0 when every
// number is taken or the registry cannot be written.
int serialPortNumber(const std::string& stablePath);
// The same for several paths at once, in their order, reading the stored numbers once (a scan
// of many ports would otherwise read them again for each port).
std::vector<int> serialPortNumbers(const std::vector<std::string>& stablePaths);
// The number the path already has, 0 when none.
int findSerialPortNumber(const std::string& stablePath);
// The path kept for the number; empty when none (or the number is out of range).
std::string serialPortPath(int number);
// Every path that has a number, in number order.
std::vector<std::string> numberedSerialPortPaths();
// The same with their numbers: {number, path}, in number order.
std::vector<std::pair<int, std::string>> numberedSerialPorts();
// Whether the path names a character device that takes terminal settings (a serial port or a
// pseudo-terminal, not /dev/null or a file).
bool isSerialDevice(const std::string& path);
// Forgets every number (for tests).
void clearSerialPortNumbers();
} // namespace plat
