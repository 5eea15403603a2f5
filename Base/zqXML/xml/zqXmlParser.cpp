/*
 * Loads a whole XML file into a tree of elements with attributes and text, without checking it
 * against a rule table. parseFile reads everything into memory, converts UTF-16LE to UTF-8 and
 * hands it to expat, whose events build the tree around m_pCurrent, the innermost open element.
 * Records lie in the node blocks and strings in the pool, both owned by the parser, so the tree
 * must not be used after the parser is gone.
 */
#include "zqXmlParser.h"

#include "zqPoolBlock.h"
#include "zqStrPool.h"
#include "zqTextBuffer.h"
#include "zqUniFile.h"

#include "Platform/Utf.h"

#include <new>
#include <string>

namespace
{
constexpr size_t kPoolBlockBytes = 4096;
}

zqXmlParser::zqXmlParser()
    : m_pPool(std::make_unique<zqStrPool_C>(kPoolBlockBytes)),
      m_pBlocks(new (std::nothrow) zqPoolBlock_C(kNodeBlockBytes)), m_pText(std::make_unique<zqTextBuffer_C>())
{}

zqXmlParser::~zqXmlParser()
{
    destroy();
    while (m_pBlocks)
    {
        zqPoolBlock_C* next = m_pBlocks->next();
        delete m_pBlocks;
        m_pBlocks = next;
    }
    m_pText.reset();
    m_pPool.reset();
}

// Any failure, including a request of kNodeBlockBytes or more, also sets m_bAllocFailed. The
// handlers cannot return an error through expat, so parseFile looks at that flag afterwards.
void* zqXmlParser::allocNode(size_t size)
{
    void* p = nullptr;
    if (size < kNodeBlockBytes)
    {
        for (zqPoolBlock_C* b = m_pBlocks; b && !p; b = b->next())
            p = b->alloc(size);
        if (!p)
        {
            auto* block = new (std::nothrow) zqPoolBlock_C(kNodeBlockBytes);
            if (block && block->isValid())
            {
                block->setNext(m_pBlocks);
                m_pBlocks = block;
                p = block->alloc(size);
            }
            else
                delete block;
        }
    }
    if (!p)
        m_bAllocFailed = true;
    return p;
}

bool zqXmlParser::parseFile(const wchar_t* path, int* fileSize, int* error)
{
    // Stores the code if the caller asked for it and returns whether it means success, so each
    // exit is a single return statement.
    auto setError = [error](int code) {
        if (error)
            *error = code;
        return code == errNone;
    };
    zqUniFile_C file;
    if (!file.open(path, zqUniFile_C::modeRead, zqUniFile_C::encDetect))
    {
        if (fileSize)
            *fileSize = 0;
        return setError(errOpen);
    }
    if (fileSize)
        *fileSize = file.getSize();
    // Expat reads UTF-8 only; a UTF-16LE file is handed over as the same characters in UTF-8.
    std::string utf8;
    if (file.getEncoding() == zqUniFile_C::encUtf16le)
    {
        std::u16string units(static_cast<size_t>(file.getSize() / 2), u'\0');
        const int n = file.readUnits(units.data(), static_cast<int>(units.size()));
        // Cut to what was really read; a negative count gives an empty text.
        units.resize(n > 0 ? static_cast<size_t>(n) : 0);
        utf8 = plat::wideToUtf8(plat::utf16ToWide(units));
    }
    else
    {
        utf8.resize(static_cast<size_t>(file.getSize()));
        const int n = file.readBytes(utf8.data(), static_cast<int>(utf8.size()));
        utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    file.close();

    // The named encoding overrides the document's own declaration, which may still say UTF-16
    // although the text has been converted.
    if (!create(L"UTF-8"))
        return setError(errCreate);
    m_bAllocFailed = false;
    const bool ok = parse(utf8.data(), static_cast<int>(utf8.size()), false, 1) && parse(nullptr, 0, true, 1);
    // Running out of memory is reported as errParse even if the XML is well formed.
    return setError(ok && !m_bAllocFailed ? errNone : errParse);
}

void zqXmlParser::onPostCreate()
{
    enableStartElementHandler(true);
    enableEndElementHandler(true);
    enableCharacterDataHandler(true);
}

void zqXmlParser::onStartElement(const wchar_t* name, const wchar_t** attributes)
{
    auto* element = static_cast<zqXmlElem_S*>(allocNode(sizeof(zqXmlElem_S)));
    if (!element)
        return;
    element->name = m_pPool->intern(name);
    element->text = m_pPool->intern(L"");
    if (!m_pRoot)
        m_pRoot = element;
    else if (m_pCurrent)
    {
        // The root skips this branch and keeps the null parent of its zeroed record, which is how
        // onEndElement gets back to no current element.
        element->parent = m_pCurrent;
        if (m_pCurrent->lastChild)
            m_pCurrent->lastChild->next = element;
        else
            m_pCurrent->firstChild = element;
        m_pCurrent->lastChild = element;
    }
    m_pCurrent = element;
    ++m_nDepth;
    m_pText->clear();
    m_pLastAttribute = nullptr;
    for (const wchar_t** a = attributes; a && a[0]; a += 2)
    {
        auto* attr = static_cast<zqXmlAttr_S*>(allocNode(sizeof(zqXmlAttr_S)));
        if (!attr)
            continue;
        attr->name = m_pPool->intern(a[0]);
        attr->value = m_pPool->intern(a[1] ? a[1] : L"");
        if (m_pLastAttribute)
            m_pLastAttribute->next = attr;
        else
            element->firstAttribute = attr;
        m_pLastAttribute = attr;
    }
}

void zqXmlParser::onEndElement(const wchar_t*)
{
    if (!m_pCurrent)
        return;
    m_pCurrent->text = m_pPool->intern(m_pText->getText());
    m_pCurrent = m_pCurrent->parent;
    --m_nDepth;
}

void zqXmlParser::onCharacterData(const wchar_t* text, int length)
{
    // Appending joins text that expat delivers in pieces. Blanks are kept, and the length is
    // passed because the text is not terminated.
    if (m_pCurrent && text && length > 0)
        m_pText->append(text, length);
}
