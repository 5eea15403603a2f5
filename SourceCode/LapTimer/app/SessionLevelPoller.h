#pragma once
// The status requests of the login-status loop over the user's uploaded sessions. One request
// per row every pass would be a hundred requests a second at 500 rows, so a pass asks about at
// most kMaxPerPass rows and the next pass goes on after the last row asked, around to the first.

#include <functional>

class CSessListDb;
struct SessList_S;

class CSessionLevelPoller
{
public:
    static constexpr int kMaxPerPass = 20;

    // Asks `ask` about the next rows of user `uid` in id order (it stops early when `stop` turns
    // true); true when any answer was true (a row changed).
    bool runPass(CSessListDb& store, int uid, const std::function<bool(SessList_S&)>& ask,
                 const std::function<bool()>& stop = {});

private:
    int m_nLastId = 0;
};
