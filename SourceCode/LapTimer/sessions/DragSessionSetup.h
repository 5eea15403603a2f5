#pragma once
// The run condition a lap timer says it timed a drag session on, recovered from the session's
// header file before the session is analysed: the condition gets its name ("0-100 km/h",
// "1/4 mile (1320 ft)", ...), is added to the condition store when no condition of that name
// exists, becomes the only condition of the session's analysis file and gives the session row
// its name, unit and drag type. One member per device model; they differ in how they read the
// header and in the kinds they know.
//
// Runs on the import thread; every failure is silent and changes nothing.

#include "Condition.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CDragSessionSetup
{
public:
    // Condition kinds, the same numbers in the condition store, the analysis file and the
    // session row's dragType table below.
    enum DragKind_E
    {
        DRAG_SPEED_RANGE = 0,
        DRAG_DISTANCE = 1,
        DRAG_UP_AND_DOWN = 2, // up to a speed and back to standstill
        DRAG_CHRISTMAS_TREE = 3,
    };

    struct DragKindRow_S
    {
        int headerValue;     // the kind as the device's header gives it
        int kind;            // DragKind_E
        int sessionDragType; // SessList_S::dragType of a session timed on that kind
    };
    // The one table from a header's kind value to the condition kind; null for a value it does
    // not hold.
    static const DragKindRow_S* kindOfHeaderValue(int value);
    // "1/4 mile (1320 ft)" and its kin for a whole number of feet; null for any other distance.
    static const wchar_t* namedDistance(int feet);

    // headerPath is the session's header copy in the read-log folder.
    static void setupDragSessionK3100(int sessId, const CString& headerPath);
    static void setupDragSessionK3100P(int sessId, const CString& headerPath);
    static void setupDragSession5200RR(int sessId, const CString& headerPath);

private:
    // Stores the condition unless one of its name exists, makes the stored one the session's
    // only analysis condition and names the session after it.
    static void applySingleCondition(int sessId, const Condition_S& condition, const DragKindRow_S* kind);
    // Replaces the conditions of the session's analysis file in one transaction.
    static void writeAnalysisConditions(int sessId, const std::vector<Condition_S>& conditions);
};
