/*
 * Holds one table of logger models per vendor type and looks rows up by id or by reported name.
 * devModelTable() picks the table, and both lookups walk it linearly up to the row with id -1. A
 * name is first turned into an id by matchModelName(), and findModelEntry() then gives the
 * capabilities for that id. Ids have meaning only together with the vendor type: "DVK_512A+" is 5
 * under type 3 but 1 under type 22.
 */
#include "DevModelTable.h"

#include <cstring>
#include <strings.h>

#include <initializer_list>

namespace
{
// Turns a list of capability indexes into the byte array: {3, 7, 13} sets bytes 3, 7 and 13 and
// leaves the others 0. An index must lie within 0 to 15, the bounds of the array.
constexpr DevModelEntry_S row(int id, const char* name, std::initializer_list<int> caps)
{
    DevModelEntry_S e{id, name, {}};
    for (int c : caps)
        e.capability[c] = 1;
    return e;
}

// Every table ends with this row: only the standard-commands byte set.
constexpr DevModelEntry_S endRow()
{
    // The loops carry no row count and stop at this id, so a table without it would be read past
    // its end.
    return row(-1, "", {13});
}

// Row 0 must stay first, as matchModelName() treats it as the prefix row. The others need not be
// sorted by id, as the row for 20 shows.
const DevModelEntry_S kVendor3[] = {
    row(0, "NKV", {13}),
    row(1, "NKV_512PROs", {0, 3, 4, 5, 6, 7, 13}),
    row(2, "NKV_512PROj", {2, 3, 4, 5, 6, 7, 13}),
    row(3, "NKV_512PRO", {3, 4, 5, 7, 13}),
    row(4, "NKV_512A+", {3, 7, 13}),
    row(5, "DVK_512A+", {3, 7, 13}),
    row(6, "NKV_513G", {2, 13}),
    row(7, "NKV_634", {1, 3, 7, 13}),
    row(8, "NKV_634Lite", {1, 3, 7, 13}),
    row(9, "NKV_634LiteH", {1, 2, 3, 7, 13}),
    row(10, "NKV_671", {1, 2, 3, 6, 7, 13}),
    row(11, "NKV_673", {2, 3, 13}),
    row(12, "NKV_681Lite", {0, 3, 4, 6, 7, 13}),
    row(13, "NKV_681E", {0, 3, 4, 6, 7, 13}),
    row(14, "NKV_681EH", {0, 2, 3, 4, 6, 7, 13}),
    row(15, "NKV_492", {0, 3, 4, 6, 7, 13}),
    row(20, "JF-430", {2, 6, 7, 13}),
    row(16, "NKV_HK-5W", {1, 3, 6, 7, 13}),
    row(17, "NKV_645", {13}),
    row(18, "NKV_645E", {0, 2, 3, 4, 6, 7, 13}),
    // Served by the second command dialect: the one row without the standard-commands byte.
    row(19, "NKV_671C", {0, 2, 3, 4, 6, 7}),
    endRow(),
};

// The maker's own loggers and receivers.
const DevModelEntry_S kVendor5[] = {
    row(0, "PLV", {13}),
    row(1, "PLV_2700Y", {3, 7, 13}),
    row(1, "PLV2700Y", {3, 7, 13}),
    row(1, "PLV2700", {3, 7, 13}),
    row(2, "DJ-K2700NV", {3, 4, 5, 7, 8, 9, 10, 12, 13}),
    row(3, "WN-K2700NV", {3, 4, 5, 7, 8, 9, 13}),
    row(4, "WN-K2700MZ2", {2, 3, 4, 5, 7, 10, 11, 13}),
    row(5, "WN-K2700MZ1", {2, 3, 4, 5, 7, 10, 11, 13}),
    row(6, "WN-K2700MZ", {2, 3, 4, 5, 7, 10, 11, 13}),
    row(8, "WN-K2900KW", {2, 3, 7, 10, 13}),
    row(9, "RV06", {2, 3, 7, 10, 13}),
    row(7, "PLV_K2900", {3, 7, 13}),
    row(7, "PLV2900", {3, 7, 13}),
    row(10, "ZC-K2800", {3, 5, 7, 12, 13}),
    row(11, "ZC-K2800D", {3, 4, 5, 7, 12, 13}),
    row(12, "ZC-K2800D1", {3, 4, 5, 7, 12, 13}),
    // Only its log download, through a reader of its own.
    row(13, "WN-K2400", {}),
    row(21, "7500RP", {2, 3, 4, 5, 7, 10, 11, 13}),
    row(22, "7500RR", {2, 3, 4, 5, 7, 8, 10, 11, 13}),
    endRow(),
};

const DevModelEntry_S kVendor13[] = {
    row(0, "FJQ", {3, 7, 13}),
    row(1, "FJQs", {0, 3, 4, 5, 6, 7, 13}),
    endRow(),
};

const DevModelEntry_S kVendor22[] = {
    row(0, "DVK", {13}),
    row(1, "DVK_512A+", {3, 7, 13}),
    endRow(),
};

// Row 0 holds a model name here, still matched as a prefix.
const DevModelEntry_S kVendor23[] = {
    row(0, "NKV_513G", {2, 13}),
    endRow(),
};
} // namespace

const DevModelEntry_S* devModelTable(int vendorType)
{
    switch (vendorType)
    {
    case 3:
        return kVendor3;
    case 5:
        return kVendor5;
    case 13:
        return kVendor13;
    case 22:
        return kVendor22;
    case 23:
        return kVendor23;
    default:
        return nullptr;
    }
}

const DevModelEntry_S* findModelEntry(int vendorType, int modelId)
{
    if (modelId == -1)
        return nullptr;
    const DevModelEntry_S* table = devModelTable(vendorType);
    if (!table)
        return nullptr;
    // Where several rows share an id the first one is returned, so id 1 of vendor type 5 gives
    // "PLV_2700Y" whichever spelling the logger reported. Rows sharing an id should therefore
    // carry the same capabilities.
    for (const DevModelEntry_S* e = table; e->id != -1; ++e)
        if (e->id == modelId)
            return e;
    return nullptr;
}

bool matchModelName(int vendorType, const char* modelText, int& modelId)
{
    const DevModelEntry_S* table = devModelTable(vendorType);
    if (!table || !modelText)
        return false;
    bool found = false;
    // Later equal rows win: several names of one model share an id anyway.
    for (const DevModelEntry_S* e = table + 1; e->id != -1; ++e)
        if (strcasecmp(modelText, e->name) == 0)
        {
            modelId = e->id;
            found = true;
        }
    // Tried only when no full name fits, or the short prefix would hide the exact models. For type
    // 3, "nkv_671" equals a row and gives 10, "NKV_999" falls back to prefix "NKV" and gives 0,
    // and "nkv_999" fails because this comparison minds case. On failure modelId keeps the
    // caller's value.
    if (!found && std::strncmp(modelText, table[0].name, std::strlen(table[0].name)) == 0)
    {
        modelId = table[0].id;
        found = true;
    }
    return found;
}
