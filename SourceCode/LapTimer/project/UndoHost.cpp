#include "UndoHost.h"

namespace
{
class DefaultHost_C : public UndoHost_V
{
public:
    int getMapZoom() override { return -1; }
    zqIntPoint_C geoToPixel(double, double) override { return zqIntPoint_C(); }
    void beginWait() override {}
    void endWait() override {}
    void lineChanged(hxlLine_C*) override {}
};

UndoHost_V*& installed()
{
    static UndoHost_V* s_host = nullptr;
    return s_host;
}
} // namespace

void setUndoHost(UndoHost_V* host)
{
    installed() = host;
}

UndoHost_V& getUndoHost()
{
    static DefaultHost_C s_default;
    return installed() ? *installed() : s_default;
}
