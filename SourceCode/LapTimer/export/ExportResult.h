#pragma once
// What a session writer did: wrote its file, found nothing to write, or failed with a reason
// that the caller can show.

#include "Platform/mfc/CString.h"

enum ExportStatus_E
{
    EXPORT_WRITTEN = 0,
    EXPORT_NOTHING = 1, // no list, no store or no point to write (only the VBO writer still
                        // leaves its empty file then)
    EXPORT_FAILED = 2,  // the target could not be written; it was left as it was
};

struct ExportResult_S
{
    ExportStatus_E status = EXPORT_NOTHING;
    CString error; // why, for EXPORT_FAILED (and a short note for EXPORT_NOTHING)

    bool written() const { return status == EXPORT_WRITTEN; }
    static ExportResult_S ok() { return {EXPORT_WRITTEN, CString()}; }
    static ExportResult_S nothing(const wchar_t* why) { return {EXPORT_NOTHING, CString(why)}; }
    static ExportResult_S failed(const CString& why) { return {EXPORT_FAILED, why}; }
};
