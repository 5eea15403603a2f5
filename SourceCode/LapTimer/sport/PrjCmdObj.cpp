/*
 * Runs the project's scripted commands, which arrive as JSON arguments and leave as a CmdResult.
 * The handlers in the unnamed namespace turn the arguments into strings, lines of the active
 * project and photo paths, then call the matching prjCmdObj_C method. The methods note the call
 * with its arguments, do the work through the exporter and the other services, and close the
 * result with success or failure. Results are function-local statics, so a returned pointer stays
 * valid but its content is overwritten by the next call of the same command. registerCommands has
 * to run before a handler that needs its owner can be reached.
 */
#include "PrjCmdObj.h"

#include "CmdProgress.h"
#include "SportTrackPackage.h"

#include "CmdRegistry.h"
#include "GuiServices.h"
#include "LangString.h"
#include "WriteFailure.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlLine.h"

namespace
{
// A missing argument object, a missing key and a value that is not a string all give an empty
// string, so callers cannot tell an absent argument from an empty one.
CString textOf(zqJsonValue_C* args, const wchar_t* key)
{
    zqJsonValue_C* v = args ? args->member(key) : nullptr;
    return v && v->getString() ? CString(v->getString()) : CString();
}

// Ids of lines of the active project; unknown ids are skipped, a missing list is empty.
std::vector<hxlLine_C*> linesOf(zqJsonValue_C* args)
{
    // The lines come back in the order of the list, and an id given twice yields its line twice.
    std::vector<hxlLine_C*> lines;
    zqJsonValue_C* list = args ? args->member(L"exportTrackIdList") : nullptr;
    hxlDoc_C* doc = getHxlLib().getDoc();
    if (!list || !list->getArray() || !doc || !doc->getDb())
        return lines;
    for (zqJsonValue_C* item : *list->getArray())
    {
        const int64_t id = item ? item->getInt64() : 0;
        // The range is checked before the cast to 32 bits, which would otherwise cut a large id
        // down to another one: 0x100000001 would fetch record 1. An item that is null counts as id
        // 0 and is dropped here too.
        if (id <= 0 || id > 0xFFFFFFFFLL)
            continue;
        auto* line = static_cast<hxlLine_C*>(doc->getDb()->getRecord(HXL_LINE, static_cast<uint32_t>(id)));
        if (line && !line->isDeleted())
            lines.push_back(line);
    }
    return lines;
}

std::vector<CString> photosOf(zqJsonValue_C* args)
{
    std::vector<CString> photos;
    zqJsonValue_C* list = args ? args->member(L"exportPhotoList") : nullptr;
    if (!list || !list->getArray())
        return photos;
    // Items that are not strings are skipped; an empty string is kept as a path.
    for (zqJsonValue_C* item : *list->getArray())
        if (item && item->getString())
            photos.emplace_back(item->getString());
    return photos;
}

// Every pointer must be non-null, which linesOf ensures. The ids recorded for a command are
// therefore those of the lines found, not the ones the caller asked for.
std::unique_ptr<zqJsonValue_C> idArray(const std::vector<hxlLine_C*>& lines)
{
    auto ids = jsonNew(jsonArray);
    for (hxlLine_C* line : lines)
        ids->append(jsonNew(static_cast<long long>(line->getId())));
    return ids;
}

std::unique_ptr<zqJsonValue_C> textArray(const std::vector<CString>& texts)
{
    auto list = jsonNew(jsonArray);
    for (const CString& t : texts)
        list->append(jsonNew(t.GetString()));
    return list;
}

// One lasting result per index, 0 to 2, handed out as it was constructed; nothing here writes to
// it.
CmdResult* untouched(int which)
{
    static CmdResult results[3];
    return &results[which];
}

// The cast is unchecked: owner must be the very prjCmdObj_C pointer that registerCommands bound.
prjCmdObj_C& self(void* owner)
{
    return *static_cast<prjCmdObj_C*>(owner);
}

CmdResult* onSaveProject(void*, zqJsonValue_C*)
{
    return untouched(0);
}

CmdResult* onSaveProjectAs(void*, zqJsonValue_C* args)
{
    (void)textOf(args, L"projectName");
    return untouched(1);
}

CmdResult* onExportProject(void*, zqJsonValue_C* args)
{
    (void)textOf(args, L"projectName");
    (void)textOf(args, L"exportFileName");
    return untouched(2);
}

CmdResult* onExportTrack(void*, zqJsonValue_C* args)
{
    return prjCmdObj_C::doExportTrack(textOf(args, L"ext"), textOf(args, L"exportFileName"), linesOf(args));
}

CmdResult* onViewInGoogleEarth(void* owner, zqJsonValue_C*)
{
    return self(owner).viewInGoogleEarth();
}

CmdResult* onExportKmz(void* owner, zqJsonValue_C* args)
{
    zqJsonValue_C* size = args ? args->member(L"photoSize") : nullptr;
    // Without a photoSize argument the exporter is given 0.
    return self(owner).exportKmz(textOf(args, L"kmzFile"), linesOf(args), photosOf(args),
                                 size ? static_cast<int>(size->getInt64()) : 0);
}

CmdResult* onExportHtml(void* owner, zqJsonValue_C* args)
{
    zqJsonValue_C* size = args ? args->member(L"photoSize") : nullptr;
    return self(owner).exportHtml(textOf(args, L"ext"), textOf(args, L"exportFileName"), textOf(args, L"htmlURL"),
                                  textOf(args, L"filePrefix"), linesOf(args), photosOf(args),
                                  size ? static_cast<int>(size->getInt64()) : 0);
}

// Copies the code and the "return" number into a result of its own, so a later direct call of
// exitProg does not change what this handler returned.
CmdResult* onExitProg(void* owner, zqJsonValue_C*)
{
    static CmdResult result;
    CmdResult* body = self(owner).exitProg();
    result.code = body->code;
    result.value.clear();
    result.value.setObject();
    if (zqJsonValue_C* code = body->value.member(L"return"))
        result.value.addMember(L"return", jsonNew(static_cast<long long>(code->getInt64())));
    return &result;
}

// The names are matched to handlers here and repeated in the methods' beginCmd or logCall, so a
// renamed command has to change in both places.
const CmdMethodEntry_S kTable[] = {
    {L"saveProject", onSaveProject},
    {L"saveProjectAs", onSaveProjectAs},
    {L"exportProject", onExportProject},
    {L"exportTrack", onExportTrack},
    {L"viewInGoogleEarth", onViewInGoogleEarth},
    {L"exportKMZ", onExportKmz},
    {L"exportHtml", onExportHtml},
    {L"exitProg", onExitProg},
};
} // namespace

prjCmdObj_C::prjCmdObj_C(ProjectServices_S services) : m_services(std::move(services)), m_table(kTable) {}

void prjCmdObj_C::registerCommands()
{
    m_table.bind(this);
}

// A path the exporter does not find is left out, so the handles can be fewer than the paths and
// must not be matched to them by index. Without an exporter the list is empty.
std::vector<void*> prjCmdObj_C::photoHandles(const std::vector<CString>& paths) const
{
    std::vector<void*> photos;
    for (const CString& path : paths)
        if (void* photo = m_services.exporter ? m_services.exporter->findPhoto(path) : nullptr)
            photos.push_back(photo);
    return photos;
}

CmdResult* prjCmdObj_C::doExportTrack(const CString& ext, const CString& fileName,
                                      const std::vector<hxlLine_C*>& lines, bool tellFailure)
{
    static CmdResult result;
    zqJsonValue_C args(jsonObject);
    args.addMember(L"ext", jsonNew(ext.GetString()));
    args.addMember(L"exportFileName", jsonNew(fileName.GetString()));
    args.addMember(L"exportTrackIdList", idArray(lines));
    beginCmd(result, L"exportTrack", args);
    // The extension is compared exactly: "LQZ" is not the package format's.
    if (ext != L"lqz")
    {
        if (tellFailure)
            guiServices().messageBox(langString(256), kGuiMessageError);
        return endCmd(result, false);
    }
    int err = 0;
    // The copy is needed because a vector of plain pointers does not convert to a vector of const
    // pointers.
    if (exportTrackPackage(fileName, std::vector<const hxlLine_C*>(lines.begin(), lines.end()), &err))
        return endCmd(result, true);
    const CString failure = fileWriteFailureText(fileName, err);
    if (tellFailure)
        guiServices().messageBox(failure, kGuiMessageError);
    // The failure text goes into the result even when tellFailure is false and no message box
    // appears.
    return endCmd(result, false, failure);
}

CmdResult* prjCmdObj_C::exportKmz(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                                  const std::vector<CString>& photoPaths, int photoSize)
{
    static CmdResult result;
    zqJsonValue_C args(jsonObject);
    args.addMember(L"kmzFile", jsonNew(kmzFile.GetString()));
    args.addMember(L"exportTrackIdList", idArray(lines));
    args.addMember(L"exportPhotoList", textArray(photoPaths));
    beginCmd(result, L"exportKMZ", args);
    // The window is optional: when the factory gives null, the export runs without progress and
    // cannot be cancelled.
    std::unique_ptr<cmdProgress_V> window = m_services.makeProgress();
    if (window)
    {
        CString caption;
        loadLangString(172, caption);
        window->show(caption);
        window->setText(1, caption);
    }
    bool ok = false;
    // Without an exporter ok stays false, yet the window is still closed and the result ended
    // below. The callback holds references to locals, so it is good only during this call.
    if (m_services.exporter)
        ok = m_services.exporter->packKmzForTracks(kmzFile, lines, photoHandles(photoPaths), photoSize,
                                                [&](int percent, const CString& text) {
                                                    if (!window)
                                                        return true;
                                                    // Returning false tells the exporter to stop;
                                                    // cancelling is looked at before the window is
                                                    // updated.
                                                    if (window->isCancelled())
                                                        return false;
                                                    window->setText(2, text);
                                                    window->setPos(percent);
                                                    return true;
                                                });
    CmdResult* out = endCmd(result, ok);
    if (window)
        window->close();
    return out;
}

CmdResult* prjCmdObj_C::exportHtml(const CString& ext, const CString& fileName, const CString& pageUrl,
                                   const CString& prefix, const std::vector<hxlLine_C*>& lines,
                                   const std::vector<CString>& photoPaths, int photoSize)
{
    static CmdResult result;
    zqJsonValue_C args(jsonObject);
    args.addMember(L"ext", jsonNew(ext.GetString()));
    args.addMember(L"exportFileName", jsonNew(fileName.GetString()));
    args.addMember(L"htmlURL", jsonNew(pageUrl.GetString()));
    args.addMember(L"filePrefix", jsonNew(prefix.GetString()));
    args.addMember(L"exportTrackIdList", idArray(lines));
    args.addMember(L"exportPhotoList", textArray(photoPaths));
    beginCmd(result, L"exportHtml", args);
    CString failure;
    // The extension must be exactly "htm": for "html" or "HTM" the && stops before the exporter
    // and the photo lookup, and the command fails with an empty failure text.
    const bool ok = ext == L"htm" && m_services.exporter &&
                    m_services.exporter->exportProjectHtml(pageUrl, fileName, prefix, lines,
                                                        photoHandles(photoPaths), photoSize, &failure);
    return endCmd(result, ok, failure);
}

CmdResult* prjCmdObj_C::viewInGoogleEarth()
{
    static CmdResult result;
    beginCmd(result, L"viewInGoogleEarth", zqJsonValue_C(jsonObject));
    return endCmd(result, m_services.exporter && m_services.exporter->exportKmz(240, 0, 0));
}

CmdResult* prjCmdObj_C::exitProg()
{
    static CmdResult result;
    // Logged before the shutdown runs, so the call is on record whatever the shutdown does.
    getCmdRegistry()->logCall(L"exitProg", zqJsonValue_C(jsonObject));
    const int code = m_services.shutdown ? m_services.shutdown() : 0;
    // The code is 1 whatever the shutdown returned, and its number travels in "return": a shutdown
    // giving 3 yields code 1 and return 3. Without a shutdown service the number is 0.
    result.code = 1;
    // The static result still holds the last call's members, so it is emptied before "return" is
    // added again.
    result.value.clear();
    result.value.setObject();
    result.value.addMember(L"return", jsonNew(static_cast<long long>(code)));
    getCmdRegistry()->setResult(result.code, result.value);
    return &result;
}
