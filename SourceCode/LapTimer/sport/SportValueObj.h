#pragma once
// A sport object kept as a stored point of interest of the sport index, with its properties as
// named text fields of the POI's type, found again by the POI's id. The type and its field
// definitions are looked up once and kept until the project closes.

#include "SportObj.h"

#include "Platform/mfc/CString.h"

class hxlPOI_C;
class hxlType_C;
class hxlValueDef_C;

class CSportValueObj : public CSportObj
{
public:
    CSportValueObj(const CString& typeName, hxlPOI_C* poi);
    ~CSportValueObj() = default;

    hxlType_C* getValueType() const;
    hxlValueDef_C* getFieldDef(const CString& name) const;
    CString getFieldText(const CString& name) const;
    void setFieldText(const CString& name, const CString& text);
    void setFieldPair(const CString& name, double a, double b);
    // An empty field leaves both untouched; a text without a blank gives a = 0.
    void getFieldPair(const CString& name, double& a, double& b) const;
    // Leaves the value map and deletes the stored POI with its field values; the object
    // itself stays.
    virtual void unregister();

    hxlPOI_C* getPOI() const { return m_pPOI; }

protected:
    // Enters the object in the value map under its POI's id.
    void registerObject();

    CString m_strTypeName;
    hxlPOI_C* m_pPOI;
};

// Null when no object is registered for the id.
CSportValueObj* findValueObjById(int id);
