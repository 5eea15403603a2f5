/*
 * Keeps four path texts and joins below the last of them, working on a per-thread copy so the
 * stored root stays unchanged.
 */
#include "zqPathSet.h"

namespace
{
thread_local zqString_C t_joined;
}

void zqPathSet_C::set(int index, const wchar_t* path)
{
    if (index >= 0 && index < 4)
        m_paths[index] = path;
}

const wchar_t* zqPathSet_C::join(const wchar_t* folder, const wchar_t* fileName) const
{
    t_joined = m_paths[3];
    if (folder && *folder)
        t_joined.appendFolder(folder);
    if (fileName && *fileName)
        t_joined.appendFileName(fileName);
    return t_joined.c_str();
}
