#pragma once
// The display language stored in a home's options, as the Options dialog of an earlier run of
// the program left it there: the next program started in that home shows it.

#include "RegistrySetting.h"

#include "Platform/registry/Registry.h"
#include "support/KilledProgram.h"

#include <string>

namespace testenv
{
inline void storeDisplayLanguage(const CUserHome& home, WORD language)
{
    const std::string saved = plat::reg::storeFile();
    plat::reg::setStoreFile(home.path() + "/.config/Lapmira/registry.db");
    CRegistrySetting::g_SetDisplayLanguage(language);
    plat::reg::setStoreFile(saved);
}
} // namespace testenv
