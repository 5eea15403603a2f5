/*
 * Prepares a method and runs its transfer, leaving the handle with the method so that status and
 * answer can be read afterwards.
 */
#include "HttpClient.h"

#include "HttpMethod.h"

#include <curl/curl.h>

int CHttpClient::executeMethod(CHttpMethod& method, int* httpCode)
{
    CURL* curl = method.prepareCurlHandle();
    if (!curl)
    {
        if (httpCode)
            *httpCode = 0;
        return 1;
    }
    // On success httpCode is not written; the caller asks method.responseCode() instead.
    if (curl_easy_perform(curl) == CURLE_OK)
        return 0;
    if (httpCode)
        *httpCode = static_cast<int>(method.responseCode());
    return 1;
}
