#pragma once
// What every object here that owns a logger's port shares: the port opened as the loggers
// want it, the reader thread started and stopped by its flag, and the reader's two steps (take
// the bytes that are waiting, wait for more). A port closes when its owner lets it go.
//
// The owner keeps the port, the thread and the flag as its own members; the reader
// thread reads the port only between start and stop, so the port is never swapped or closed
// under it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

class devClock_V;

class CSerialPort;

// The loggers' read and write timeouts and buffer sizes, also after a change of rate.
void applyLoggerTimeouts(CSerialPort& port);

// Opens the port by number at the rate (8N1, no flow control) with the loggers' timeouts and
// buffers; null when it did not open or refused the settings (nothing is then left open).
std::unique_ptr<CSerialPort> openLoggerPort(int portNumber, int baudRate);

// Runs loop on the reader thread with the stop flag lowered; nothing when a reader runs.
void startPortReader(std::thread& reader, std::atomic<bool>& stop, std::function<void()> loop);
// Raises the flag, waits for the reader to end and lowers the flag again; nothing when no
// reader runs.
void stopPortReader(std::thread& reader, std::atomic<bool>& stop);

// The bytes already waiting on the port, at most capacity, without waiting for more; 0 when
// none wait, without port, or when the port failed.
size_t readWaitingBytes(CSerialPort* port, void* buffer, size_t capacity);

// The reader's wait between steps: returns once input arrives or after waitMs real
// milliseconds. Without a descriptor, or on a hung-up port where nothing will come, it naps
// napMs of the owner's clock instead so the reader does not spin.
void waitPortInput(devClock_V& clock, int fd, int waitMs, int napMs);
