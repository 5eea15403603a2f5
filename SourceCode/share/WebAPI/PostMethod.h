#pragma once
// A multipart form post: text fields, then file parts, whatever the order they were added in
// (the service reads them so). A file part is sent under its field name as both the part name
// and the file name, never the name on disk; its file is opened when the method is prepared and
// streamed from there, so a missing file stops the request before anything is sent and a large
// session file is never held in memory.

#include "HttpMethod.h"

#include <cstdio>
#include <memory>
#include <vector>

struct curl_mime;

class CPostMethod : public CHttpMethod
{
public:
    CPostMethod(std::wstring url, int timeoutSeconds);
    ~CPostMethod() override;

    void addParameter(const std::wstring& name, const std::wstring& value);
    void addFilePart(const std::wstring& name, const std::wstring& path, const std::wstring& contentType);

    CURL* prepareCurlHandle() override;

private:
    struct Field_S
    {
        std::string name;
        std::string value;
    };
    struct FilePart_S
    {
        std::string name;
        std::wstring path;
        std::string contentType;
    };
    struct OpenFile_S
    {
        FILE* file = nullptr;
        long long size = 0;
    };

    void releaseForm();

    std::vector<Field_S> m_fields;
    std::vector<FilePart_S> m_fileParts;
    curl_mime* m_pForm = nullptr;
    std::vector<OpenFile_S> m_openFiles;
};
