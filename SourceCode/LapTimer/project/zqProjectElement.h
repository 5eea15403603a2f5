#pragma once
// The reading of a parsed project file's root element: its name and database attributes and
// the index of its language.

struct zqXElement_S;

class zqProjectElement_C
{
public:
    static constexpr int kLanguageCount = 12;
    // Index -> the name the project file carries.
    static const wchar_t* const kLanguageNames[kLanguageCount];
    // -1 for a name that is not in the table (names compare exactly, case included).
    static int findLanguage(const wchar_t* name);

    // Valid when the root is obPROJECT, carries name and poi, and every attribute is known.
    bool read(const zqXElement_S* root);

    bool m_bValid = false;
    const zqXElement_S* m_pRoot = nullptr;
    const wchar_t* m_pName = nullptr;
    const wchar_t* m_pPoi = nullptr;
    int m_nLanguage = 0;
};
