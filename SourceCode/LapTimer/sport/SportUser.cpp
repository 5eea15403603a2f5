/*
 * Loads a user's profile from the fields of a stored point of interest and keeps it in members, so
 * the getters need no lookup. Each setter changes the member first and then goes through
 * writeField, which updates the stored value or creates it. The user also holds a list of track
 * pointers that it neither creates nor deletes. That list is sorted lazily: addTrack marks it
 * unsorted, and queryTracks sorts it before filtering.
 */
#include "SportUser.h"

#include "SportFieldCache.h"
#include "SportTrack.h"

#include "LocaleScopeC.h"

#include "hxlLib.h"
#include "hxlPOI.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "utList.h"

#include <algorithm>
#include <cwchar>

namespace
{
// Reading stops at the first character that is not part of a whole number: "72.500000" gives 72,
// and an empty text gives 0.
int leadingInt(const CString& text)
{
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

// Packs a date into one number whose order is the calendar order: 2024, 3, 5 becomes 20240305.
// This lets queryTracks compare dates with plain integer comparisons.
int dateKey(int y, int m, int d)
{
    return y * 10000 + m * 100 + d;
}
} // namespace

CSportUser::CSportUser(hxlPOI_C* poi) : m_pPOI(poi)
{
    if (!m_pPOI)
        return;
    const CString gender = getFieldText(L"FieldGender");
    // A value that was never stored has to be told apart from one that is not ValueMale: the first
    // gives 0, the second 1.
    const bool hasGender =
        getUserField(L"FieldGender") && getUserField(L"FieldGender")->findValueOfPOI(m_pPOI);
    m_nGender = !hasGender || gender == L"ValueMale" ? 0 : 1;
    m_strDeviceName = getFieldText(L"FieldDeviceName");
    m_strNickName = getFieldText(L"FieldNickName");
    m_strPassword = getFieldText(L"FieldPassword");
    m_dWeight = leadingInt(getFieldText(L"FieldWeight"));
    m_dHeight = leadingInt(getFieldText(L"FieldHeight"));
    const CString birth = getFieldText(L"FieldBirth");
    // Parts that are missing stay 0.
    std::swscanf(birth.GetString(), L"%d %d %d", &m_nBirth[0], &m_nBirth[1], &m_nBirth[2]);
    m_bActive = getFieldText(L"ActiveUser") == L"1";
}

CString CSportUser::getName() const
{
    return m_pPOI && m_pPOI->getName() ? CString(m_pPOI->getName()) : CString();
}

int CSportUser::getPOIId() const
{
    return m_pPOI ? static_cast<int>(m_pPOI->getId()) : 0;
}

void CSportUser::getBirth(int& a, int& b, int& c) const
{
    a = m_nBirth[0];
    b = m_nBirth[1];
    c = m_nBirth[2];
}

// A missing point of interest, field definition, value or text all give an empty string, so
// callers cannot tell a missing field from an empty one.
CString CSportUser::getFieldText(const CString& name) const
{
    hxlValueDef_C* def = m_pPOI ? getUserField(name) : nullptr;
    const hxlValue_C* value = def ? def->findValueOfPOI(m_pPOI) : nullptr;
    return value && value->getText() ? CString(value->getText()) : CString();
}

// Sets the existing value if there is one, so a field does not collect several values for the same
// point of interest. Without a definition nothing is stored.
void CSportUser::writeField(const CString& name, const CString& text)
{
    hxlValueDef_C* def = m_pPOI ? getUserField(name) : nullptr;
    if (!def)
        return;
    if (hxlValue_C* value = def->findValueOfPOI(m_pPOI))
        value->setText(text);
    else
        hxlCreateValue(getHxlLib().getDoc(), text, m_pPOI, def);
}

void CSportUser::setGender(bool female)
{
    m_nGender = female ? 1 : 0;
    writeField(L"FieldGender", female ? L"ValueFemale" : L"ValueMale");
}

void CSportUser::setWeight(double kg)
{
    m_dWeight = kg;
    // Has to be in force before Format runs, because %f takes its decimal sign from the current
    // locale.
    LocaleScopeC c;
    CString text;
    text.Format(L"%f", kg);
    writeField(L"FieldWeight", text);
}

void CSportUser::setHeight(double cm)
{
    m_dHeight = cm;
    LocaleScopeC c;
    CString text;
    text.Format(L"%f", cm);
    writeField(L"FieldHeight", text);
}

void CSportUser::setBirth(int a, int b, int c)
{
    m_nBirth[0] = a;
    m_nBirth[1] = b;
    m_nBirth[2] = c;
    CString text;
    // The three numbers are separated by blanks in the order in which the constructor scans them
    // back.
    text.Format(L"%d %d %d", a, b, c);
    writeField(L"FieldBirth", text);
}

void CSportUser::setActive(bool active)
{
    m_bActive = active;
    writeField(L"ActiveUser", active ? L"1" : L"0");
}

void CSportUser::setDeviceName(const wchar_t* name)
{
    if (!name)
        return;
    m_strDeviceName = name;
    writeField(L"FieldDeviceName", m_strDeviceName);
}

void CSportUser::addTrack(CSportTrack* track)
{
    m_tracks.push_back(track);
    m_bTracksSorted = false;
}

void CSportUser::removeTrack(CSportTrack* track)
{
    // Removing a track keeps the others in order, so the sorted mark stays valid. A track that is
    // not in the list changes nothing.
    m_tracks.erase(std::remove(m_tracks.begin(), m_tracks.end(), track), m_tracks.end());
}

int CSportUser::queryTracks(const TrackFilter_S* filter, utList_C& list, bool local)
{
    if (!m_bTracksSorted)
    {
        m_bTracksSorted = true;
        std::sort(m_tracks.begin(), m_tracks.end(), [](CSportTrack* a, CSportTrack* b) {
            return a->getStartEndTime(false).start < b->getStartEndTime(false).start;
        });
    }
    for (CSportTrack* track : m_tracks)
    {
        // The start date is worked out only when a date criterion needs it. The criteria add up: a
        // track has to pass each one that is switched on.
        if (filter && (filter->byDate || filter->byRange))
        {
            int y = 0, m = 0, d = 0;
            track->getStartDate(local, &y, &m, &d);
            const int key = dateKey(y, m, d);
            if (filter->byDate && key != dateKey(filter->year, filter->month, filter->day))
                continue;
            // Both ends belong to the range: from 20240301 to 20240331 keeps tracks of the 1st and
            // of the 31st.
            if (filter->byRange && (key < dateKey(filter->fromYear, filter->fromMonth, filter->fromDay) ||
                                    key > dateKey(filter->toYear, filter->toMonth, filter->toDay)))
                continue;
        }
        if (filter && filter->bySportType)
        {
            const int type = track->getSportType();
            // The range check comes first because type indexes the nine entries of sportTypes.
            if (type < 0 || type > 8 || !filter->sportTypes[type])
                continue;
        }
        list.addTail(track);
    }
    return list.count();
}

