#pragma once
// The first track of a freshly imported session, chosen by position: the official track nearest
// to the session's centre, else the nearest of the user's own tracks. Shared by the device
// import and the exchange-file import.

class CNearestTrack
{
public:
    enum Result_E
    {
        NEAREST_NONE = 0,     // no track: the session is not analysed
        NEAREST_OFFICIAL = 1, // an official track (also one the session already had)
        NEAREST_USER = 2,     // a user track by name
    };

    // The nearest active official track to the session's centre. False, and nothing changed,
    // when the session already names an active official track; otherwise the row is rewritten
    // with the track found (true) or with no track (false); false too when the row could not be
    // written, the session then having no track.
    static bool assignNearestOfficialTrack(int sessId);

    // The official step, then, when it found nothing, the nearest user track whose box overlaps
    // the session's point box. A session that already names an active official track keeps it.
    static Result_E assignNearestTrack(int sessId);
};
