#pragma once
// A plain element tree without validation: each element keeps its name, its attributes in
// order and the character data seen since its start tag (the last stretch when it holds
// children). Reads UTF-8 files (with or without a mark) and UTF-16LE files with a mark.

#include "zqXmlA.h"

#include <cstddef>
#include <memory>

class zqPoolBlock_C;
class zqStrPool_C;
class zqTextBuffer_C;

struct zqXmlAttr_S
{
    const wchar_t* name;
    const wchar_t* value;
    zqXmlAttr_S* next;
};

struct zqXmlElem_S
{
    const wchar_t* name;
    const wchar_t* text;
    zqXmlElem_S* parent;
    zqXmlElem_S* next;
    zqXmlElem_S* firstChild;
    zqXmlElem_S* lastChild;
    zqXmlAttr_S* firstAttribute;
};

class zqXmlParser : public zqXml_A
{
public:
    static constexpr size_t kNodeBlockBytes = 65536;

    enum Error_E
    {
        errNone = 0,
        errOpen = 1,
        errCreate = 2,
        errParse = 3,
    };

    zqXmlParser();
    ~zqXmlParser() override;

    // `fileSize`: the file's size in bytes, 0 when it cannot be opened. `error`: Error_E.
    bool parseFile(const wchar_t* path, int* fileSize, int* error);
    const zqXmlElem_S* getRoot() const { return m_pRoot; }

    void onStartElement(const wchar_t* name, const wchar_t** attributes) override;
    void onEndElement(const wchar_t* name) override;
    void onCharacterData(const wchar_t* text, int length) override;
    void onPostCreate() override;

private:
    void* allocNode(size_t size);

    std::unique_ptr<zqStrPool_C> m_pPool;
    zqPoolBlock_C* m_pBlocks = nullptr;
    std::unique_ptr<zqTextBuffer_C> m_pText;
    zqXmlElem_S* m_pRoot = nullptr;
    zqXmlElem_S* m_pCurrent = nullptr;
    zqXmlAttr_S* m_pLastAttribute = nullptr;
    int m_nDepth = 0;
    bool m_bAllocFailed = false;
};
