/*
 * Supplies the empty defaults for the event operations, so a derived class overrides just the
 * events it needs.
 */
#include "zqXmlA.h"

void zqXml_A::onStartElement(const wchar_t*, const wchar_t**) {}

void zqXml_A::onEndElement(const wchar_t*) {}

void zqXml_A::onCharacterData(const wchar_t*, int) {}

void zqXml_A::onProcessingInstruction(const wchar_t*, const wchar_t*) {}

void zqXml_A::onComment(const wchar_t*) {}

void zqXml_A::onStartCdataSection() {}

void zqXml_A::onEndCdataSection() {}

void zqXml_A::onDefault(const wchar_t*, int) {}

// False is the answer of a class that does not handle external entities.
bool zqXml_A::onExternalEntityRef(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*)
{
    return false;
}

bool zqXml_A::onUnknownEncoding(const wchar_t*, XML_Encoding*)
{
    return false;
}

void zqXml_A::onStartNamespaceDecl(const wchar_t*, const wchar_t*) {}

void zqXml_A::onEndNamespaceDecl(const wchar_t*) {}

void zqXml_A::onXmlDecl(const wchar_t*, const wchar_t*, int) {}

void zqXml_A::onStartDoctypeDecl(const wchar_t*, const wchar_t*, const wchar_t*, bool) {}

void zqXml_A::onEndDoctypeDecl() {}

// With this default no handler gets connected, so a class that wants events must override it.
void zqXml_A::onPostCreate() {}
