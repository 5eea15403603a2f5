/*
 * Holds a JSON document as a tree of tagged values, changes it, copies it and writes it as text.
 * Setters drop the old content through release and store the new kind; release also destroys
 * children, so freeing a root walks the tree. Content comes from the heap or from an arena filled
 * by zqJsonTreeBuilder_C, and two flag bits tell destroyChild and release which way to free it. A
 * builder is used in order: newRoot, then values, names and containers, then finish, which moves
 * the arena to the root. Objects keep their members sorted, because lookups are binary searches.
 */
#include "zqJsonValue.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace
{
// Position of a code point in UTF-16 code-unit order: characters above U+FFFF begin with a
// surrogate (D800-DBFF), so they sort before U+E000 to U+FFFF.
inline uint32_t utf16Rank(wchar_t ch)
{
    // Adding 0x200000 lifts U+E000 to U+FFFF above the last code point, 0x10FFFF. U+FF21 ranks as
    // 0x20FF21 and so sorts after U+1F600, whose first surrogate is D83D.
    const uint32_t c = static_cast<uint32_t>(ch);
    return (c >= 0xE000 && c <= 0xFFFF) ? c + 0x200000 : c;
}
} // namespace

bool jsonKeyLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    return (*this)(std::wstring_view(a), std::wstring_view(b));
}

bool jsonKeyLess::operator()(std::wstring_view a, std::wstring_view b) const
{
    // The first differing character decides; when one key is a prefix of the other the shorter
    // sorts first, "ab" before "abc".
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
            return utf16Rank(a[i]) < utf16Rank(b[i]);
    }
    return a.size() < b.size();
}

std::wstring jsonWidenA(const char* text)
{
    return text ? plat::utf8ToWide(text) : std::wstring();
}

void jsonReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    // An empty pattern is found at every position, so the loop would not advance through the text.
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos)
    {
        text.replace(pos, from.size(), to);
        // Stepping over the inserted text keeps a replacement that contains the pattern from
        // matching again: "a" to "aa" turns "aba" into "aabaa".
        pos += to.size();
    }
}

std::wstring jsonQuote(std::wstring_view text)
{
    static const wchar_t hex[] = L"0123456789abcdef";
    std::wstring out;
    // Room for the text and its two quotes; escapes make the string grow further.
    out.reserve(text.size() + 2);
    out += L'"';
    for (wchar_t ch : text)
    {
        switch (ch)
        {
        case L'\\':
            out += L"\\\\";
            break;
        case L'"':
            out += L"\\\"";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\b':
            out += L"\\b";
            break;
        case L'\f':
            out += L"\\f";
            break;
        default:
            // The service's strict parser rejects raw control characters.
            if (ch >= 0 && ch < 0x20)
            {
                out += L"\\u00";
                out += hex[(ch >> 4) & 0xF];
                out += hex[ch & 0xF];
            }
            else
                out += ch;
        }
    }
    out += L'"';
    return out;
}

// A string's header and characters in one block, larger than the declared struct. The stored
// length, not the terminator, marks the end, so a zero inside the text survives copying and
// writing.
struct zqJsonValue_C::Text_S
{
    size_t length;
    wchar_t text[1]; // length characters and a terminating 0

    // With an 8-byte length and 4-byte characters, "abc" needs 8 + 4 * 4 = 24 bytes.
    static size_t bytesFor(size_t length) { return offsetof(Text_S, text) + (length + 1) * sizeof(wchar_t); }
    // The block must have at least bytesFor(from.size()) bytes; nothing is checked here.
    void fill(std::wstring_view from)
    {
        length = from.size();
        // An empty view may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (length)
            std::memcpy(text, from.data(), length * sizeof(wchar_t));
        text[length] = 0;
    }
    // Takes the block from the heap, and release gives it back with the matching ::operator
    // delete. Arena texts skip this and call fill on arena memory.
    static Text_S* make(std::wstring_view from)
    {
        auto* t = static_cast<Text_S*>(::operator new(bytesFor(from.size())));
        t->fill(from);
        return t;
    }
    std::wstring_view view() const { return {text, length}; }
};

// Blocks taken a few at a time; nothing in them is freed before the whole. Freed blocks stay
// in the heap for the next tree (plat::tuneAllocator), so they are handed straight back.
struct zqJsonValue_C::Arena_S
{
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<void*> blocks;
    char* next = nullptr;
    size_t left = 0;

    // Frees raw memory without running destructors, so values and containers placed here must be
    // destroyed before the arena goes.
    ~Arena_S()
    {
        for (void* b : blocks)
            ::operator delete(b);
    }
    void* alloc(size_t bytes)
    {
        // Rounds up to a multiple of 8, so next stays 8-byte aligned for whatever is placed there:
        // 13 bytes take 16.
        bytes = (bytes + 7) & ~size_t(7);
        if (bytes > left)
        {
            // Reached only when the current block is too short. Above 16384 bytes a separate block
            // is cheaper than abandoning the current one; a smaller request starts a new block and
            // gives up fewer than 16384 unused bytes.
            if (bytes > kBlock / 4)
            {
                // A large text gets a block of its own; the current one stays in use.
                void* b = ::operator new(bytes);
                blocks.push_back(b);
                return b;
            }
            void* b = ::operator new(kBlock);
            blocks.push_back(b);
            next = static_cast<char*>(b);
            left = kBlock;
        }
        void* p = next;
        next += bytes;
        left -= bytes;
        return p;
    }
};

// Frees the names the object owns but not the values, which zqJsonValue_C must destroy first.
zqJsonObject::~zqJsonObject()
{
    clear();
}

zqJsonObject::iterator zqJsonObject::find(std::wstring_view key)
{
    // Binary search for the first name not less than the key; it relies on m_members being in
    // jsonKeyLess order.
    auto it = std::lower_bound(
        m_members.begin(), m_members.end(), key,
        [](const zqJsonMember_S& m, std::wstring_view k) { return jsonKeyLess()(m.first, k); });
    // The position found may hold a larger name, so equality is tested before it counts as a hit.
    return it != m_members.end() && std::wstring_view(it->first) == key ? it : m_members.end();
}

zqJsonObject::const_iterator zqJsonObject::find(std::wstring_view key) const
{
    // The non-const search only reads the members, so casting const away changes nothing.
    return const_cast<zqJsonObject*>(this)->find(key);
}

zqJsonValue_C* const& zqJsonObject::at(std::wstring_view key) const
{
    const_iterator it = find(key);
    if (it == end())
        throw std::out_of_range("zqJsonObject::at");
    return it->second;
}

std::pair<zqJsonObject::iterator, bool> zqJsonObject::try_emplace(std::wstring_view key, zqJsonValue_C* value)
{
    // The same search as find, but its position is kept: it is also where a new name must go to
    // keep the order.
    auto it = std::lower_bound(
        m_members.begin(), m_members.end(), key,
        [](const zqJsonMember_S& m, std::wstring_view k) { return jsonKeyLess()(m.first, k); });
    // The existing member stays as it is and `value` is not taken, so the caller still owns it.
    if (it != m_members.end() && std::wstring_view(it->first) == key)
        return {it, false};
    // The object keeps its own copy because the caller's text may be gone later; the terminator is
    // not counted in the name's size.
    auto* text = new wchar_t[key.size() + 1];
    if (!key.empty())
        std::memcpy(text, key.data(), key.size() * sizeof(wchar_t));
    text[key.size()] = 0;
    zqJsonMember_S member{zqJsonKey(std::wstring_view(text, key.size())), value};
    // Marks the name for delete[] in erase and clear. Names from the tree builder keep the flag
    // false and are left to the arena.
    member.first.m_bOwned = true;
    // Inserting shifts later members and may move the array, so earlier iterators and references
    // to members no longer hold.
    return {m_members.insert(it, member), true};
}

zqJsonObject::iterator zqJsonObject::erase(iterator it)
{
    // The name goes before the entry that points to it; afterwards there is no way to reach the
    // text.
    if (it->first.m_bOwned)
        delete[] it->first.data();
    return m_members.erase(it);
}

// Frees the owned names only. zqJsonValue_C destroys the values before it calls this.
void zqJsonObject::clear()
{
    for (zqJsonMember_S& m : m_members)
        if (m.first.m_bOwned)
            delete[] m.first.data();
    m_members.clear();
}

zqJsonTreeBuilder_C::zqJsonTreeBuilder_C() : m_pArena(new zqJsonValue_C::Arena_S) {}

// Deletes the arena only if finish has not handed it over; after finish the pointer is null and
// nothing happens.
zqJsonTreeBuilder_C::~zqJsonTreeBuilder_C()
{
    delete m_pArena;
}

void* zqJsonTreeBuilder_C::alloc(size_t bytes)
{
    return m_pArena->alloc(bytes);
}

zqJsonValue_C* zqJsonTreeBuilder_C::newRoot()
{
    return new zqJsonValue_C;
}

// The last call on a builder: alloc has no arena afterwards. The root should be one from newRoot,
// since an arena it already held would be overwritten here, not freed.
void zqJsonTreeBuilder_C::finish(zqJsonValue_C* root)
{
    root->m_pArena = m_pArena;
    m_pArena = nullptr;
}

zqJsonValue_C* zqJsonTreeBuilder_C::newValue()
{
    // Constructed in arena memory, so only its destructor may be run later; the flag set next
    // tells destroyChild and discard so.
    auto* v = new (alloc(sizeof(zqJsonValue_C))) zqJsonValue_C;
    v->m_nFlags = zqJsonValue_C::flagInArena;
    return v;
}

// Runs the destructor even for an arena value, because an array or object under it keeps its
// element list on the heap. A root from newRoot is deleted.
void zqJsonTreeBuilder_C::discard(zqJsonValue_C* value)
{
    if (value->m_nFlags & zqJsonValue_C::flagInArena)
        value->~zqJsonValue_C();
    else
        delete value;
}

void zqJsonTreeBuilder_C::setString(zqJsonValue_C* value, std::wstring_view text)
{
    auto* t = static_cast<zqJsonValue_C::Text_S*>(alloc(zqJsonValue_C::Text_S::bytesFor(text.size())));
    t->fill(text);
    // The text is copied before the old content goes, so it may come from this value. The borrowed
    // flag has to be set after release, which clears it.
    value->release();
    value->m_nType = jsonString;
    value->m_pString = t;
    value->m_nFlags |= zqJsonValue_C::flagBorrowed;
}

// The key returned keeps m_bOwned false, so the object that receives it does not try to delete
// arena memory.
zqJsonKey zqJsonTreeBuilder_C::copyKey(std::wstring_view text)
{
    auto* p = static_cast<wchar_t*>(alloc((text.size() + 1) * sizeof(wchar_t)));
    if (!text.empty())
        std::memcpy(p, text.data(), text.size() * sizeof(wchar_t));
    p[text.size()] = 0;
    return zqJsonKey(std::wstring_view(p, text.size()));
}

void zqJsonTreeBuilder_C::setArray(zqJsonValue_C* value, zqJsonValue_C* const* elements, size_t count)
{
    // Only the vector object lies in the arena; its element buffer is on the heap and is freed
    // when release runs the vector's destructor. The elements now belong to `value`.
    auto* a = new (alloc(sizeof(zqJsonArray))) zqJsonArray(elements, elements + count);
    value->release();
    value->m_nType = jsonArray;
    value->m_pArray = a;
    value->m_nFlags |= zqJsonValue_C::flagBorrowed;
}

// Sorts the caller's own array in place. A caller that passes `sorted` vouches for jsonKeyLess
// order, on which every later find depends.
void zqJsonTreeBuilder_C::setObject(zqJsonValue_C* value, zqJsonMember_S* members, size_t count, bool sorted)
{
    if (!sorted)
    {
        const auto less = [](const zqJsonMember_S& a, const zqJsonMember_S& b) {
            return jsonKeyLess()(a.first, b.first);
        };
        // A linear check first, so names that already come in order cost no sort.
        if (!std::is_sorted(members, members + count, less))
            std::sort(members, members + count, less);
    }
    auto* o = new (alloc(sizeof(zqJsonObject))) zqJsonObject;
    // Fills the list directly instead of through try_emplace, so names are taken as they are, with
    // no copy and no duplicate check.
    o->m_members.assign(members, members + count);
    value->release();
    value->m_nType = jsonObject;
    value->m_pObject = o;
    value->m_nFlags |= zqJsonValue_C::flagBorrowed;
}

zqJsonValue_C::zqJsonValue_C(const wchar_t* text)
{
    setString(text);
}

zqJsonValue_C::zqJsonValue_C(const std::wstring& text)
{
    setWString(text);
}

zqJsonValue_C::zqJsonValue_C(const char* text)
{
    setStringA(text);
}

zqJsonValue_C::zqJsonValue_C(int value)
{
    setInt(value);
}

zqJsonValue_C::zqJsonValue_C(long value)
{
    setInt64(value);
}

zqJsonValue_C::zqJsonValue_C(long long value)
{
    setInt64(value);
}

zqJsonValue_C::zqJsonValue_C(double value)
{
    setDouble(value);
}

zqJsonValue_C::zqJsonValue_C(float value)
{
    setDouble(value);
}

zqJsonValue_C::zqJsonValue_C(zqJsonType_E type)
{
    switch (type)
    {
    // Both string tags give an empty string of the first tag, since setString stores jsonString.
    case jsonString:
    case jsonString2:
        setString(L"");
        break;
    case jsonLiteral:
        setLiteral(jsonNull);
        break;
    case jsonDouble:
        setDouble(0.0);
        break;
    case jsonInt:
        setInt64(0);
        break;
    case jsonArray:
        setArray();
        break;
    case jsonObject:
        setObject();
        break;
    default:
        break;
    }
}

zqJsonValue_C::~zqJsonValue_C()
{
    // Children may live in the arena, so they are destroyed before it is deleted. In values other
    // than a finished root m_pArena is null.
    release();
    delete m_pArena;
}

// Arena and heap children can be mixed in one container, for example after append on a tree that
// was read, so the choice is made per child. The child must not be null.
void zqJsonValue_C::destroyChild(zqJsonValue_C* child)
{
    if (child->m_nFlags & flagInArena)
        child->~zqJsonValue_C();
    else
        delete child;
}

// Frees the content and leaves kind none. The newline flag and a root's arena stay, so arena
// memory is held until the root itself is destroyed, even if the root is given new content.
bool zqJsonValue_C::release()
{
    // Read before the switch, because the flag is cleared further down.
    const bool borrowed = m_nFlags & flagBorrowed;
    switch (m_nType)
    {
    case jsonString:
    case jsonString2:
        if (!borrowed)
            ::operator delete(m_pString);
        break;
    case jsonArray:
        // The container holds plain pointers, so its elements have to be destroyed before it is.
        for (zqJsonValue_C* v : *m_pArray)
            destroyChild(v);
        // A container in the arena gets only its destructor, which frees its heap buffer; deleting
        // it would free memory the heap never handed out.
        if (borrowed)
            m_pArray->~zqJsonArray();
        else
            delete m_pArray;
        break;
    case jsonObject:
        for (auto& [key, v] : *m_pObject)
            destroyChild(v);
        if (borrowed)
            m_pObject->~zqJsonObject();
        else
            delete m_pObject;
        break;
    default:
        break;
    }
    // Only the borrowed bit goes. The in-arena bit says where this value itself lives, which new
    // heap content does not change.
    m_nFlags &= static_cast<uint8_t>(~flagBorrowed);
    m_nType = jsonNone;
    m_nValue = 0;
    return true;
}

bool zqJsonValue_C::setString(const wchar_t* text)
{
    // Null becomes an empty string. The copy is made before release because `text` may point into
    // this value's own string, as getString returns it.
    Text_S* copy = Text_S::make(text ? std::wstring_view(text) : std::wstring_view());
    release();
    m_nType = jsonString;
    m_pString = copy;
    return true;
}

bool zqJsonValue_C::setWString(const std::wstring& text)
{
    Text_S* copy = Text_S::make(text); // before release: text may live inside this value
    release();
    m_nType = jsonString;
    m_pString = copy;
    return true;
}

bool zqJsonValue_C::setWString(std::wstring&& text)
{
    // Characters are copied here too, since a string's storage cannot become a Text_S block; the
    // argument is left unchanged.
    return setWString(static_cast<const std::wstring&>(text));
}

bool zqJsonValue_C::setStringA(const char* text)
{
    return setWString(jsonWidenA(text));
}

bool zqJsonValue_C::setInt64(int64_t value)
{
    release();
    m_nType = jsonInt;
    m_nValue = value;
    return true;
}

bool zqJsonValue_C::setInt(int value)
{
    return setInt64(value);
}

bool zqJsonValue_C::setDouble(double value)
{
    release();
    m_nType = jsonDouble;
    m_dValue = value;
    return true;
}

// Any code is stored. One outside the three known is written as no text, and getInt64 answers it
// with its default.
bool zqJsonValue_C::setLiteral(int32_t code)
{
    release();
    m_nType = jsonLiteral;
    m_nLiteral = code;
    return true;
}

bool zqJsonValue_C::setBool(uint8_t value)
{
    // The byte and the code run opposite ways: 1 is stored as jsonTrue, which is 0, and 0 as
    // jsonFalse, which is 1.
    return setLiteral(value == 1 ? jsonTrue : value == 0 ? jsonFalse : jsonNull);
}

bool zqJsonValue_C::setArray()
{
    release();
    m_nType = jsonArray;
    m_pArray = new zqJsonArray;
    return true;
}

bool zqJsonValue_C::setObject()
{
    release();
    m_nType = jsonObject;
    m_pObject = new zqJsonObject;
    return true;
}

// This and the make functions after it drop the setter's result, which is true in each case, and
// return the value itself.
zqJsonValue_C& zqJsonValue_C::makeString(const wchar_t* text)
{
    setString(text);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeWString(const std::wstring& text)
{
    setWString(text);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeStringA(const char* text)
{
    setStringA(text);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeInt64(int64_t value)
{
    setInt64(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeInt(int value)
{
    setInt(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeDouble(double value)
{
    setDouble(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeLiteral(int32_t code)
{
    setLiteral(code);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeBool(uint8_t value)
{
    setBool(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeArray()
{
    setArray();
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeObject()
{
    setObject();
    return *this;
}

bool zqJsonValue_C::appendCopy(const zqJsonValue_C& value)
{
    if (m_nType != jsonArray)
        return false;
    // The copy is complete before it is added, so an array can take a copy of itself: [1] becomes
    // [1, [1]]. A source of kind none adds an element of kind none.
    auto* copy = new zqJsonValue_C;
    copy->assign(value);
    m_pArray->push_back(copy);
    return true;
}

bool zqJsonValue_C::append(zqJsonValue_C* value)
{
    // Only this value itself is refused. An accepted one must have no other parent, since each
    // parent destroys its children.
    if (m_nType != jsonArray || !value || value == this)
        return false;
    m_pArray->push_back(value);
    return true;
}

bool zqJsonValue_C::append(std::unique_ptr<zqJsonValue_C> value)
{
    if (!append(value.get()))
        return false;
    // This is the unique_ptr's release, not the value's: it gives up ownership without freeing,
    // and only once the array has the pointer.
    value.release();
    return true;
}

bool zqJsonValue_C::insertCopy(const std::wstring& key, const zqJsonValue_C& value)
{
    // The name is looked up first, so a duplicate costs no deep copy.
    if (m_nType != jsonObject || m_pObject->count(key))
        return false;
    auto* copy = new zqJsonValue_C;
    copy->assign(value);
    m_pObject->emplace(key, copy);
    return true;
}

bool zqJsonValue_C::insert(const std::wstring& key, zqJsonValue_C* value)
{
    if (m_nType != jsonObject || !value || value == this)
        return false;
    // False when the name exists; the old member stays and `value` remains the caller's.
    return m_pObject->emplace(key, value).second;
}

bool zqJsonValue_C::insert(const std::wstring& key, std::unique_ptr<zqJsonValue_C> value)
{
    if (!insert(key, value.get()))
        return false;
    value.release();
    return true;
}

bool zqJsonValue_C::addMemberCopy(const wchar_t* key, const zqJsonValue_C& value)
{
    // A null key means the empty name, as in the other functions that take a wide C-string key.
    return insertCopy(key ? key : L"", value);
}

bool zqJsonValue_C::addMember(const wchar_t* key, zqJsonValue_C* value)
{
    return insert(key ? key : L"", value);
}

bool zqJsonValue_C::addMember(const wchar_t* key, std::unique_ptr<zqJsonValue_C> value)
{
    return insert(key ? key : L"", std::move(value));
}

std::unique_ptr<zqJsonValue_C> jsonBool(bool on)
{
    // Set through setBool because jsonNew(on) would promote the bool to int and make the number 1
    // or 0.
    auto value = jsonNew();
    value->setBool(on ? 1 : 0);
    return value;
}

bool zqJsonValue_C::removeMember(const wchar_t* key)
{
    if (m_nType != jsonObject)
        return false;
    auto it = m_pObject->find(key ? key : L"");
    if (it == m_pObject->end())
        return false;
    // The child goes first: erase frees only the name and drops the last pointer to the value.
    destroyChild(it->second);
    m_pObject->erase(it);
    return true;
}

zqJsonValue_C* zqJsonValue_C::member(const wchar_t* key)
{
    if (m_nType != jsonObject)
        return nullptr;
    // One search both finds the member and makes its place. The null is put in only for a new name
    // and is replaced at once, so callers do not see it. The returned value keeps its address when
    // members are added later.
    auto [it, added] = m_pObject->try_emplace(key ? key : L"", nullptr);
    if (added)
        it->second = new zqJsonValue_C;
    return it->second;
}

zqJsonValue_C* zqJsonValue_C::memberA(const char* key)
{
    // The widened temporary lives until member returns, and a new member stores its own copy of
    // the name.
    return member(jsonWidenA(key).c_str());
}

zqJsonArray* zqJsonValue_C::getArray()
{
    return m_nType == jsonArray ? m_pArray : nullptr;
}

const zqJsonArray* zqJsonValue_C::getArray() const
{
    return m_nType == jsonArray ? m_pArray : nullptr;
}

zqJsonObject* zqJsonValue_C::getObject()
{
    return m_nType == jsonObject ? m_pObject : nullptr;
}

const zqJsonObject* zqJsonValue_C::getObject() const
{
    return m_nType == jsonObject ? m_pObject : nullptr;
}

const wchar_t* zqJsonValue_C::getString() const
{
    return m_nType == jsonString ? m_pString->text : nullptr;
}

// Numbers and the three literals convert; strings are not parsed and give the default, as do
// containers and kind none.
int64_t zqJsonValue_C::getInt64(int64_t defaultValue) const
{
    switch (m_nType)
    {
    case jsonLiteral:
        if (m_nLiteral == jsonTrue)
            return 1;
        if (m_nLiteral == jsonFalse || m_nLiteral == jsonNull)
            return 0;
        return defaultValue;
    case jsonDouble:
        // Out of range (1e400 reads as infinity) the cast is undefined: clamp, and NaN is 0.
        if (std::isnan(m_dValue))
            return 0;
        // The limit is 2^63, which a double holds exactly while INT64_MAX does not, hence >=. The
        // lower limit, -2^63, is itself a valid result, hence < there.
        if (m_dValue >= 9223372036854775808.0)
            return INT64_MAX;
        if (m_dValue < -9223372036854775808.0)
            return INT64_MIN;
        // The cast drops the fraction toward zero: -2.7 gives -2.
        return static_cast<int64_t>(m_dValue);
    case jsonInt:
        return m_nValue;
    default:
        return defaultValue;
    }
}

// Unlike getInt64, literals give the default here. Integers beyond 2^53 may be rounded to the
// nearest double.
double zqJsonValue_C::getDouble(double defaultValue) const
{
    if (m_nType == jsonDouble)
        return m_dValue;
    if (m_nType == jsonInt)
        return static_cast<double>(m_nValue);
    return defaultValue;
}

bool zqJsonValue_C::assign(const zqJsonValue_C& other)
{
    if (other.m_nType == jsonNone)
        return false;
    if (&other == this)
        return true;
    // Built aside first: `other` may be a member of this very value.
    zqJsonValue_C copy;
    switch (other.m_nType)
    {
    case jsonString:
    case jsonString2:
        // Stored directly because setString would turn jsonString2 into jsonString. The view
        // carries the length, so embedded zeros are copied.
        copy.m_nType = other.m_nType;
        copy.m_pString = Text_S::make(other.m_pString->view());
        break;
    case jsonLiteral:
        copy.setLiteral(other.m_nLiteral);
        break;
    case jsonDouble:
        copy.setDouble(other.m_dValue);
        break;
    case jsonInt:
        copy.setInt64(other.m_nValue);
        break;
    case jsonArray:
        copy.setArray();
        // Recurses through appendCopy and assign, so the whole subtree is copied to the heap, even
        // from an arena tree.
        for (const zqJsonValue_C* v : *other.m_pArray)
            copy.appendCopy(*v);
        break;
    case jsonObject:
        copy.setObject();
        for (const auto& [key, v] : *other.m_pObject)
            copy.insertCopy(key, *v);
        break;
    default:
        return false;
    }
    // Nested values bring their own newline flags through the recursive assign.
    copy.m_bNewline = other.m_bNewline;
    // This may destroy `other` if it lies inside this value, so from here on only `copy` is read.
    release(); // the copy's content is on the heap: nothing of it is borrowed
    m_nType = copy.m_nType;
    m_nValue = copy.m_nValue; // the widest member carries every kind's content
    m_bNewline = copy.m_bNewline;
    // Ownership has moved here; without the reset the destructor of `copy` would free the content
    // just taken.
    copy.m_nType = jsonNone;
    copy.m_nValue = 0;
    return true;
}

bool zqJsonValue_C::clear()
{
    switch (m_nType)
    {
    case jsonString:
    case jsonString2:
        // Shortened in place, which works alike for heap and arena blocks; the block keeps its
        // size.
        m_pString->length = 0;
        m_pString->text[0] = 0;
        return true;
    case jsonLiteral:
        m_nLiteral = jsonNull;
        return true;
    case jsonDouble:
        m_dValue = 0.0;
        return true;
    case jsonInt:
        m_nValue = 0;
        return true;
    case jsonArray:
        // The children are destroyed but the container stays, so a pointer from getArray or
        // getObject remains usable.
        for (zqJsonValue_C* v : *m_pArray)
            destroyChild(v);
        m_pArray->clear();
        return true;
    case jsonObject:
        for (auto& [key, v] : *m_pObject)
            destroyChild(v);
        m_pObject->clear();
        return true;
    default:
        return false;
    }
}

std::wstring zqJsonValue_C::toString(bool quoteStrings) const
{
    std::wstring out;
    appendText(out, quoteStrings);
    return out;
}

// `quoteStrings` governs string values at every depth; without it they are written raw, while
// object names are quoted either way. Kind none writes nothing.
void zqJsonValue_C::appendText(std::wstring& out, bool quoteStrings) const
{
    switch (m_nType)
    {
    case jsonString:
    case jsonString2:
        if (quoteStrings)
            out += jsonQuote(m_pString->view());
        else
            out += m_pString->view();
        break;
    case jsonLiteral:
        if (m_nLiteral == jsonTrue)
            out += L"true";
        else if (m_nLiteral == jsonFalse)
            out += L"false";
        else if (m_nLiteral == jsonNull)
            out += L"null";
        break;
    case jsonDouble: {
        // "%.16f" kept to its 30-character field; to_chars is immune to the user's locale.
        char buf[400];
        // The longest finite double needs a sign, 309 digits, a point and 16 decimals, 327
        // characters, so the buffer is large enough. 1.5 gives 1.5000000000000000.
        auto res = std::to_chars(buf, buf + sizeof buf, m_dValue, std::chars_format::fixed, 16);
        size_t n = res.ec == std::errc() ? static_cast<size_t>(res.ptr - buf) : 0;
        if (n > 30)
            n = 30;
        out.append(buf, buf + n);
        break;
    }
    case jsonInt: {
        char buf[24];
        // The longest value, INT64_MIN, takes 20 characters, so the result needs no error check.
        auto res = std::to_chars(buf, buf + sizeof buf, m_nValue);
        out.append(buf, res.ptr);
        break;
    }
    case jsonArray:
        writeArray(out, quoteStrings);
        break;
    case jsonObject:
        writeObject(out, quoteStrings);
        break;
    default:
        break;
    }
}

// The spaces are part of the format: 1 and 2 give " [ 1 , 2 ] ". The newline flag affects only
// this array's separators; nested containers follow their own.
void zqJsonValue_C::writeArray(std::wstring& out, bool quoteStrings) const
{
    out += L" [ ";
    bool first = true;
    for (const zqJsonValue_C* v : *m_pArray)
    {
        if (!first)
            out += m_bNewline ? L" , \n" : L" , ";
        first = false;
        v->appendText(out, quoteStrings);
    }
    out += L" ] ";
}

void zqJsonValue_C::writeObject(std::wstring& out, bool quoteStrings) const
{
    out += L" { ";
    bool first = true;
    // Members come out in stored order, which is key order and not the order of insertion. One
    // member a of 1 gives " { "a" : 1 } ".
    for (const auto& [key, v] : *m_pObject)
    {
        if (!first)
            out += m_bNewline ? L" , \n" : L" , ";
        first = false;
        out += jsonQuote(key);
        out += L" : ";
        v->appendText(out, quoteStrings);
    }
    out += L" } ";
}
