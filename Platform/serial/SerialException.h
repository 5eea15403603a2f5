#pragma once
// The one error the serial port throws. It carries the operating system's error number
// (errno); every caller catches it at the call and treats the port as silent.

#include "Platform/WinTypes.h"

#include <exception>
#include <string>

class CSerialException : public std::exception
{
public:
    explicit CSerialException(DWORD error) : m_dwError(error) {}

    DWORD error() const { return m_dwError; }
    const char* what() const noexcept override;

    // The system's text for the error, cut to size characters with its terminator; FALSE and
    // nothing written for a null buffer or a size of 0, FALSE and an empty text when the
    // system has no text for the code. The help context, when asked for, is always 0.
    BOOL getErrorMessage(wchar_t* buffer, UINT size, UINT* helpContext = nullptr) const;
    std::wstring getErrorMessage() const;

    DWORD m_dwError;
};

// Throws a CSerialException with the code, or with errno when the code is 0.
[[noreturn]] void throwSerialException(DWORD error = 0);
