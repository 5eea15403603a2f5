/*
 * Translates sessions between the web service's form and the program's session-list row.
 * Downloading reads the text members of one answer entry, converts them and derives the display
 * texts and race type. Uploading goes the other way and writes the row, with a few values from the
 * analysis store, as one JSON text; the conditions of a drag session travel inside it as a text of
 * their own. Both directions pass the drag type through swapDragType.
 */
#include "SessionTransfer.h"

#include "DevModelCode.h"
#include "SessPackageFormat.h"
#include "WebApiClient.h"

#include "Platform/Utf.h"
#include "zqJsonValue.h"

#include <cstring>
#include <memory>

namespace
{
// The service sends every number as text; both readers take '.' whatever the locale.
int toInt(const std::wstring& text)
{
    return parsePackageInt(CString(text.c_str()));
}

double toDouble(const std::wstring& text)
{
    return parsePackageDouble(CString(text.c_str()));
}

// A condition's name is 8-bit text of the analysis store, taken as UTF-8 like every narrow text.
std::wstring conditionName(const DragCondition_S& condition)
{
    // The array may be filled to its last byte with no terminator, so the search for the end stops
    // at its size.
    const size_t n = strnlen(condition.name, sizeof condition.name);
    return plat::utf8ToWide(std::string(condition.name, n));
}
} // namespace

int swapDragType(int dragType)
{
    // Applying it twice gives the value back, so one function serves both directions; other
    // values, such as -1, pass unchanged.
    return dragType == 0 ? 1 : dragType == 1 ? 0 : dragType;
}

DownloadedSession_S readDownloadedSession(const ApiAnswer_S& answer, const zqJsonValue_C* entry)
{
    const auto text = [&](const char* key) { return answer.text(key, entry); };
    DownloadedSession_S out;
    SessList_S& row = out.row;
    out.serviceId = text("id");
    row.uid = toInt(text("uid"));
    row.timezone = toInt(text("timezone"));
    row.startTime = toInt(text("start"));
    const std::wstring model = text("log_model");
    row.devModel = getDevModelByName(CString(model.c_str()));
    row.dragType = swapDragType(toInt(text("drag_type")));
    // Must follow the swap line, as it reads the row's own value. The swap leaves -1 alone, so the
    // test holds on either side of it.
    row.raceType = row.dragType == -1 ? RACE_QUALIFY : RACE_DRAG;
    row.mapId = toInt(text("track_id"));
    row.sName = CString(text("track_name").c_str());
    row.unit = toInt(text("unit"));
    row.duration = toDouble(text("duration"));
    // Derived from the number just read, not from the answer, so duration has to be set first.
    row.strTotalTime = formatSessTotalTime(row.duration);
    row.distance = toDouble(text("distance"));
    row.maxSpd = toDouble(text("MaxSpd"));
    row.laps = toInt(text("Laps"));
    row.bestLapNo = toInt(text("BestLap"));
    row.bestLapTime = toDouble(text("BestLapTime"));
    row.strBestLapTime = formatSessBestLapTime(row.bestLapTime);
    row.desc = CString(text("Note").c_str());
    // The row can hold only a code, so the name of an unknown model is kept in the note: model
    // "X9" with the note "wet" gives "wet (X9)", with no note just "X9".
    if (row.devModel == -1)
    {
        if (row.desc.IsEmpty())
            row.desc = CString(model.c_str());
        else
            row.desc += CString((L" (" + model + L")").c_str());
    }
    row.minValidLapTime = toInt(text("log_minLapTime"));
    row.nHz = toInt(text("log_freq"));
    row.mark = 0;
    row.respCode = -1;
    out.sessUrl = text("SessFile");
    out.anaUrl = text("AnaFile");
    return out;
}

std::wstring dragConditionsText(const std::vector<DragCondition_S>& conditions)
{
    zqJsonValue_C list;
    list.setArray();
    for (const DragCondition_S& c : conditions)
    {
        auto item = std::make_unique<zqJsonValue_C>();
        item->setObject();
        // toString(false) below writes strings without quotes, so they must already be part of the
        // value: the name 0-100 is stored as "0-100", quotes included.
        item->member(L"name")->setWString(jsonQuote(conditionName(c)));
        item->member(L"type")->setInt(c.type);
        item->member(L"unit")->setInt(c.unit);
        item->member(L"bOfficial")->setInt(0);
        item->member(L"condi_1")->setDouble(c.v1);
        item->member(L"condi_2")->setDouble(c.v2);
        item->member(L"condi_3")->setDouble(c.v3);
        // The list owns the item only once append succeeds; until then the pointer does, and a
        // refused item is freed at the end of the turn.
        if (list.append(item.get()))
            item.release();
    }
    return list.toString(false);
}

std::wstring uploadVals(const SessList_S& row, const UploadAnalysis_S& analysis, const std::wstring& modelName)
{
    zqJsonValue_C vals;
    vals.setObject();
    // The helper chosen fixes how a member is written: setText gives a quoted string, the other
    // two a bare number.
    const auto setInt = [&](const wchar_t* key, int64_t value) { vals.member(key)->setInt64(value); };
    const auto setNumber = [&](const wchar_t* key, double value) { vals.member(key)->setDouble(value); };
    const auto setText = [&](const wchar_t* key, const std::wstring& value) { vals.member(key)->setWString(value); };
    const bool drag = row.raceType == RACE_DRAG;

    setInt(L"track_id", row.mapId);
    setText(L"track_name", row.sName.str());
    setInt(L"unit", row.unit);
    setInt(L"timezone", row.timezone);
    setText(L"Note", row.desc.str());
    setInt(L"start", row.startTime);
    setNumber(L"duration", row.duration);
    setNumber(L"distance", row.distance);
    setNumber(L"MaxSpd", row.maxSpd);
    setText(L"log_model", modelName);
    setInt(L"log_freq", row.nHz);
    setInt(L"log_minLapTime", row.minValidLapTime);
    if (drag)
    {
        // Only drag sessions carry a drag type; the swap turns the row's 0 into the service's 1
        // and the reverse.
        setInt(L"drag_type", swapDragType(row.dragType));
        if (!analysis.conditions.empty())
            setText(L"drag_conditions", dragConditionsText(analysis.conditions));
    }
    setText(L"c_ver", analysis.programVersion);
    // An integer here but sent as a string, so 12 goes out in quotes.
    setText(L"lapgear_ver", std::to_wstring(analysis.lapGearVersion));
    for (const wchar_t* key : {L"MinSpd", L"AvgSpd", L"MaxAlti", L"MinAlti", L"AvgAlti", L"MaxG", L"MinG", L"AvgG"})
        setInt(key, 0);
    setInt(L"Laps", row.laps);
    setInt(L"BestLap", row.bestLapNo);
    setNumber(L"BestLapTime", row.bestLapTime);
    setNumber(L"BestLapDistance", analysis.bestLapDistance);
    setText(L"type", drag ? L"Drag" : L"Circuit");
    return vals.toString(true);
}
