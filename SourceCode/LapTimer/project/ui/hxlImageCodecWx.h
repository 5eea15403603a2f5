#pragma once
// The project store's image codec over wxImage: the one place the core's pictures meet the
// toolkit's image classes.

#include "hxlImageCodec.h"

class hxlImageCodecWx_C : public hxlImageCodec_V
{
public:
    hxlImageCodecWx_C();
    std::unique_ptr<hxlPicture_V> load(const CString& path, int formatId) override;
};

// The program's codec over wxImage (one for the run; the program's services hand it on).
hxlImageCodec_V& wxImageCodec();
