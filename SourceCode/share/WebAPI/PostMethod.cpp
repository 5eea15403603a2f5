/*
 * Collects text fields and file parts, and turns them into a curl multipart form when the request
 * is prepared. The add methods only record what to send; prepareCurlHandle opens the files, builds
 * the form and attaches it to the handle. During the transfer curl pulls file contents through the
 * read and seek callbacks, so the form and the open files must outlive it. Both are members,
 * released together by releaseForm.
 */
#include "PostMethod.h"

#include "Platform/Utf.h"

#include <curl/curl.h>

#include <sys/stat.h>

CPostMethod::CPostMethod(std::wstring url, int timeoutSeconds) : CHttpMethod(std::move(url), timeoutSeconds)
{}

CPostMethod::~CPostMethod()
{
    // The handle refers to the form and the form to the files: the handle goes first.
    cleanupCurlHandle();
    releaseForm();
}

void CPostMethod::addParameter(const std::wstring& name, const std::wstring& value)
{
    m_fields.push_back({plat::wideToUtf8(name), plat::wideToUtf8(value)});
}

void CPostMethod::addFilePart(const std::wstring& name, const std::wstring& path,
                              const std::wstring& contentType)
{
    m_fileParts.push_back({plat::wideToUtf8(name), path, plat::wideToUtf8(contentType)});
}

void CPostMethod::releaseForm()
{
    if (m_pForm)
        curl_mime_free(m_pForm);
    // Clearing the pointer and the list makes a second call harmless; preparing and destroying
    // both come here.
    m_pForm = nullptr;
    for (OpenFile_S& open : m_openFiles)
        std::fclose(open.file);
    m_openFiles.clear();
}

namespace
{
size_t readPart(char* buffer, size_t size, size_t count, void* file)
{
    const size_t got = std::fread(buffer, 1, size * count, static_cast<FILE*>(file));
    // Zero bytes mean the end of the part to curl, so a read error needs its own code or it would
    // pass for a normal end.
    if (got == 0 && std::ferror(static_cast<FILE*>(file)))
        return CURL_READFUNC_ABORT;
    return got;
}

int seekPart(void* file, curl_off_t offset, int origin)
{
    // Lets curl rewind a file when it has to send the body again.
    return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                                     : CURL_SEEKFUNC_FAIL;
}
} // namespace

CURL* CPostMethod::prepareCurlHandle()
{
    CURL* curl = initCurlHandle();
    if (!curl)
        return nullptr;
    releaseForm();
    // Every file is opened before anything else, so a missing one sends nothing at all.
    for (const FilePart_S& part : m_fileParts)
    {
        FILE* file = std::fopen(plat::wideToUtf8(part.path).c_str(), "rb");
        struct stat st
        {
        };
        // On Linux fopen can open a folder for reading, so only regular files are let through; the
        // same fstat yields the size used below.
        if (file && (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)))
        {
            std::fclose(file);
            file = nullptr;
        }
        if (!file)
        {
            // m_pForm is still null here, so this only closes the files opened so far.
            releaseForm();
            cleanupCurlHandle();
            return nullptr;
        }
        m_openFiles.push_back({file, static_cast<long long>(st.st_size)});
    }
    m_pForm = curl_mime_init(curl);
    for (const Field_S& field : m_fields)
    {
        curl_mimepart* mime = curl_mime_addpart(m_pForm);
        curl_mime_name(mime, field.name.c_str());
        // The explicit length keeps a value whole even if it holds a zero character.
        curl_mime_data(mime, field.value.data(), field.value.size());
    }
    for (size_t i = 0; i < m_fileParts.size(); ++i)
    {
        // The loop above added one open file per part in the same order, so index i matches in
        // both lists.
        const FilePart_S& part = m_fileParts[i];
        curl_mimepart* mime = curl_mime_addpart(m_pForm);
        curl_mime_name(mime, part.name.c_str());
        curl_mime_filename(mime, part.name.c_str());
        if (!part.contentType.empty())
            curl_mime_type(mime, part.contentType.c_str());
        // No free callback is given: the FILE stays ours and releaseForm closes it.
        curl_mime_data_cb(mime, static_cast<curl_off_t>(m_openFiles[i].size), readPart, seekPart, nullptr,
                          m_openFiles[i].file);
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, m_pForm);
    return curl;
}
