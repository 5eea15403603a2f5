#pragma once
// The two switches the download storage publishes in func.conf. Both stay on unless the file
// says otherwise, so a storage that cannot be reached never takes a feature away.

#include <string_view>

struct FeatureSwitches_S
{
    bool trackPng = true;  // TRACK_PNG: the track pictures
    bool userLogin = true; // USER_LOGIN: the login and the account-bound requests
};

// Reads "KEY: VALUE" lines (LF or CRLF): the key is everything before the first ": " (which must
// not start the line), the value everything after it; keys and values compare exactly, and a
// switch is on only for the value "ENABLE". Other lines are ignored; a later line wins.
void parseFeatureSwitches(std::wstring_view text, FeatureSwitches_S& switches);
