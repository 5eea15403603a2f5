// The XML parsers: the plain element tree over the raw bytes (UTF-8 or UTF-16LE by its mark), and
// the validating parser without a table, with the project file's table and with a table using
// every attribute form, whose tree is then written back. The first byte picks the table; with
// bit 2 set the rest is taken as 8-bit text and given to the validating parser as UTF-16LE with
// its mark (it reads nothing else).
#include "FuzzSupport.h"

#include "zqProjectXmlReader.h"
#include "zqXParser.h"
#include "zqXmlParser.h"

#include <string>

namespace
{
const zqXDtdEntry_S kEveryForm[] = {
    {L"project", 0, nullptr, 2, L"name:S;kind:F:a:b", 0},
    {L"item", 1, L"project", 1, L"id:N", 1},
    {L"note", 2, L" project:item ", 0, nullptr, 1},
    {L"a", 2, L"project:item", 7, L"s:S;f:F:1:2;o:O;c:A;p:P;t:T;n:N", 1},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};

size_t walk(const zqXmlElem_S* e, int depth)
{
    size_t n = 0;
    for (; e; e = e->next)
    {
        if (!e->name)
            fuzz::fail("element without a name");
        for (const zqXmlAttr_S* a = e->firstAttribute; a; a = a->next)
            if (!a->name || !a->value)
                fuzz::fail("attribute without name or value");
        n += 1 + walk(e->firstChild, depth + 1);
    }
    return n;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const std::wstring raw = fuzz::wide(fuzz::writeInput("doc.xml", in.rest(), in.restSize()));

    {
        zqXmlParser plain;
        int fileSize = 0;
        int error = 0;
        if (plain.parseFile(raw.c_str(), &fileSize, &error))
            walk(plain.getRoot(), 0);
    }

    std::wstring path = raw;
    if (mode & 4)
    {
        std::string utf16("\xFF\xFE");
        for (size_t i = 0; i < in.restSize(); ++i)
            utf16 += {static_cast<char>(in.rest()[i]), '\0'};
        path = fuzz::wide(fuzz::writeInput("doc16.xml", reinterpret_cast<const uint8_t*>(utf16.data()),
                                           utf16.size()));
    }
    switch (mode % 3)
    {
    case 0:
    {
        zqXParser_C parser(nullptr, nullptr);
        if (parser.parseFile(path.c_str()))
            parser.saveToFile(fuzz::wide(fuzz::scratch() + "/saved.xml").c_str());
        break;
    }
    case 1:
    {
        zqProjectXmlReader_C project(nullptr, nullptr);
        project.parseFile(path.c_str());
        break;
    }
    default:
    {
        zqXParser_C parser(nullptr, kEveryForm);
        if (parser.parseFile(path.c_str()))
            parser.saveToFile(fuzz::wide(fuzz::scratch() + "/saved.xml").c_str());
        size_t total = 0;
        volatile size_t used = parser.getMemoryUsage(&total);
        (void)used;
        break;
    }
    }
    return 0;
}
