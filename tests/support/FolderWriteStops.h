#pragma once
// The two ways the store tests stop a folder's writes, as a table to walk: a full disk (every
// SQLite file of the folder refuses its writes, FullDiskVfs) and a folder that takes no new file
// (WriteLock). Each stop starts with stop(true) and ends with stop(false); stop answers false
// where this system cannot stop the writes that way, and the caller skips that row.

#include "WriteFailure.h"

#include "support/FullDiskVfs.h"
#include "support/WriteLock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testenv
{
class FolderWriteStops
{
public:
    struct Stop_S
    {
        const char* what;
        std::function<bool(bool)> stop;
        WriteFault_E fault; // what the user must hear
    };

    explicit FolderWriteStops(std::string folder) : m_folder(std::move(folder))
    {
        m_stops = {
            {"full disk",
             [this](bool on) {
                 if (on)
                     m_full.emplace(m_folder);
                 else
                     m_full.reset();
                 return true;
             },
             faultDiskFull},
            {"read-only folder", [this](bool on) { return lockFolder(m_folder, on); }, faultNotWritable},
        };
    }
    FolderWriteStops(const FolderWriteStops&) = delete;
    FolderWriteStops& operator=(const FolderWriteStops&) = delete;

    const std::vector<Stop_S>& stops() const { return m_stops; }

private:
    std::string m_folder;
    std::optional<FullDiskVfs> m_full;
    std::vector<Stop_S> m_stops;
};
} // namespace testenv
