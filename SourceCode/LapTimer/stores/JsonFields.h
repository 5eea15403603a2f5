#pragma once
// Reading members of the small JSON texts the track tables keep (names per language, boxes),
// parsed from the wide text itself so that names in any script survive.

#include "Platform/mfc/CString.h"
#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include <memory>

namespace jsonfields
{
inline std::unique_ptr<zqJsonValue_C> parseJson(const CString& text)
{
    zqJsonReader_C reader;
    return std::unique_ptr<zqJsonValue_C>(
        reader.parseText(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// The member, or null; unlike zqJsonValue_C::member it never adds one.
inline const zqJsonValue_C* findMember(const zqJsonValue_C* object, const wchar_t* key)
{
    const zqJsonObject* members = object ? object->getObject() : nullptr;
    if (!members)
        return nullptr;
    const auto it = members->find(key);
    return it == members->end() ? nullptr : it->second;
}

inline double numberMember(const zqJsonValue_C* object, const wchar_t* key)
{
    const zqJsonValue_C* v = findMember(object, key);
    return v ? v->getDouble(0.0) : 0.0;
}

inline const wchar_t* stringMember(const zqJsonValue_C* object, const wchar_t* key)
{
    const zqJsonValue_C* v = findMember(object, key);
    return v ? v->getString() : nullptr;
}
}
