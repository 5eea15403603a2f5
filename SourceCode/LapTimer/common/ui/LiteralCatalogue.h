#pragma once
// The windows' literal captions (written as _("...")) in the display language: the toolkit's
// translations with the program's gettext catalogue "lapmira" of that language, looked up in
// <program folder>/locale, and the toolkit's own catalogue (wxstd) from the system. The native
// dialogs follow through the message locale (MessageLocale.h). English, and a language without a
// catalogue, keep the literals.

// From now on every display language set for the string tables (setLangStringLanguage) sets the
// captions' language too, starting with the current one. Texts fetched after a switch are in the
// new language; windows reload theirs on the language-change notice.
void installLiteralCatalogue();
