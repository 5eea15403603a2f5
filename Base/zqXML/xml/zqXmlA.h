#pragma once
// The parsers' common base: expat's events as virtual operations, all doing nothing by
// default. Only the element, end and character-data operations are ever connected to expat;
// the others are extension points.

#include "zqXml.h"

class zqXml_A : public zqXml_T<zqXml_A>
{
public:
    zqXml_A() = default;
    virtual ~zqXml_A() = default;

    // `attributes`: name, value, name, value, ..., null.
    virtual void onStartElement(const wchar_t* name, const wchar_t** attributes);
    virtual void onEndElement(const wchar_t* name);
    // `text` is not terminated.
    virtual void onCharacterData(const wchar_t* text, int length);
    virtual void onProcessingInstruction(const wchar_t* target, const wchar_t* data);
    virtual void onComment(const wchar_t* text);
    virtual void onStartCdataSection();
    virtual void onEndCdataSection();
    virtual void onDefault(const wchar_t* text, int length);
    virtual bool onExternalEntityRef(const wchar_t* context, const wchar_t* base, const wchar_t* systemId,
                                     const wchar_t* publicId);
    virtual bool onUnknownEncoding(const wchar_t* name, XML_Encoding* info);
    virtual void onStartNamespaceDecl(const wchar_t* prefix, const wchar_t* uri);
    virtual void onEndNamespaceDecl(const wchar_t* prefix);
    virtual void onXmlDecl(const wchar_t* version, const wchar_t* encoding, int standalone);
    virtual void onStartDoctypeDecl(const wchar_t* doctypeName, const wchar_t* systemId,
                                    const wchar_t* publicId, bool hasInternalSubset);
    virtual void onEndDoctypeDecl();
    // Right after the expat parser is made, before the document starts.
    virtual void onPostCreate();
};
