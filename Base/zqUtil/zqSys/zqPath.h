#pragma once
// A path that answers from the file status. Paths are built with '/'; when taking a path
// apart, '/' and '\' both count as separators. fileName and folder answer a per-thread
// buffer of 512 characters: copy the result before the next call on the same thread.

#include <cstdint>

constexpr int kPathPartChars = 512;

// Whether a name can only mean one file or folder inside its folder: not empty, not ".", no '/'
// or '\', no "..", no control character. Names from outside (packages, device files, stored
// fields) that fail are never joined to a folder.
bool zqIsPlainFileName(const wchar_t* name);
bool zqIsPlainFileName(const char* name);

class zqPath_C
{
public:
    explicit zqPath_C(const wchar_t* path, wchar_t separator = L'/');
    ~zqPath_C();
    zqPath_C(const zqPath_C&) = delete;
    zqPath_C& operator=(const zqPath_C&) = delete;

    bool isFolder() const;
    bool isFile() const;
    // The size of an existing file, clamped to 32 bits; 0 for a folder or a missing path.
    uint32_t fileSize() const;
    // Characters up to and including the last separator; with check, -1 unless an existing file.
    int folderLength(bool check) const;
    // The name after the last separator, without extension cut at its first '.' (unless the
    // name starts with it); null when empty or 512 characters or longer.
    const wchar_t* fileName(bool withoutExtension) const;
    // The first folderLength characters; with check and no existing file, an empty text.
    const wchar_t* folder(bool check) const;

    // Attributes this platform does not keep for paths; always false.
    bool isHidden() const { return false; }
    bool isReadOnly() const { return false; }
    bool isSystem() const { return false; }

    const wchar_t* path() const { return m_pPath; }

private:
    bool isSeparatorChar(wchar_t ch) const;

    wchar_t m_cSeparator;
    wchar_t* m_pPath = nullptr;
};
