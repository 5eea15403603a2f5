#pragma once
// What the program says in message `id`, whose one %s is the cause, when the disk was full.

#include "LangString.h"
#include "WriteFailure.h"

#include "Platform/FormatW.h"

#include <cerrno>

namespace testenv
{
inline CString diskFullText(int id)
{
    CString text;
    text.Format(plat::runtimeFormat(langString(id)), writeFailureReason(ENOSPC).GetString());
    return text;
}
} // namespace testenv
