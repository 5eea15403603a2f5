#include "LiteralCatalogue.h"

#include "LangString.h"
#include "MessageLocale.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

namespace
{
constexpr const char* kCatalogueDomain = "lapmira";

void useLiteralCatalogue(WORD language)
{
    // A fresh set for each language: a set keeps every catalogue once loaded into it, so the
    // previous language's texts would still answer.
    auto* translations = new wxTranslations;
    if (const char* name = literalCatalogueName(language))
    {
        translations->SetLanguage(wxString::FromAscii(name));
        // The toolkit's own texts (its stock buttons, its generic dialogs), from the system's
        // wxstd catalogue where it is installed. Added first: a catalogue added later is asked
        // first, and the program's own texts win where both translate a caption.
        translations->AddStdCatalog();
        translations->AddCatalog(kCatalogueDomain);
    }
    wxTranslations::Set(translations);
    // The native dialogs (question boxes, choosers) translate through gettext with the process
    // locale, not through the set above.
    useMessageLocale(language);
}
} // namespace

void installLiteralCatalogue()
{
    // The catalogues are built and installed beside the program, so a build folder's program and
    // test programs find the ones of their own build.
    static const bool pathAdded = [] {
        const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(program.GetPath() + "/locale");
        return true;
    }();
    (void)pathAdded;
    setLangStringLanguageHook(useLiteralCatalogue);
}
