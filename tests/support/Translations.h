#pragma once
// What the translation tests share: the languages whose translations must be complete, the
// marks a translation keeps from its English text, and the entries of the literal captions'
// gettext catalogues (po/).

#include "Platform/WinTypes.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace testenv
{
// The languages Options offers besides English (German, French, Italian, Spanish, Japanese,
// Traditional Chinese): each has its own text for every English one.
inline constexpr WORD kTranslatedLanguages[] = {1031, 1036, 1040, 3082, 1041, 1028};

// The printf conversions in order, each as written (flags, width, precision and length
// included), so "%d" where the English has "%s", or "%d" where it has "%02d", shows.
inline std::vector<std::wstring> formatSpecifiers(const std::wstring& text)
{
    static const std::wregex kSpec(
        LR"(%(%|[-+#0]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|L|z|j|t|I64)?[diouxXeEfFgGaAcCsSp]))");
    std::vector<std::wstring> found;
    for (std::wsregex_iterator it(text.begin(), text.end(), kSpec), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

// Menu and label mnemonics: an "&" before a character other than a space or "&" ("&&" is a
// literal ampersand, and "& " is plain text).
inline int acceleratorCount(const std::wstring& text)
{
    int count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] == L'&')
            ++i;
        else if (text[i + 1] != L' ')
            ++count;
    }
    return count;
}

// One message of a .po or .pot file, its texts unescaped (UTF-8).
struct PoEntry_S
{
    std::string msgid;
    std::string msgstr;
    bool fuzzy = false;
};

namespace po_detail
{
// The text of a quoted PO string at `from` ("..." with C escapes).
inline bool unquote(const std::string& line, size_t from, std::string& out)
{
    from = line.find('"', from);
    const size_t end = line.rfind('"');
    if (from == std::string::npos || end == from)
        return false;
    for (size_t i = from + 1; i < end; ++i)
    {
        char c = line[i];
        if (c == '\\' && i + 1 < end)
        {
            c = line[++i];
            c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        out += c;
    }
    return true;
}
} // namespace po_detail

// The messages of a catalogue, without its header (the empty msgid) and its obsolete ("#~")
// entries; a plural's first form stands for its msgstr. False when the file cannot be read or
// holds a line these tests do not read (a message context, which the captions do not use).
inline bool readPoEntries(const std::string& path, std::vector<PoEntry_S>& entries)
{
    std::ifstream in(path);
    if (!in)
        return false;
    entries.clear();
    PoEntry_S current;
    bool open = false;
    std::string* target = nullptr;
    const auto flush = [&] {
        if (open && !current.msgid.empty())
            entries.push_back(current);
        current = PoEntry_S();
        open = false;
        target = nullptr;
    };
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line.rfind("#~", 0) == 0)
        {
            flush();
            continue;
        }
        if (line.rfind("#,", 0) == 0)
        {
            flush();
            current.fuzzy = line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line[0] == '#')
            continue;
        if (line.rfind("msgid ", 0) == 0)
        {
            if (target)
                flush();
            open = true;
            target = &current.msgid;
        }
        else if (line.rfind("msgid_plural ", 0) == 0)
        {
            target = nullptr;
            continue;
        }
        else if (line.rfind("msgstr ", 0) == 0 || line.rfind("msgstr[0] ", 0) == 0)
            target = &current.msgstr;
        else if (line.rfind("msgstr[", 0) == 0)
        {
            target = nullptr;
            continue;
        }
        else if (line[0] != '"')
            return false;
        if (target && !po_detail::unquote(line, line[0] == '"' ? 0 : line.find(' '), *target))
            return false;
    }
    flush();
    return true;
}
} // namespace testenv
