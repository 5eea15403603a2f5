#pragma once
// The drag conditions the user chooses from, in table Condition of local_env.db. Filled with
// the default conditions at first use; conditions met in imported sessions are added by name.
// Every operation opens its own connection and closes it again, so the threads that share the
// one store never share a connection.

#include "Condition.h"
#include "StoreFile.h"

#include <climits>
#include <mutex>

class CConditionDb
{
public:
    static CConditionDb* getInstance();

    // Points the store at local_env.db in another folder and prepares that file as the first
    // use does (table and defaults), so tests start from a fresh file.
    void reRoot(const CString& folder);

    bool insertCondition(const Condition_S* condition);
    bool existsConditionName(const CString& name);
    bool queryConditionByName(const CString& name, Condition_S* out);
    // Stores a condition parsed from its name unless one of that name exists (both in one write
    // transaction); true when the name is stored afterwards, false for a name of no known form.
    bool addConditionByName(const CString& name);
    bool setConditionV1(int id, double value);

    // The queries below write at most maxCount records (callers size the array with the
    // matching count) and return how many they wrote.
    int countConditions();
    int queryAllConditions(Condition_S* out, int maxCount = INT_MAX);
    int countConditionsOfType(int type);
    // order -1: by unit; 0: by unit, then values descending; other: by unit, values ascending.
    int queryConditionsOfType(int type, Condition_S* out, int order, int maxCount = INT_MAX);
    // Speed ranges of one unit lying within [min(a,b), max(a,b)] that run the way a to b does.
    int countSpeedConditionsInRange(int unit, double a, double b);
    int querySpeedConditionsInRange(int unit, double a, double b, Condition_S* out, int maxCount = INT_MAX);
    int countDistanceConditionsUpTo(int unit, double maxMetres);
    // order -1: table order; 0: longest first; other: shortest first.
    int queryDistanceConditionsUpTo(int unit, double maxMetres, Condition_S* out, int order,
                                    int maxCount = INT_MAX);

    // The default conditions a store lacks, all in one transaction.
    void addDefaultConditions();

    // "0-100 km/h", "100-0 km/h", "0-60 mph", "0-100-0 km/h", "400 m", "60 ft" into a condition
    // (values in km/h or metres); false when the text has none of these forms.
    static bool parseConditionName(const CString& name, Condition_S* out);

private:
    CConditionDb();
    void prepareFile();
    CSqliteDb openDb();
    void closeDb(CSqliteDb& db);

    CStoreFile m_file{createSql()};
    static const char* createSql();
};
