#pragma once
// A rider or driver of the sport layer: a stored point of interest of type "TypeUser" in the
// sport index with the profile as named fields, and the user's tracks.

#include "SportObj.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CSportTrack;
class hxlPOI_C;
class utList_C;
class CSportUser;

// What CSportUser::queryTracks keeps; every criterion starts cleared.
struct TrackFilter_S
{
    bool byDate = false;
    int year = 0, month = 0, day = 0;
    bool byRange = false;
    int fromYear = 0, fromMonth = 0, fromDay = 0;
    int toYear = 0, toMonth = 0, toDay = 0;
    bool bySportType = false;
    bool sportTypes[9] = {};
};

// The record of notification 300: kind 0 a user was added, 1 removed (user null), 2 changed,
// 3 another user became active.
struct SportUserNotify_S
{
    int kind = 0;
    CSportUser* user = nullptr;
};

class CSportUser : public CSportObj
{
public:
    // Reads the profile from the stored fields.
    explicit CSportUser(hxlPOI_C* poi);
    int getTypeId() const override { return SPORT_USER; }

    CString getName() const;
    const CString& getDeviceName() const { return m_strDeviceName; }
    // Kept as read; never logged or shown.
    const CString& getPassword() const { return m_strPassword; }
    const CString& getNickName() const { return m_strNickName; }
    int getGender() const { return m_nGender; }
    double getWeight() const { return m_dWeight; }
    double getHeight() const { return m_dHeight; }
    void getBirth(int& a, int& b, int& c) const;
    bool isActive() const { return m_bActive; }
    hxlPOI_C* getPOI() const { return m_pPOI; }
    int getPOIId() const;

    // Each sets the member and writes its field (only the member without an open project).
    void setGender(bool female);
    void setWeight(double kg);
    void setHeight(double cm);
    void setBirth(int a, int b, int c);
    void setActive(bool active);
    void setDeviceName(const wchar_t* name);
    CString getFieldText(const CString& name) const;

    // Sorted by start time on first use after a change; appends to the list, whose count it
    // returns.
    int queryTracks(const TrackFilter_S* filter, utList_C& list, bool local);
    void addTrack(CSportTrack* track);
    void removeTrack(CSportTrack* track);
    const std::vector<CSportTrack*>& tracks() const { return m_tracks; }

private:
    void writeField(const CString& name, const CString& text);

    hxlPOI_C* m_pPOI;
    CString m_strDeviceName;
    CString m_strPassword;
    CString m_strNickName;
    int m_nGender = 0;
    double m_dWeight = 0;
    double m_dHeight = 0;
    int m_nBirth[3] = {};
    bool m_bActive = false;
    std::vector<CSportTrack*> m_tracks;
    bool m_bTracksSorted = true;
};
