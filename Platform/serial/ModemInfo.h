#pragma once
// The modems installed on the machine, as Windows keeps them in the registry: up to
// ten slots under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{modem class}\<slot>,
// each with its model, the port it is attached to, its DCB and its command strings. Nothing in
// the program calls it.
//
// Linux keeps no such keys and the registry stand-in generates none (modems there are
// ModemManager's business, which nothing here asks), so on a real machine every slot is empty
// and there are no modems; the class reads what machine keys a test writes
// (plat::reg::setMachineValue). Plain registry reads: CRegistryEx lives in the base library,
// above Platform.

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

class CModemInfo
{
public:
    static constexpr int kSlotCount = 10;

    CModemInfo() = default;
    virtual ~CModemInfo();

    // The slot as four digits, "0000" padded on the left.
    static std::wstring formatSlot(int slot);
    // The slot's key below HKEY_LOCAL_MACHINE (the Windows NT form; there is no Windows 9x here).
    static std::wstring modemKey(int slot);

    // The value "Model"; empty when the slot has no modem.
    std::wstring getModemName(int slot) const;
    // The slots whose model is not empty and is no "IP Virtual Modem".
    int getModemCount() const;
    // Those models, in slot order, into the control's items (emptied first). Platform has no
    // window toolkit: a window fills its combo or list box from the items.
    void fillComboBox(std::vector<std::wstring>& items) const;
    void fillListBox(std::vector<std::wstring>& items) const;
    // The last of those models, empty when none.
    std::wstring getLastModemName() const;

    // The last slot whose model equals name (both upper-cased) and whose port is above 0; -1.
    int findModemIndex(const wchar_t* name) const;
    bool hasModem(const wchar_t* name) const;
    // The port of that slot, 0 when there is none.
    int getPortOfModemName(const wchar_t* name) const;

    // The number in "AttachedTo" (COM<n>); when that is empty, in "PORTNAME" of the key below
    // "Enum" whose "Driver" is "Modem\<slot>". 0 when none.
    int getModemPort(int slot) const;
    // The rate at offset 4 of the binary value "DCB" when it is one of the modem rates, else 0.
    DWORD getMaxBaud(int slot) const;
    // The value "Reset"; empty when it reads NONE.
    std::wstring getResetCommand(int slot) const;
    // "AT" and the modem's set-up strings from its "Settings" subkey for a speaker setting of -1
    // (none) or 0 to 3, without "<cr>"; the modem is found by its model name.
    std::wstring getInitCommand(const wchar_t* modelName, int speaker) const;
    // Both "SpeakerMode_Dial" and "SpeakerMode_OFF" are in the slot's settings.
    bool hasSpeakerModes(int slot) const;
    // How many of "SpeakerVolume_Low", "_Med" and "_High" are in the slot's settings.
    int getSpeakerVolumeCount(int slot) const;
    // The first string of a multi-string value below HKEY_LOCAL_MACHINE; empty when missing.
    std::wstring readFirstMultiString(const std::wstring& keyPath, const wchar_t* name) const;
};
