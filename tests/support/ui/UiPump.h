#pragma once
// Lets the GUI thread work while a test waits: posted events, CallAfter calls, timers and
// window-system events are dispatched until a condition holds or the bound passes.

#include <chrono>
#include <functional>

namespace testenv
{
// True as soon as `done()` holds; false when it still does not after `limit`. The limit only ends
// a wait that would hang: a busy machine takes longer, so it stays far above what a step takes.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));
// Dispatches for the given time (for checking that something does not happen).
void pumpFor(std::chrono::milliseconds span);
// Returns once the X server has carried out every request this program's windows made: a
// window the test closed is then gone for other programs on the display as well (the toolkit
// can leave its last requests buffered, and a closed frame would stay on screen and keep the
// keyboard focus).
void syncWindowSystem();
// Runs `calls` on a thread of its own while the GUI thread keeps dispatching, and returns once
// it has ended (calls that wait for the GUI thread's answer cannot block the test).
void runOnWorker(const std::function<void()>& calls,
                 std::chrono::milliseconds limit = std::chrono::seconds(30));
} // namespace testenv
