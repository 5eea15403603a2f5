#pragma once
// The session rows as the web service sends and takes them: one member of a session answer read
// into a session-list row, and the summary text ("Vals") an upload carries. No request here; the
// client's session requests and the download work above it use these.

#include "LapRecords.h"
#include "SessList.h"

#include <string>
#include <vector>

class zqJsonValue_C;
struct ApiAnswer_S;

// One session of a download answer: the row as the answer fills it and the two store addresses.
struct DownloadedSession_S
{
    SessList_S row;
    // The member "id" (the service's id of the session), as text.
    std::wstring serviceId;
    std::wstring sessUrl;
    std::wstring anaUrl;
};

// The service keeps 0 and 1 of the drag type the other way round; both directions swap them.
int swapDragType(int dragType);

// The member `entry` of an answer's "data" into a row: numbers read from their texts (the
// leading decimal number, 0 when there is none), the lap and total time texts, the device model
// (an unknown model name goes into the note), the drag type swapped and the race type from it
// (2 for a drag type of -1, else 4), mark 0, respCode -1. gid, uid, driver and userName are the
// caller's.
DownloadedSession_S readDownloadedSession(const ApiAnswer_S& answer, const zqJsonValue_C* entry);

// What an upload needs from the session's analysis store beside its row.
struct UploadAnalysis_S
{
    int lapGearVersion = 0;
    double bestLapDistance = 0;
    std::vector<DragCondition_S> conditions;
    // The program's version, sent as "c_ver".
    std::wstring programVersion;
};

// The drag conditions as the service reads them: an array of objects written unquoted, each
// name put between quotes by hand (and escaped inside them, so a quote in a name cannot end it).
std::wstring dragConditionsText(const std::vector<DragCondition_S>& conditions);

// The "Vals" text of an upload: the row's summary, members in key order, quoted strings, numbers
// with 16 decimals. `modelName` is the device model's name ("" for an unknown code).
std::wstring uploadVals(const SessList_S& row, const UploadAnalysis_S& analysis, const std::wstring& modelName);
