#pragma once
// Holds the validating parser of a project file, set up with the project file's document
// table on the project's string pool.

#include <memory>

class zqStrPool_C;
class zqString_C;
class zqXParser_C;
struct zqXElement_S;

class zqProjectXmlReader_C
{
public:
    // The messages of building the document table are appended to log.
    zqProjectXmlReader_C(zqStrPool_C* pool, zqString_C* log);
    ~zqProjectXmlReader_C();
    zqProjectXmlReader_C(const zqProjectXmlReader_C&) = delete;
    zqProjectXmlReader_C& operator=(const zqProjectXmlReader_C&) = delete;

    bool parseFile(const wchar_t* path);
    const zqXElement_S* getRoot() const;
    zqXParser_C* getParser() const { return m_pParser.get(); }

private:
    std::unique_ptr<zqXParser_C> m_pParser;
};
