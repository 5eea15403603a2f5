#pragma once
// Switches the calling thread to the C locale for the scope's lifetime, so the printf family
// writes numbers with a '.' whatever the user's locale. Other threads are not affected.

#include <clocale>
#include <locale.h>

class LocaleScopeC
{
public:
    LocaleScopeC()
    {
        static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (s_cLocale)
            m_old = uselocale(s_cLocale);
    }
    ~LocaleScopeC()
    {
        if (m_old)
            uselocale(m_old);
    }
    LocaleScopeC(const LocaleScopeC&) = delete;
    LocaleScopeC& operator=(const LocaleScopeC&) = delete;

private:
    locale_t m_old = static_cast<locale_t>(0);
};
