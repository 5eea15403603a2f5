#pragma once
// The library's type and field lookups (hxlLib_C::findOrCreateType, findOrCreateField) on any
// open document, for code that works on a document it was given.

class CString;
class hxlDoc_C;
class hxlType_C;
class hxlValueDef_C;

// The first top-level type of that kind and exact name, made when there is none; null without a
// document.
hxlType_C* hxlFindOrCreateType(hxlDoc_C* doc, int kind, const CString& name);
// The type's own field of that name and data kind, made when there is none.
hxlValueDef_C* hxlFindOrCreateField(hxlDoc_C* doc, hxlType_C* type, const CString& name, int dataKind,
                                    int option);
