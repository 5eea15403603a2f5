#pragma once
// A plain GET of a small text (the storage's switch file), with the checks and limits of every
// transfer.

#include "HttpMethod.h"

class CGetMethod : public CHttpMethod
{
public:
    using CHttpMethod::CHttpMethod;
    CURL* prepareCurlHandle() override { return initCurlHandle(); }
};
