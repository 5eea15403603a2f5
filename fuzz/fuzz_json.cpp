// The lenient JSON reader over narrow text, with both option switches; the value tree is then
// walked with every accessor, copied and written back as text.
#include "FuzzSupport.h"

#include "zqJsonReader.h"

#include <memory>

namespace
{
size_t walk(const zqJsonValue_C& v)
{
    size_t n = 1;
    volatile double sink = static_cast<double>(v.getInt64(7)) + v.getDouble(1.5);
    if (const wchar_t* s = v.getString())
        sink = sink + s[0];
    if (const zqJsonArray* a = v.getArray())
        for (const zqJsonValue_C* e : *a)
        {
            if (!e)
                fuzz::fail("null array element");
            n += walk(*e);
        }
    if (const zqJsonObject* o = v.getObject())
        for (const auto& [key, e] : *o)
        {
            if (!e)
                fuzz::fail("null member");
            n += walk(*e) + key.size();
        }
    (void)sink;
    return n;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    zqJsonReader_C reader;
    reader.setAllowUnquotedNames(flags & 1);
    reader.setNoVerticalTab(flags & 2);
    std::unique_ptr<zqJsonValue_C> value(
        reader.parseTextA(reinterpret_cast<const char*>(in.rest()), in.restSize()));
    if (!value)
        fuzz::fail("the reader returned null");
    if (reader.errorCount() > 0 && reader.errorText().empty())
        fuzz::fail("errors without their text");
    walk(*value);
    zqJsonValue_C copy;
    copy.assign(*value);
    volatile size_t sink = value->toString(flags & 4).size() + copy.toString(!(flags & 4)).size();
    (void)sink;

    // The same text as a terminated string (it ends at the first NUL).
    const std::string text(reinterpret_cast<const char*>(in.rest()), in.restSize());
    zqJsonReader_C second;
    std::unique_ptr<zqJsonValue_C> again(second.parseStringA(text.c_str()));
    if (!again)
        fuzz::fail("the reader returned null");
    walk(*again);
    return 0;
}
