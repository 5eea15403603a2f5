#pragma once
// What the drag condition dialogs decide, without their windows: the checks and the name of a
// condition being created, the user-defined condition of the type-setting dialog, and the steps
// that follow a choice of conditions for a session.

#include "Condition.h"
#include "LapRecords.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>

// A refused input: the string-table text and the number it names.
struct ConditionInputError_S
{
    int textId = 0; // 1025 "at most", 1024 "at least", 1015 "difference of 10"; 0 none
    int value = 0;
};

// Kind 0 speed range a-b, 1 distance a, 2 speed up to a and back. The name the numbers give
// ("100-110 km/h", "400 m", "0-100-0 km/h"), or an error. unit 0 metric, 1 imperial.
bool makeConditionName(int kind, int a, int b, int unit, CString& name, ConditionInputError_S& error);

// Stores the condition of that name unless one exists (parsed from the name); the name stays
// as it is. False without a store or for a name the store cannot parse.
bool addConditionNamed(const CString& name);

// The user-defined condition of the type-setting dialog: a distance (`distanceText` in m or ft)
// or a speed range (`fromText`-`toText` in km/h or mph). Stores it unless its name exists and
// returns the row's id; 0 when the input is unusable (nothing is stored then).
int defineUserCondition(bool distance, const CString& distanceText, const CString& fromText,
                        const CString& toText, int unit);

// The session's drag type for the kind of its first condition: speed range 0 -> 1,
// distance 1 -> 0, up and back 2 -> 2, Christmas tree 3 -> 3, any other kind -> 255.
int dragTypeOfConditionKind(int kind);

// A condition as a session's analysis file keeps it (the name in the 8-bit code page, cut to
// 31 bytes) and back.
DragCondition_S dragConditionOf(const Condition_S& condition);
Condition_S conditionOfDragCondition(const DragCondition_S& condition);

// After the condition chooser's OK: adds the names the store does not know, makes the session
// (0: the current one) a drag session of the first condition, rewrites its condition table and
// re-analyses it. Nothing without a condition or a session.
bool applyChosenConditions(int sessId, const Condition_S* conditions, int count,
                           const std::function<void(int sessId)>& reanalyse);
