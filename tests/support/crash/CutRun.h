#pragma once
// An operation tried at every write it makes: run in a forked child that is cut at its n-th
// write (ended there, or every write from there on failing as on a full disk), for n = 1, 2, ...
// until the operation completes without reaching n. The parent puts the fixture back before
// each run and checks what the child left after it. A kill leaves the files as they are before
// its write, so where the fixture can copy them, the kills come from one run that copies them
// before each write; each copy is put back and checked in turn.

#include "support/crash/WriteCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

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
    // A kill at every write from one run, where both are given: `keepAt` copies what the
    // fixture's files are (in the child, before the write) into a new folder (the copy before the
    // last one given, empty for the first: see keepFolder), and `putBack` makes
    // the fixture's files, and what the parent holds of them, what such a copy holds (in the
    // parent, before each check). Without them each kill runs the operation again up to its write.
    std::function<void(const std::string& folder, const std::string& previous)> keepAt;
    std::function<void(const std::string& folder)> putBack;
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
