/*
 * Maps a reported model name to its integer code by a linear scan of a fixed table, where several
 * names can share one code and a miss gives -1.
 */
#include "DevModelCode.h"

namespace
{
struct ModelName
{
    const wchar_t* name;
    int code;
};

const ModelName kModels[] = {
    {L"K2700", 0},     {L"WN-K2700MZ", 0}, {L"WN-K2700MZ1", 0}, {L"WN-K2700MZ2", 0}, {L"K3100", 1},
    {L"VX-K3100", 1},  {L"K3100P", 2},     {L"VX-K3100P", 2},   {L"VX-K3100P2", 2},  {L"HB-7500RR", 3},
    {L"VX-5200RR", 4}, {L"VX-5200P", 5},   {L"HB-742RR", 6},
};
} // namespace

int getDevModelByName(CString name)
{
    for (const ModelName& model : kModels)
    {
        if (name == model.name)
            return model.code;
    }
    return -1;
}
