/*
 * Turns a result code into text in two steps, code to string number and number to string; the text
 * is emptied first, so a code without a message leaves no old text behind.
 */
#include "DeviceResult.h"

#include "LangString.h"

int deviceResultStringId(int code)
{
    switch (code)
    {
    case 1:
        return 126;
    case 2:
        return 127;
    case 3:
        return 128;
    case 10:
        return 129;
    case 11:
        return 130;
    case 13:
        return 134;
    case 14:
        return 135;
    case 15:
        return 131;
    case 16:
        return 132;
    case 17:
        return 133;
    default:
        return 0;
    }
}

bool deviceResultText(int code, CString& text)
{
    text.Empty();
    const int id = deviceResultStringId(code);
    if (id == 0)
        return false;
    loadLangString(id, text);
    return true;
}
