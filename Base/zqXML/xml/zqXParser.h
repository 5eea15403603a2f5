#pragma once
// The validating parser: reads a UTF-16LE XML file, checks every element, attribute and text
// against a compiled-in table and builds a light node tree (zqXNode.h). Made for one file:
// construct, parseFile once, read the tree, destroy.

#include "zqXDtd.h"
#include "zqXNode.h"
#include "zqXmlA.h"

#include "zqString.h"

#include <cstddef>
#include <memory>

class zqPoolBlock_C;
class zqStrPool_C;
class zqTextBuffer_C;
class zqUniFile_C;

class zqXParser_C : public zqXml_A
{
public:
    static constexpr size_t kNodeBlockBytes = 4096;
    static constexpr int kChunkChars = 4095;

    // A null pool: the parser makes and owns one. A null table: no validation.
    explicit zqXParser_C(zqStrPool_C* pool = nullptr, const zqXDtdEntry_S* dtdTable = nullptr);
    ~zqXParser_C() override;

    // The file must begin with the UTF-16LE byte-order mark.
    bool parseFile(const wchar_t* path);
    const zqString_C& getLog() const { return m_strMessage; }
    // Writes the element tree (not its texts) as UTF-16LE with a byte-order mark.
    bool saveToFile(const wchar_t* path) const;
    // Adds the bytes reserved to *total and returns the bytes used, the owned pool's included.
    size_t getMemoryUsage(size_t* total) const;

    const zqXElement_S* getRoot() const { return m_pRoot; }
    bool isDtdFailed() const { return m_bDtdFailed; }

    // Zeroed memory from the node blocks, freed with the parser; null for 4096 bytes or more.
    void* allocNode(size_t size);
    zqStrPool_C* getPool() const { return m_pPool; }
    void appendLog(const wchar_t* text) { m_strMessage.append(text); }
    void setLog(const wchar_t* text) { m_strMessage = text; }

    void onStartElement(const wchar_t* name, const wchar_t** attributes) override;
    void onEndElement(const wchar_t* name) override;
    void onCharacterData(const wchar_t* text, int length) override;
    void onPostCreate() override;

protected:
    int readChars(zqUniFile_C& file, wchar_t* buffer, int maxChars);
    // An "Error:" line that replaces the log, and the failed flag.
    void fail(const zqString_C& message);
    static void writeElement(zqTextBuffer_C& out, const zqXElement_S* element);

    bool m_bFailed = false;
    bool m_bDtd = false;
    bool m_bDtdFailed = false;
    // The pool the parser was handed, else its own.
    zqStrPool_C* m_pPool = nullptr;
    std::unique_ptr<zqStrPool_C> m_pOwnPool;
    zqPoolBlock_C* m_pBlocks = nullptr;
    zqString_C m_strMessage;
    zqXElement_S* m_pRoot = nullptr;
    zqXElement_S* m_pCurrent = nullptr;
    int m_nDepth = 0;
    std::unique_ptr<zqXDtd_C> m_pDtd;
};
