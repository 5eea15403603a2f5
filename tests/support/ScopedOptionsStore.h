#pragma once
// A fresh options store for one test, the store of the other tests back afterwards, and values
// put under the options key the way a user's hand edit leaves them (not through the program).

#include "Platform/registry/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace testenv
{
class ScopedOptionsStore
{
public:
    ScopedOptionsStore() { plat::reg::setStoreFile(makeTempDir("options") + "/registry.db"); }
    ~ScopedOptionsStore() { plat::reg::setStoreFile(m_saved); }
    ScopedOptionsStore(const ScopedOptionsStore&) = delete;
    ScopedOptionsStore& operator=(const ScopedOptionsStore&) = delete;

    static constexpr const wchar_t* kKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";

    static void put(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(k, name, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static void putText(const wchar_t* name, const std::wstring& value)
    {
        put(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    static void putDword(const wchar_t* name, DWORD value) { put(name, REG_DWORD, &value, sizeof value); }
    // The value's type and text, whatever its length; type 0 when it is missing.
    static std::wstring text(const wchar_t* name, DWORD& type)
    {
        type = 0;
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
            return {};
        DWORD size = 0;
        std::wstring buf;
        if (RegQueryValueExW(k, name, &type, nullptr, &size) == ERROR_SUCCESS)
        {
            buf.assign(size / sizeof(wchar_t) + 1, L'\0');
            if (RegQueryValueExW(k, name, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
                type = 0;
        }
        else
            type = 0;
        RegCloseKey(k);
        return buf.c_str();
    }

private:
    const std::string m_saved = plat::reg::storeFile();
};
} // namespace testenv
