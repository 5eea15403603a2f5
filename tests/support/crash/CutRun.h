#pragma once
// An operation tried at every write it makes: run in a forked child that is cut at its n-th
// write (ended there, or every write from there on failing as on a full disk), for n = 1, 2, ...
// until the operation completes without reaching n. The parent puts the fixture back before
// each run and checks what the child left after it.

#include "support/crash/WriteCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace crashtest
{
struct CutTrial_S
{
    // Puts the files back as they were before the operation (run in the parent, before each n).
    std::function<void()> reset;
    // The operation, in the child; false when it reported a failure.
    std::function<bool()> operation;
    // What the parent checks after the child cut at n ended; a failure names what broke.
    std::function<testing::AssertionResult(int64_t n)> check;
    // Only the writes n with (n - 1) % shares == share are cut: an operation whose every cut
    // takes long is tried in parts that run side by side.
    int shares = 1;
    int share = 0;
};

// Every n until the operation runs to its end; a failure names the first n whose check failed
// (later ones are still tried, their failures counted). *writes gets the writes the whole
// operation makes.
testing::AssertionResult cutAtEveryWrite(CutMode_E mode, const CutTrial_S& trial, int64_t* writes = nullptr);

// The operation run once in a child cut at its n-th write (no reset, no check); *reached tells
// whether it got that far.
testing::AssertionResult runCutAt(CutMode_E mode, int64_t n, const CutTrial_S& trial, bool* reached);

// The operation run once to its end in a child, uncut: false (with the reason) when it failed.
testing::AssertionResult runUncut(const CutTrial_S& trial);
} // namespace crashtest
