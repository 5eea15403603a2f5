/*
 * Supplies the host for edits made on no map: its zoom of -1 counts as every level, pixel points
 * are default ones and the rest does nothing.
 */
#include "UndoHost.h"

namespace
{
class NoHost_C : public UndoHost_V
{
public:
    int getMapZoom() override { return -1; }
    zqIntPoint_C geoToPixel(double, double) override { return zqIntPoint_C(); }
    void beginWait() override {}
    void endWait() override {}
    void lineChanged(hxlLine_C*) override {}
};
} // namespace

const std::shared_ptr<UndoHost_V>& noUndoHost()
{
    static const std::shared_ptr<UndoHost_V> s_none = std::make_shared<NoHost_C>();
    return s_none;
}
