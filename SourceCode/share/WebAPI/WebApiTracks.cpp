// The track list requests of CWebApiClient: official tracks by time stamp or id, and the user's
// own tracks, each answer member turned into a TrackMap_S.

#include "WebApiClient.h"

#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace
{
// Text that does not start with a number, an empty one included, gives 0, so callers cannot tell a
// missing number from a real zero.
int toInt(const std::wstring& text)
{
    // wcstol stops at the limits of long, which may be wider than int; the clamp then keeps the
    // cast in range. "99999999999" ends as INT32_MAX instead of wrapping to some other number.
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

double toDouble(const std::wstring& text)
{
    return std::wcstod(text.c_str(), nullptr);
}

// Selects which members readTrack fills and how it derives the track type and the display name.
enum class ListKind
{
    byTime,
    byId,
    personal,
};

// The English name of a user track, marked "*": the "EN" member of the Name object, read as
// JSON (a text search would find "EN" inside another word); the label when there is none.
CString englishName(const std::wstring& names, const std::wstring& label)
{
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> root(reader.parseText(names.c_str(), names.size()));
    const wchar_t* english = nullptr;
    if (const zqJsonObject* object = root->getObject())
    {
        const auto it = object->find(L"EN");
        if (it != object->end())
            english = it->second->getString();
    }
    return CString((L"*" + (english ? std::wstring(english) : label)).c_str());
}

// Fills the track from one numbered entry. Members that the kind does not cover are left as they
// were, so with byId the status, description and dates keep whatever the caller's struct held
// before.
void readTrack(const ApiAnswer_S& answer, const zqJsonValue_C* entry, ListKind kind, TrackMap_S& track)
{
    const auto text = [&](const char* key) { return answer.text(key, entry); };
    track.mapId = toInt(text("id"));
    track.uid = toInt(text("uid"));
    track.shared = toInt(text("shared"));
    // A track from the time stamp list is type 1 whatever its shared member says. For the other
    // kinds shared decides: 1 gives type 2, and 0, 5 or no number gives type 3.
    if (kind == ListKind::byTime)
        track.trackType = 1;
    else
        track.trackType = track.shared == 1 ? 2 : 3;
    if (kind != ListKind::byId)
        track.status = toInt(text("status"));
    track.type = CString(text("type").c_str());
    track.countryCode = CString(text("CountryCode").c_str());
    track.timezone = toInt(text("timezone"));
    track.sName = CString(text("Label").c_str());
    track.fName =
        kind == ListKind::byTime ? CString(text("Name").c_str()) : englishName(text("Name"), text("Label"));
    track.lat = toDouble(text("lat"));
    track.lon = toDouble(text("lon"));
    if (kind == ListKind::byTime)
        track.trackHeading = 0.0;
    track.bcnxUrl = CString(text("BCNXFile").c_str());
    track.boundary = CString(text("boundary").c_str());
    if (kind != ListKind::byId)
    {
        track.description = CString(text("description").c_str());
        track.updateDate = toInt(text("uDate"));
        track.offlineDate = toInt(text("expire"));
        track.createDate = toInt(text("cDate"));
    }
}

// The answer's "data" object, after the frame's checks; null when the answer fails them.
const zqJsonValue_C* trackData(const std::wstring& text, ApiAnswer_S& answer)
{
    // An answer that reads well but carries a code other than 0 is refused like an unreadable one.
    // Callers keep the answer beside the returned pointer, because further lookups go through
    // both.
    if (!readApiAnswer(text, true, answer) || answer.code != 0)
        return nullptr;
    const zqJsonValue_C* data = answer.member("data");
    return data && data->getObject() ? data : nullptr;
}

// Members "1", "2", ... up to the member count, as the service numbers them.
std::vector<TrackMap_S> readList(const std::wstring& text, ListKind kind)
{
    std::vector<TrackMap_S> tracks;
    ApiAnswer_S answer;
    const zqJsonValue_C* data = trackData(text, answer);
    if (!data)
        return tracks;
    const size_t count = data->getObject()->size();
    tracks.reserve(count);
    // The count is that of all members of data, numbered or not. With "1", "2" and one member of
    // another name it is 3; the lookup of "3" finds no object and is skipped, which leaves two
    // tracks.
    for (size_t i = 1; i <= count; ++i)
    {
        const zqJsonValue_C* entry = answer.member(std::to_string(i).c_str(), data);
        if (!entry || !entry->getObject())
            continue;
        // Personal tracks with a negative status are dropped before an element is added. A status
        // that is no number reads as 0 and keeps its track.
        if (kind == ListKind::personal && toInt(answer.text("status", entry)) < 0)
            continue;
        tracks.emplace_back();
        readTrack(answer, entry, kind, tracks.back());
    }
    return tracks;
}
} // namespace

std::vector<TrackMap_S> CWebApiClient::getUpdatedTrackList(int sinceDate)
{
    std::wstring text;
    // A failed request and an answer without tracks both give an empty list, so the caller cannot
    // tell them apart.
    if (!post(L"TrackList", reqTrackList, nullptr,
              {{L"Filter", L"Timestamp"}, {L"FilterValue", std::to_wstring(sinceDate)}}, text))
        return {};
    return readList(text, ListKind::byTime);
}

bool CWebApiClient::getTrackById(int mapId, TrackMap_S& track)
{
    std::wstring text;
    // Ids below 1 are refused before a request is sent. The track is written only after all checks
    // have passed, so on false the caller's struct is unchanged.
    if (mapId < 1 || !post(L"TrackList", reqTrackList, nullptr,
                           {{L"Filter", L"ID"}, {L"FilterValue", std::to_wstring(mapId)}}, text))
        return false;
    ApiAnswer_S answer;
    const zqJsonValue_C* data = trackData(text, answer);
    // The answer to an id request has the same numbered layout as a list, so the one track is
    // looked up as member "1".
    const zqJsonValue_C* entry = data ? answer.member("1", data) : nullptr;
    if (!entry || !entry->getObject())
        return false;
    readTrack(answer, entry, ListKind::byId, track);
    return true;
}

std::vector<TrackMap_S> CWebApiClient::getPersonalTrackList()
{
    // Unlike the two official requests, which pass no user, this one is sent with the stored last
    // user.
    UserInfo_S user;
    m_pUsers->getLastUser(&user);
    std::wstring text;
    if (!post(L"PersonalTrackList", reqPersonalTrackList, &user, {{L"Filter", L"All"}}, text))
        return {};
    return readList(text, ListKind::personal);
}
