#pragma once
// Replacing a file whole. The new bytes go to a temporary file in the target's folder, are
// synced, and only then renamed over the target (and the folder synced), so a kill, a full disk
// or a failed write leaves either the old file or the new one, never a part of either.
//
// Where the file system allows it the temporary file has no name until it is complete (an
// unnamed O_TMPFILE, given its name just before the rename); elsewhere it is named "." + target
// name + ".lmtmp" + six characters. Before a temporary file gets a name, the replacement is
// recorded (its folder and target name, in a record its process holds locked), so a run killed
// while the name exists leaves a record the next start finds: removeRecordedReplaceLeftovers
// removes the temporary files of every record whose process has ended, wherever the target was
// (a user's export folder as much as the program's own).
//
// A target that is a symbolic link stays one: the file it names (through every link of a chain,
// a relative one read from the link's own folder) is what is replaced, with the temporary file
// beside that file. A dangling link gets its file made where it points, as a plain write through
// it would; a link loop is refused (ELOOP).

#include <string>
#include <string_view>

namespace plat
{
class CReplaceFile
{
public:
    CReplaceFile() = default;
    // An uncommitted replacement is dropped; the target stays as it was.
    ~CReplaceFile();
    CReplaceFile(const CReplaceFile&) = delete;
    CReplaceFile& operator=(const CReplaceFile&) = delete;

    // Starts the replacement of `target` (UTF-8 path); false (error() set) when no temporary
    // file can be made in its folder. A new file gets the rights an existing target has, else
    // those a plain create gives it.
    [[nodiscard]] bool create(const std::string& target);
    // The same with a named temporary file from the start, for writers that open a path of
    // their own (a zip library): they write tempPath(), and commit replaces the target with it.
    [[nodiscard]] bool createNamed(const std::string& target);
    const std::string& tempPath() const { return m_tempPath; }
    // False once any write failed; the failure is kept for commit.
    bool write(const void* bytes, size_t count);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Syncs, closes and renames onto the target; false (error() set, target untouched) when
    // any step, or an earlier write, failed.
    [[nodiscard]] bool commit();
    // Drops the replacement.
    void discard();

    // The errno of the first failure; 0 when there was none.
    int error() const { return m_nError; }

private:
    bool start(const std::string& target, bool named);
    bool fail(int err);
    bool giveName();
    bool record();
    void dropRecord();

    std::string m_target;
    std::string m_folder;
    std::string m_tempPath; // named temporary file; empty while it is unnamed
    int m_fd = -1;
    int m_nError = 0;
    int m_recordFd = -1; // the record of a named temporary file, locked while this one lives
    std::string m_recordPath;
};

// Replaces `target` with `bytes` through CReplaceFile; false with *err (errno) on failure.
[[nodiscard]] bool replaceFile(const std::string& target, std::string_view bytes, int* err = nullptr);
// Replaces `target` with a copy of the file `source`, whole: a stop half way leaves the old target.
[[nodiscard]] bool replaceFileWithCopy(const std::string& target, const std::string& source, int* err = nullptr);

// True for a name made by CReplaceFile for a temporary file.
bool isReplaceLeftover(std::string_view fileName);
// Removes the temporary files a killed replacement left in `folder` (not its subfolders), with
// the journal SQLite keeps beside one written as a database; returns how many were removed.
int removeReplaceLeftovers(const std::string& folder);
// The folder of the records of replacements in progress (the application-data folder's).
std::string replaceRecordFolder();
// Removes the temporary files of the recorded replacements whose process has ended, and their
// records; returns how many files were removed. A replacement still running keeps its record.
int removeRecordedReplaceLeftovers();
} // namespace plat
