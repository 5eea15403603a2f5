// The web service's answers as the client reads them: the track lists, the session pages and
// single sessions, the session count, the account answers (login, details with the account
// picture, token renewal, administrator login, countries) and the storage's feature switches.
// The first byte picks the request; the rest is the answer's body, served by a loopback HTTPS
// service. "@@/" in it stands for the service's own address, so an answer can name a file it
// serves. Afterwards the client must hold its own rules: no personal track with a negative
// status, a count that is a count or none, a login only with its token and user, and the
// account picture only as <uid>.<png|jpg|jpeg> in the program's folder.
#include "NewPaths.h"
#include "WebEnv.h"

#include "SessionTransfer.h"
#include "zqJsonValue.h"

#include "Platform/KnownFolders.h"

#include <string>
#include <vector>

namespace
{
const char* const kScripts[] = {"TrackList", "TrackList", "PersonalTrackList", "GetUserSession", "Session",
                                "GetUserSessionCnt", "login", "Info", "RenewToken", "admlogin", "Country", ""};

std::string withAddress(std::string body, const std::string& base)
{
    for (size_t at = body.find("@@/"); at != std::string::npos; at = body.find("@@/", at + base.size()))
        body.replace(at, 2, base);
    return body;
}

UserInfo_S stored(fuzz::WebEnv& env)
{
    UserInfo_S user;
    env.users().getLastUser(&user);
    return user;
}

void pictureOnly(const std::string& folder)
{
    for (const std::string& path : fuzz::listTree(folder))
    {
        const std::string name = path.substr(folder.size() + 1);
        if (name != "44.png" && name != "44.jpg" && name != "44.jpeg" && !name.ends_with("-journal"))
            fuzz::fail("the account picture was saved as " + path);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::WebEnv env;
    static const std::string pictures = plat::localAppDataFolder() + "/Lapmira";
    fuzz::Input in(data, size);
    const size_t kind = in.byte() % (sizeof kScripts / sizeof kScripts[0]);
    const std::string base = env.service().fileUrl("");
    const std::string body = withAddress(std::string(reinterpret_cast<const char*>(in.rest()), in.restSize()),
                                         base.substr(0, base.size() - std::string("/files/").size()) + "/");
    CWebApiClient& client = env.client();
    env.next();
    if (kind == 11)
        env.service().serveFuncConf(body);
    else
        env.service().answer(kScripts[kind], body);
    fuzz::resetFolder(pictures);
    fuzz::NewPaths paths;
    paths.begin();

    switch (kind)
    {
    case 0:
        for (const TrackMap_S& track : client.getUpdatedTrackList(0))
            if (track.trackType != 1)
                fuzz::fail("an official track not marked official");
        break;
    case 1:
    {
        TrackMap_S track;
        if (client.getTrackById(3, track) && track.trackType != 2 && track.trackType != 3)
            fuzz::fail("a track by id not marked as a user track");
        break;
    }
    case 2:
        for (const TrackMap_S& track : client.getPersonalTrackList())
            if (track.status < 0)
                fuzz::fail("a personal track with a negative status was listed");
        break;
    case 3:
    {
        std::vector<DownloadedSession_S> sessions;
        client.requestSessionPage(0, 50, sessions);
        break;
    }
    case 4:
    {
        DownloadedSession_S session;
        client.requestSessionById(5, L"44", L"tok", session);
        break;
    }
    case 5:
    {
        const int count = client.getUserSessionCount();
        if (count < 0 && count != CWebApiClient::kNoAnswer)
            fuzz::fail("a negative session count");
        break;
    }
    case 6:
    {
        const UserInfo_S before = stored(env);
        const bool in = client.login(L"ann@example.org", L"pw");
        const UserInfo_S after = stored(env);
        if (in && (after.uid <= 0 || after.token.IsEmpty()))
            fuzz::fail("a login stored without its user or token");
        if (!in && (after.uid != before.uid || after.token != before.token))
            fuzz::fail("a failed login changed the stored user");
        if (in != (client.loginState != 0))
            fuzz::fail("the login state does not follow the login");
        break;
    }
    case 7:
        client.getUserInfo();
        break;
    case 8:
    {
        const UserInfo_S before = stored(env);
        if (!client.renewToken() && stored(env).token != before.token)
            fuzz::fail("a failed renewal changed the stored token");
        if (stored(env).token.IsEmpty())
            fuzz::fail("the renewal stored an empty token");
        break;
    }
    case 9:
    {
        CString userId;
        CString token;
        client.adminLogin(L"admin", L"pw", userId, token);
        break;
    }
    case 10:
        client.getCountryList();
        break;
    default:
        client.loadFeatureSwitches();
        break;
    }
    pictureOnly(pictures);
    paths.check("the web client", {pictures});
    return 0;
}
