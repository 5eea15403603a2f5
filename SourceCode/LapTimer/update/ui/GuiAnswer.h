#pragma once
// A worker's question to the GUI thread: `ask` runs there and the worker waits for its answer.
// The program ending first answers `closing` instead (also when the queued question is thrown
// away unasked), so a worker that the closing frame joins never waits for a dialog nobody shows;
// a question whose worker has stopped waiting is not shown any more. The question goes to the
// GUI thread through `post` (guiServices().callOnGui on behalf of its window, dropped with it;
// a default CGuiPost for a question that needs no window).

#include "AppClosing.h"
#include "GuiServices.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

template <class T, class Ask>
T waitForGuiAnswer(const CGuiPost& post, Ask ask, T closing)
{
    if (g_bAppClosing)
        return closing;
    // Only the posted question holds the promise: thrown away unasked, it breaks the promise.
    auto answer = std::make_shared<std::promise<T>>();
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    std::future<T> result = answer->get_future();
    post([answer = std::move(answer), abandoned, ask]() {
        if (!*abandoned)
            answer->set_value(ask());
    });
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    {
        if (g_bAppClosing)
        {
            *abandoned = true;
            return closing;
        }
    }
    try
    {
        return result.get();
    }
    catch (const std::future_error&)
    {
        return closing;
    }
}
