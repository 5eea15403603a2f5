// The frame's session commands (editing the current session, whether data work runs) and what
// the device and web commands decide without a window. The device commands are the device
// import controller's, the account and web commands the web account controller's.

#include "FrameToolCommands.h"

#include "MainFrameCore.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"

CString deviceSysVersionKey(int deviceType)
{
    switch (deviceType)
    {
    case 1:
    case 2:
        return L"Version:";
    case 3:
        return L"VersionAP:FWS";
    case 4:
    case 5:
        return L"AP Version: ";
    default:
        return CString();
    }
}

CString deviceSysFirmwareVersion(int deviceType, const std::vector<CString>& lines)
{
    const CString key = deviceSysVersionKey(deviceType);
    if (key.IsEmpty())
        return CString();
    for (const CString& line : lines)
    {
        // Each key ends with the mark the version follows.
        if (line.str().compare(0, key.str().size(), key.str()) == 0)
            return CString(line.str().substr(key.str().size()));
    }
    return CString();
}

bool CMainFrameCore::hasCurrentSession() const
{
    return m_pSessListDb && m_pSessListDb->getCurSession();
}

bool CMainFrameCore::isDataWorkRunning()
{
    return m_pDeviceImport->isImportRunning() || (m_services.batch && m_services.batch->isBatchRunning()) ||
           m_pDbConversion->isRunning();
}

void CMainFrameCore::editSession()
{
    if (!m_pSessListDb)
        return;
    SessList_S* current = m_pSessListDb->getCurSession();
    if (!current || !m_services.runCutSessionDialog)
        return;
    // A session cut from a point store that cannot be read would hold what could be read of it.
    const CString damaged = damagedStoresText({current->id}, false);
    if (!damaged.IsEmpty())
    {
        m_pUi->messageBox(damaged, L"Lapmira", kMbOk | kMbIconError);
        return;
    }
    m_services.runCutSessionDialog(*this, *current);
}

DeviceFields_S CMainFrameCore::attachedDevice() const
{
    return m_pDeviceImport->deviceFields();
}

void CMainFrameCore::startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                                  const std::vector<CString>* drivers, const std::vector<CString>* descs)
{
    m_pDeviceImport->startReadLog(deviceType, raceType, files, drivers, descs);
}
