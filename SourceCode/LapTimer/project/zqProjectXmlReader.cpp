/*
 * Binds a validating XML parser to the one-element document table below and forwards file parsing
 * and root access to it.
 */
#include "zqProjectXmlReader.h"

#include "zqString.h"
#include "zqXParser.h"

namespace
{
// The project file: one top-level element with three plain attributes and no text.
const zqXDtdEntry_S kProjectTable[] = {
    {L"obPROJECT", 0, nullptr, 3, L"name:S;language:S;poi:S", 0},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};
} // namespace

zqProjectXmlReader_C::zqProjectXmlReader_C(zqStrPool_C* pool, zqString_C* log)
    : m_pParser(std::make_unique<zqXParser_C>(pool, kProjectTable))
{
    if (log)
        log->append(m_pParser->getLog());
}

// Defaulted here, where zqXParser_C is a complete type, because the unique_ptr member has to
// delete it.
zqProjectXmlReader_C::~zqProjectXmlReader_C() = default;

bool zqProjectXmlReader_C::parseFile(const wchar_t* path)
{
    return m_pParser->parseFile(path);
}

const zqXElement_S* zqProjectXmlReader_C::getRoot() const
{
    return m_pParser->getRoot();
}
