/*
 * Reads the attributes of a project's root element and judges whether they form a valid header. An
 * unknown or nameless attribute makes it invalid, yet the loop goes on and fills in the rest.
 */
#include "zqProjectElement.h"

#include "zqXNode.h"

#include <cwchar>

// The position in this table is the language number kept in m_nLanguage, so reordering changes its
// meaning. Names are matched with exact case.
const wchar_t* const zqProjectElement_C::kLanguageNames[kLanguageCount] = {
    L"EN",      L"SimplifiedChinese", L"TraditionalChinese", L"Dutch",   L"French",  L"German",
    L"Italian", L"Japanese",          L"Portuguese",         L"Russian", L"Spanish", L"Korean",
};

int zqProjectElement_C::findLanguage(const wchar_t* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < kLanguageCount; ++i)
        if (std::wcscmp(kLanguageNames[i], name) == 0)
            return i;
    return -1;
}

bool zqProjectElement_C::read(const zqXElement_S* root)
{
    // Everything is reset first, so a repeated read keeps nothing from the previous root.
    m_bValid = false;
    m_pRoot = root;
    m_pName = nullptr;
    m_pPoi = nullptr;
    m_nLanguage = 0;
    if (!root || !root->name || std::wcscmp(root->name, L"obPROJECT") != 0)
        return false;
    bool invalid = false;
    for (const zqXAttribute_S* a = root->attributeHead; a;
         a = reinterpret_cast<const zqXAttribute_S*>(a->hdr.next))
    {
        if (!a->name)
        {
            invalid = true;
        }
        else if (std::wcscmp(a->name, L"name") == 0)
        {
            m_pName = a->value;
        }
        else if (std::wcscmp(a->name, L"poi") == 0)
        {
            m_pPoi = a->value;
        }
        else if (std::wcscmp(a->name, L"language") == 0)
        {
            const int index = findLanguage(a->value);
            if (index < 0)
                invalid = true;
            else
                m_nLanguage = index;
        }
        else
        {
            invalid = true;
        }
    }
    // Name and poi are required, while a missing language leaves 0, which is EN.
    m_bValid = !invalid && m_pName && m_pPoi;
    return m_bValid;
}
