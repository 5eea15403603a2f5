#pragma once
// Carries out a prepared method. 0: the transfer completed, whatever its HTTP status (an error
// page with a body is an answer like any other); 1: it could not be prepared or did not
// complete, with the status (0 when none arrived) through httpCode when given.

class CHttpMethod;

class CHttpClient
{
public:
    int executeMethod(CHttpMethod& method, int* httpCode = nullptr);
};
