#pragma once
// Files made under a name nothing else holds: moved in or written anew, never over another file,
// and on the disk (the file and the folder's new entry) once the call returns true, so a store
// that commits a row naming the file afterwards never names a file a power loss took away, and a
// failure that removes the file again removes only what it made.

#include <optional>
#include <string>
#include <string_view>

namespace plat
{
// Moves the regular file `source` to `target` (UTF-8 paths) without replacing anything: false
// when the source is missing or no plain file, the target exists (EEXIST) or its folder does not.
// Across file systems the copy is made in a target this call creates, synced, and only then is the
// source removed; a copy that fails leaves no target. A sync that fails after the move leaves the
// file under `target` and answers false: the caller's failure path removes it there. `error`, when
// given, gets the errno of a failure (0 on success).
[[nodiscard]] bool moveFileNoReplace(const std::string& source, const std::string& target, int* error = nullptr);

// Makes `target` (UTF-8 path) with `bytes`: created exclusively (EEXIST when the name is taken),
// written, synced with its folder. A failure after the create removes the part written. False
// with `error` (errno) on failure.
[[nodiscard]] bool writeNewFile(const std::string& target, std::string_view bytes, int* error = nullptr);

// The whole content of the plain file at `path` (UTF-8), for a copy made with writeNewFile; nothing
// when it cannot be read (missing included), with `error` (errno; EISDIR or EINVAL for a folder or
// anything else that is not a plain file).
std::optional<std::string> readFileBytes(const std::string& path, int* error = nullptr);

// Syncs the folder that holds `path` (its entries: a name made, moved or removed there); false
// with errno when it could not.
[[nodiscard]] bool syncParentFolder(const std::string& path);
} // namespace plat
