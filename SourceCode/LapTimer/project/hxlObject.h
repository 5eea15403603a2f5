#pragma once
// The header every record of a project database starts with. Records live in their table's
// pool, zero-filled, at one address until the database closes; callers hold plain pointers
// and never free them. A record finds its database again through the one-byte handle.

#include <cstdint>

class hxlDb_C;

enum hxlTable_E : uint8_t
{
    HXL_TYPED = 1,
    HXL_TAGD = 2,
    HXL_FILED = 3,
    HXL_VALD = 4,
    HXL_NTAG = 5,
    HXL_FTAG = 6,
    HXL_VAL = 7,
    HXL_CP = 8,
    HXL_POI = 9,
    HXL_WP = 10,
    HXL_LINE = 11,
    HXL_MAP = 12,
    HXL_PROPINT = 13,
    HXL_PROPDOUBLE = 14,
    HXL_PROPTEXT = 15,
    HXL_VP = 16,
    HXL_GPSLOG = 17,
    HXL_VSTYLE = 18,
    HXL_VSTAG = 19,
};

class hxlObject_C
{
public:
    hxlDb_C* getDb() const;
    // Writes the whole record back to its row; false when its database is not open.
    bool save();

    uint32_t getId() const { return m_nId; }
    uint8_t getTableCode() const { return m_nTable; }
    // A record of this record's database by table and id; null for id 0 or a closed database.
    hxlObject_C* getRelated(int tableCode, uint32_t id) const;
    uint8_t getUserFlag() const { return m_nUserFlag; }
    bool isDeleted() const { return m_nDeleted != 0; }

    // Only the id index of the record's table uses the link.
    uint32_t m_nLink;
    uint8_t m_nDb;
    uint8_t m_nUserFlag;
    uint8_t m_nTable;
    uint8_t m_nDeleted;
    // While the record is deleted this holds the next free id of its table.
    uint32_t m_nId;

    // The setter convention: an equal value changes nothing; a new one is stored and, when
    // asked, written through at once.
    template <class T> bool setMember(T& member, T value, bool save)
    {
        if (member == value)
            return false;
        member = value;
        if (save)
            this->save();
        return true;
    }
    // Texts are interned in the record's database first, so an equal text is the same pointer
    // and changes nothing. Without an open database nothing changes.
    bool setPooledText(const wchar_t*& member, const wchar_t* text, bool save);
    // For setters of several members at once: one write when any of them changed.
    bool saveIfChanged(bool changed, bool save)
    {
        if (changed && save)
            this->save();
        return changed;
    }
};
