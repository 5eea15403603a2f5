// The web user-track dialog over a loopback HTTPS server with certificate checks on: the list
// shows the service's rows, ticks choose what Download adds, and the result is told in a real
// message box.

#include "DlgPmjUserTrack.h"

#include "LocalTrackDb.h"
#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/FrameStores.h"
#include "support/LeBytes.h"
#include "support/LoopbackWebServer.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

namespace
{
class DlgPmjUserTrackTest : public testing::Test
{
protected:
    DlgPmjUserTrackTest()
        : m_ca(testenv::makeTempDir("ca")), m_cert(m_ca.issue("server", "localhost")), m_server(&m_cert)
    {}
    void SetUp() override
    {
        m_data = testenv::makeTempDir("data");
        testenv::rerootFrameStores(testenv::makeTempDir("ws"), m_data);
        // Names the test's own CA as the one to check against, so that the certificate issued for
        // the loopback server can be verified.
        CRegistrySetting::g_SetWebCaFile(CString(plat::utf8ToWide(m_ca.caFile())));
        // One start/finish gate heading north at 30/121.
        testenv::LeBytes gate(180);
        // The gate's record starts at byte 180 and its field offsets count from there. Latitude at
        // +36 and longitude at +44 take 8 bytes each, which puts the float heading at +52 and the
        // next integer at +56.
        gate.put<int32_t>(176, 1)
            .put<int32_t>(180, 0)
            .put<double>(180 + 36, 30.0)
            .put<double>(180 + 44, 121.0);
        gate.put<float>(180 + 52, 0.0f).put<int32_t>(180 + 56, 20);
        // The last field written ends at +60, so the body is brought to the full 64-byte record,
        // 244 bytes in all.
        gate.resize(180 + 64);
        m_body.assign(gate.bytes().begin(), gate.bytes().end());
        // Only the first track has a route; a request for /t/2.bcnx is answered with 404, which
        // makes the second row's download fail. The handler reads m_body while serving, so the
        // body is filled before the server starts and is left alone afterwards.
        m_server.server().Get("/t/1.bcnx", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_body, "application/octet-stream");
        });
        m_server.start();
    }
    // The CA setting is static and outlives the fixture, so it is cleared here for the tests that
    // follow.
    void TearDown() override { CRegistrySetting::g_SetWebCaFile(L""); }

    std::vector<TrackMap_S> tracks()
    {
        std::vector<TrackMap_S> list(2);
        list[0].mapId = 1;
        list[0].fName = L"*Hill climb";
        list[0].bcnxUrl = CString(m_server.url("/t/1.bcnx"));
        list[1].mapId = 2;
        list[1].fName = L"*Gone";
        list[1].bcnxUrl = CString(m_server.url("/t/2.bcnx"));
        return list;
    }

    // Members are initialised in this order: the CA issues the certificate, and the server takes a
    // pointer to it. Destruction runs in reverse, so the server is gone before its certificate.
    testenv::TestCa m_ca;
    testenv::TestCertificate_S m_cert;
    testenv::LoopbackWebServer m_server;
    std::string m_data;
    std::string m_body;
};

TEST_F(DlgPmjUserTrackTest, TickedRowsAreDownloadedAndTheResultIsTold)
{
    CDlgPmjUserTrack dlg(nullptr, tracks(), CString(plat::utf8ToWide(m_data)), {});
    wxListCtrl* list = dlg.list();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 1), "1");
    EXPECT_EQ(list->GetItemText(1, 2), "*Gone");

    {
        // Nothing ticked: no box at all.
        testenv::ModalScript script;
        EXPECT_TRUE(testenv::pressButton(dlg, CDlgPmjUserTrack::IDC_DOWNLOAD));
    }
    list->CheckItem(0, true);
    {
        testenv::ModalScript script;
        script.answer("Download ... [success]", wxID_OK);
        testenv::pressButton(dlg, CDlgPmjUserTrack::IDC_DOWNLOAD);
        EXPECT_EQ(script.pending(), 0u);
    }
    LocalTrack_S added;
    // The row must exist before its mapId is read, hence the ASSERT.
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*Hill climb", &added));
    EXPECT_EQ(added.mapId, 1);

    // Row 0 is still ticked from the first download, so this run covers both rows: track 1 is
    // reported as already there, and track 2 cannot be fetched, which turns the overall result
    // into a failure.
    list->CheckItem(1, true);
    {
        testenv::ModalScript script;
        script.answer("Track [1] already exists ==> \"*Hill climb\"", wxID_OK);
        script.answer("Download ... [fail]", wxID_OK);
        testenv::pressButton(dlg, CDlgPmjUserTrack::IDC_DOWNLOAD);
        EXPECT_EQ(script.pending(), 0u);
    }
}
} // namespace
