#pragma once
// Runs the outside tag tool with an argument vector (never a shell): the options, then "--",
// then the file paths, so a file named like an option stays a file. The tool runs in its own
// process group with the given working folder and is killed with its children when it
// outlives the time limit.

#include "Platform/mfc/CString.h"

#include <chrono>
#include <string>
#include <vector>

class CExifToolRunner
{
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{30000};

    // tool: a path, or a name looked up on PATH.
    explicit CExifToolRunner(const CString& tool = L"exiftool",
                             std::chrono::milliseconds limit = kDefaultLimit);

    // True when the tool started, ended by itself within the limit and exited with status 0.
    // Its standard output goes to `output` when given; standard error is dropped.
    bool run(const std::vector<CString>& options, const std::vector<CString>& paths,
             const CString& workFolder, std::string* output = nullptr) const;

    const CString& getTool() const { return m_strTool; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

private:
    CString m_strTool;
    std::chrono::milliseconds m_limit;
};
