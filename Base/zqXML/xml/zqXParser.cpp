/*
 * Turns a UTF-16LE XML file into a tree of element, attribute and text records, checked against
 * the rule table when one is given. parseFile creates the expat parser and feeds it the file in
 * chunks; expat answers through onStartElement, onCharacterData and onEndElement, which share
 * m_pCurrent and m_nDepth as the position in the tree. A handler that meets a broken rule calls
 * fail, and the flag it sets makes later start and text events return at once and ends the reading
 * loop. Records come from allocNode, so the tree dies with the parser.
 */
#include "zqXParser.h"

#include "zqPoolBlock.h"
#include "zqStrPool.h"
#include "zqTextBuffer.h"
#include "zqUniFile.h"

#include "Platform/Utf.h"

#include <new>
#include <string>

namespace
{
constexpr size_t kOwnPoolBlockBytes = 4096;
constexpr int kMaxIndent = 40;

// A carriage return does not count as blank. Expat turns line ends into single newlines, so one
// arrives here only through a character reference. An empty run is blank.
bool isBlank(const wchar_t* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] != L'\t' && text[i] != L'\n' && text[i] != L' ')
            return false;
    return true;
}

void appendIndent(zqTextBuffer_C& out, int width)
{
    // The literal below must hold at least kMaxIndent characters, because width is the number
    // copied from it. An element at depth 25 asks for 50 columns and gets 40.
    if (width > kMaxIndent)
        width = kMaxIndent;
    static const wchar_t spaces[] = L"                                        ";
    if (width > 0)
        out.append(spaces, width);
}

// Attribute values were unescaped when read; written back raw they would not parse again.
void appendEscaped(zqTextBuffer_C& out, const wchar_t* text)
{
    // Null is written as an empty value. Apostrophes can stay as they are because writeElement
    // encloses values in double quotes.
    for (const wchar_t* p = text ? text : L""; *p; ++p)
    {
        switch (*p)
        {
        case L'&':
            out.append(L"&amp;");
            break;
        case L'<':
            out.append(L"&lt;");
            break;
        case L'"':
            out.append(L"&quot;");
            break;
        // A reader normalises these to spaces inside an attribute value unless they are references.
        case L'\t':
            out.append(L"&#9;");
            break;
        case L'\n':
            out.append(L"&#10;");
            break;
        case L'\r':
            out.append(L"&#13;");
            break;
        default:
            out.append(p, 1);
        }
    }
}
} // namespace

// The table is built last because zqXDtd_C takes its records from the node blocks and its texts
// from the pool, so both must be there first. A failed build is only remembered here; parseFile
// then refuses to run.
zqXParser_C::zqXParser_C(zqStrPool_C* pool, const zqXDtdEntry_S* dtdTable)
{
    if (pool)
        m_pPool = pool;
    else
    {
        m_pOwnPool = std::make_unique<zqStrPool_C>(kOwnPoolBlockBytes);
        m_pPool = m_pOwnPool.get();
    }
    m_pBlocks = new (std::nothrow) zqPoolBlock_C(kNodeBlockBytes);
    if (dtdTable)
    {
        m_bDtd = true;
        m_pDtd = std::make_unique<zqXDtd_C>(this);
        m_bDtdFailed = !m_pDtd->build(dtdTable);
    }
}

// Expat goes first so that no more events can come, then the rule table, whose records lie in the
// node blocks, then the blocks and the own pool. A pool that was handed in is left alone.
zqXParser_C::~zqXParser_C()
{
    destroy();
    m_pDtd.reset();
    while (m_pBlocks)
    {
        // The link is part of the block being deleted, so it is read beforehand.
        zqPoolBlock_C* next = m_pBlocks->next();
        delete m_pBlocks;
        m_pBlocks = next;
    }
    m_pOwnPool.reset();
}

// First fit: the existing blocks are asked from the newest to the oldest before another is added,
// so room left in older blocks is still used.
void* zqXParser_C::allocNode(size_t size)
{
    if (size >= kNodeBlockBytes)
        return nullptr;
    for (zqPoolBlock_C* b = m_pBlocks; b; b = b->next())
        if (void* p = b->alloc(size))
            return p;
    auto* block = new (std::nothrow) zqPoolBlock_C(kNodeBlockBytes);
    // Delete on null does nothing, so one branch covers both a missing block and one that reports
    // itself invalid.
    if (!block || !block->isValid())
    {
        delete block;
        return nullptr;
    }
    block->setNext(m_pBlocks);
    m_pBlocks = block;
    return block->alloc(size);
}

void zqXParser_C::fail(const zqString_C& message)
{
    m_strMessage = message;
    m_bFailed = true;
}

// A zero or 0xFFFF character ends the run and is not stored. A result of 0 makes parseFile stop
// reading.
int zqXParser_C::readChars(zqUniFile_C& file, wchar_t* buffer, int maxChars)
{
    int n = 0;
    while (n < maxChars)
    {
        const wchar_t ch = file.readChar();
        if (ch == 0 || ch == 0xFFFF)
            break;
        buffer[n++] = ch;
    }
    return n;
}

// True only when expat accepted the document and no handler called fail. The closing "--- Parsing"
// line is appended, so it follows the error line in the log instead of replacing it.
bool zqXParser_C::parseFile(const wchar_t* path)
{
    // The messages from building the table are already in the log, so this line is added to them.
    if (m_bDtdFailed)
    {
        appendLog(L"--- Parsing failed on init DTD table. \n");
        return false;
    }
    m_bFailed = false;
    m_nDepth = 0;
    zqUniFile_C file;
    if (!file.open(path, zqUniFile_C::modeRead, zqUniFile_C::encUtf16le))
    {
        zqString_C message;
        message.format(L"Error: open %s file failed.\n", path ? path : L"");
        m_strMessage = message;
        return false;
    }
    // The file is UTF-16LE; expat is handed the same characters as UTF-8.
    if (!create(L"UTF-8"))
    {
        zqString_C message;
        message.format(L"Error: internal error for creating xml parser. (for %s file)\n", path);
        m_strMessage = message;
        file.close();
        return false;
    }
    std::wstring buffer(kChunkChars, L'\0');
    wchar_t* chunk = buffer.data();
    bool parsed = true;
    // Rules are broken inside parse, in the handlers, so parse can succeed while m_bFailed is set.
    // The loop condition catches that before another chunk is read.
    while (!m_bFailed)
    {
        const int n = readChars(file, chunk, kChunkChars);
        if (n == 0)
            break;
        const std::string utf8 = plat::wideToUtf8(std::wstring_view(chunk, static_cast<size_t>(n)));
        // The length is in UTF-8 bytes, hence the character size of 1. A chunk of 4095 characters
        // takes more than 4095 bytes as soon as one of them is not ASCII.
        if (!parse(utf8.data(), static_cast<int>(utf8.size()), false, 1))
        {
            parsed = false;
            break;
        }
    }
    // After a rule was broken the rest of the file was not read, so expat's verdict on the
    // cut document would only hide the message that says why.
    if (parsed && !m_bFailed)
        parsed = parse(nullptr, 0, true, 1);
    // This also covers a refusal of the empty final call, as when the document ends with elements
    // still open.
    if (!parsed)
    {
        zqString_C message;
        message.format(L"Error: %s (ln:%d, col:%d).\n", getErrorString().c_str(), getCurrentLineNumber(),
                       getCurrentColumnNumber());
        m_strMessage = message;
    }
    file.close();
    zqString_C line(L"--- Parsing ");
    line.append(path);
    if (parsed && !m_bFailed)
    {
        line.append(L" successed. \n");
        appendLog(line.c_str());
        return true;
    }
    line.append(L" failed. \n");
    appendLog(line.c_str());
    return false;
}

// Runs for each expat parser that create makes. Without these connections a file would parse
// successfully and leave no tree.
void zqXParser_C::onPostCreate()
{
    enableStartElementHandler(true);
    enableEndElementHandler(true);
    enableCharacterDataHandler(true);
}

// Checks first and builds afterwards: the name and attributes must pass the table before a record
// is made, so a forbidden element does not enter the tree. The strings handed in live only for
// this call, which is why those that are kept are interned.
void zqXParser_C::onStartElement(const wchar_t* rawName, const wchar_t** attributes)
{
    if (m_bFailed)
        return;
    const wchar_t* name = m_pPool->intern(rawName);
    if (m_pDtd)
    {
        // m_nDepth still counts the elements around the new one. For the root it is 0 and the
        // parent name is null.
        if (!m_pDtd->isValidElement(name, m_pCurrent ? m_pCurrent->name : nullptr, m_nDepth))
        {
            zqString_C message;
            message.format(L"Error: Invalid tag name %s (ln:%d, col:%d).\n", name, getCurrentLineNumber(),
                           getCurrentColumnNumber());
            fail(message);
            return;
        }
        for (const wchar_t** a = attributes; a && a[0]; a += 2)
        {
            const wchar_t* attrName = m_pPool->intern(a[0]);
            if (!m_pDtd->isValidAttribute(name, attrName, a[1]))
            {
                zqString_C message;
                message.format(L"Error: Invalid tag (%s) attribute %s=%s (ln:%d, col:%d).\n", name, attrName,
                               a[1] ? a[1] : L"", getCurrentLineNumber(), getCurrentColumnNumber());
                fail(message);
                return;
            }
        }
    }
    auto* element = static_cast<zqXElement_S*>(allocNode(sizeof(zqXElement_S)));
    if (!element)
        return;
    // Only fields that differ from zero are set. The links, counts, heads and tails rely on
    // allocNode returning zeroed memory.
    element->hdr.kind = xnodeElement;
    element->hdr.depth = static_cast<short>(m_nDepth);
    element->hdr.parent = m_pCurrent;
    element->name = name;
    if (m_pCurrent)
    {
        // Appending at the tail keeps the children in document order without walking the list.
        if (m_pCurrent->childTail)
            m_pCurrent->childTail->hdr.next = &element->hdr;
        else
            m_pCurrent->childHead = element;
        m_pCurrent->childTail = element;
        ++m_pCurrent->childCount;
    }
    else if (m_nDepth == 0)
        m_pRoot = element;
    m_pCurrent = element;
    // From here m_nDepth is one more than the element's own depth. For the root it becomes 1, the
    // depth its attributes receive below.
    ++m_nDepth;

    for (const wchar_t** a = attributes; a && a[0]; a += 2)
    {
        if (!a[1])
        {
            zqString_C message;
            message.format(L"Error: no value in attribute (%s) of tag (%s) (ln:%d, col:%d).\n", a[0], name,
                           getCurrentLineNumber(), getCurrentColumnNumber());
            fail(message);
            return;
        }
        auto* attr = static_cast<zqXAttribute_S*>(allocNode(sizeof(zqXAttribute_S)));
        if (!attr)
            continue;
        attr->hdr.kind = xnodeAttribute;
        attr->hdr.depth = static_cast<short>(m_nDepth);
        attr->hdr.parent = element;
        attr->name = m_pPool->intern(a[0]);
        attr->value = m_pPool->intern(a[1]);
        if (element->attributeTail)
            element->attributeTail->hdr.next = &attr->hdr;
        else
            element->attributeHead = attr;
        element->attributeTail = attr;
        ++element->attributeCount;
    }
}

// The name is not compared, since expat itself rejects mismatched tags. After a failure, starts
// are ignored while ends from the same chunk still arrive, so m_pCurrent can run out; the test
// keeps the depth from going below 0.
void zqXParser_C::onEndElement(const wchar_t*)
{
    if (m_pCurrent)
    {
        m_pCurrent = m_pCurrent->hdr.parent;
        --m_nDepth;
    }
}

// Expat may deliver one stretch of text in several calls. Each call that is not blank adds its own
// record, so a reader of the tree must join an element's texts.
void zqXParser_C::onCharacterData(const wchar_t* text, int length)
{
    // Once a rule is broken the tree is abandoned, and the first message is the one that counts.
    if (m_bFailed || !text || length <= 0 || isBlank(text, length))
        return;
    // The text is not terminated, but the messages and the pool are given terminated strings.
    const std::wstring copy(text, static_cast<size_t>(length));
    if (!m_pCurrent)
    {
        zqString_C message;
        message.format(L"Error: invalid characters %s (ln:%d, col:%d).\n", copy.c_str(),
                       getCurrentLineNumber(), getCurrentColumnNumber());
        fail(message);
        return;
    }
    if (m_pDtd && !m_pDtd->allowsText(m_pCurrent->name))
    {
        zqString_C message;
        message.format(L"Error: invalid characters %s in tag (%s) (ln:%d, col:%d).\n", copy.c_str(),
                       m_pCurrent->name, getCurrentLineNumber(), getCurrentColumnNumber());
        fail(message);
        return;
    }
    auto* node = static_cast<zqXText_S*>(allocNode(sizeof(zqXText_S)));
    if (!node)
        return;
    node->hdr.kind = xnodeText;
    // Inside an element of depth 3, m_nDepth is already 4, so its texts get 5.
    node->hdr.depth = static_cast<short>(m_nDepth + 1);
    node->hdr.parent = m_pCurrent;
    node->text = m_pPool->intern(copy.c_str());
    if (m_pCurrent->textTail)
        m_pCurrent->textTail->hdr.next = &node->hdr;
    else
        m_pCurrent->textHead = node;
    m_pCurrent->textTail = node;
    ++m_pCurrent->textCount;
}

// Recurses once per nesting level. An element of depth 1 is indented by 2 columns and its
// attributes, one to a line, by 4.
void zqXParser_C::writeElement(zqTextBuffer_C& out, const zqXElement_S* element)
{
    const int depth = element->hdr.depth;
    appendIndent(out, 2 * depth);
    out.append(L"<");
    out.append(element->name);
    if (element->attributeHead)
    {
        out.append(L"\n");
        // The cast works because hdr is the first member of each record type, so the header's
        // address is also the record's. Moving hdr would break this loop and the one over the
        // children.
        for (const zqXAttribute_S* a = element->attributeHead; a;
             a = reinterpret_cast<const zqXAttribute_S*>(a->hdr.next))
        {
            appendIndent(out, 2 * a->hdr.depth);
            out.append(a->name);
            out.append(L"=\"");
            appendEscaped(out, a->value);
            out.append(L"\"\n");
        }
        appendIndent(out, 2 * (depth + 1));
    }
    out.append(L">\n");
    for (const zqXElement_S* c = element->childHead; c;
         c = reinterpret_cast<const zqXElement_S*>(c->hdr.next))
        writeElement(out, c);
    appendIndent(out, 2 * depth);
    out.append(L"</");
    out.append(element->name);
    out.append(L">\n");
}

// Without a root this returns before the path is touched.
bool zqXParser_C::saveToFile(const wchar_t* path) const
{
    if (!m_pRoot)
        return false;
    zqTextBuffer_C out;
    writeElement(out, m_pRoot);
    return out.saveToFile(path, zqUniFile_C::encUtf16le);
}

// The caller must set *total beforehand, as it is added to and not reset. A block of 4096 bytes
// with 1000 remaining adds 4096 there and 3096 to the result. A pool that was handed in is not
// counted.
size_t zqXParser_C::getMemoryUsage(size_t* total) const
{
    size_t used = 0;
    for (const zqPoolBlock_C* b = m_pBlocks; b; b = b->next())
    {
        if (total)
            *total += b->size();
        used += b->size() - b->remaining();
    }
    if (m_pOwnPool)
    {
        if (total)
            *total += m_pPool->allocatedBytes();
        used += m_pPool->usedBytes();
    }
    return used;
}
