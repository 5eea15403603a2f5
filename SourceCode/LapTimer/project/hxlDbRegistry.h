#pragma once
// The program's open project databases by one-byte handle (1..254), so a record that carries
// only the handle finds the database to save itself to. Used by one thread at a time.

#include <cstdint>

class hxlDb_C;

class hxlDbRegistry_C
{
public:
    static constexpr int kSlots = 255;

    // 0 when every handle is taken.
    uint8_t registerDb(hxlDb_C* db);
    void unregister(uint8_t handle);
    hxlDb_C* lookup(uint8_t handle) const;
    int count() const { return m_nCount; }

private:
    hxlDb_C* m_slots[kSlots] = {};
    uint8_t m_nCount = 0;
    uint8_t m_nLowestFree = 1;
};

// Created on the first database open, never destroyed.
hxlDbRegistry_C& hxlGetDbRegistry();
bool hxlHasDbRegistry();
// Null before any database opened, for 0, 255 and free handles.
hxlDb_C* hxlGetDb(uint8_t handle);
