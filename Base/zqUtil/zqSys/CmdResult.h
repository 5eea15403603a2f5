#pragma once
// The outcome of a command: a code (0 nothing done, 1 success, 2 failure) and a JSON value.

#include "zqJsonValue.h"

#include <cstdint>

struct CmdResult
{
    CmdResult() = default;
    CmdResult(const CmdResult&) = delete;
    CmdResult& operator=(const CmdResult&) = delete;

    int32_t code = 0;
    zqJsonValue_C value;
};
