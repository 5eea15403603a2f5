/*
 * Holds one shared image codec pointer, null until set and not owned here.
 */
#include "hxlImageCodec.h"

#include <atomic>

namespace
{
std::atomic<hxlImageCodec_V*> g_codec{nullptr};
}

void setImageCodec(hxlImageCodec_V* codec)
{
    g_codec = codec;
}

hxlImageCodec_V* getImageCodec()
{
    return g_codec;
}
