#pragma once
// The base library's JSON document: one value of one of seven kinds; arrays and objects own
// their elements, so deleting a value frees its whole tree.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class zqJsonValue_C;

// Kind tags. The second string tag is never produced, but is copied and written like the first.
enum zqJsonType_E : int32_t
{
    jsonNone = 0,
    jsonString = 1,
    jsonString2 = 2,
    jsonLiteral = 3,
    jsonDouble = 4,
    jsonInt = 5,
    jsonArray = 6,
    jsonObject = 7,
};

// Codes of the literal kind.
enum zqJsonLiteral_E : int32_t
{
    jsonTrue = 0,
    jsonFalse = 1,
    jsonNull = 2,
};

// Object keys sort by their UTF-16 code units as unsigned numbers, so the member order is the
// same as in files written where wide characters are 16 bits.
struct jsonKeyLess
{
    using is_transparent = void;
    bool operator()(const std::wstring& a, const std::wstring& b) const;
    bool operator()(std::wstring_view a, std::wstring_view b) const;
};

using zqJsonArray = std::vector<zqJsonValue_C*>;

// An object member's name. The text belongs to the object, or to the reader's arena for a tree
// that was read.
class zqJsonKey : public std::wstring_view
{
public:
    zqJsonKey() = default;
    explicit zqJsonKey(std::wstring_view text) : std::wstring_view(text) {}
    operator std::wstring() const { return std::wstring(data(), size()); }

private:
    friend class zqJsonObject;
    bool m_bOwned = false;
};

struct zqJsonMember_S
{
    zqJsonKey first;
    zqJsonValue_C* second;
};

// The members of an object in one array, in ascending key order (jsonKeyLess), with the part of
// a map's interface that callers use. The values belong to the object's value.
class zqJsonObject
{
public:
    using value_type = zqJsonMember_S;
    using iterator = std::vector<zqJsonMember_S>::iterator;
    using const_iterator = std::vector<zqJsonMember_S>::const_iterator;

    zqJsonObject() = default;
    ~zqJsonObject();
    zqJsonObject(const zqJsonObject&) = delete;
    zqJsonObject& operator=(const zqJsonObject&) = delete;

    iterator begin() { return m_members.begin(); }
    iterator end() { return m_members.end(); }
    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }
    size_t size() const { return m_members.size(); }
    bool empty() const { return m_members.empty(); }

    iterator find(std::wstring_view key);
    const_iterator find(std::wstring_view key) const;
    size_t count(std::wstring_view key) const { return find(key) != end() ? 1 : 0; }
    // The value under `key`; throws std::out_of_range when there is none.
    zqJsonValue_C* const& at(std::wstring_view key) const;
    // Adds a copy of the key with `value` unless the key is there; the iterator shows the member.
    std::pair<iterator, bool> try_emplace(std::wstring_view key, zqJsonValue_C* value);
    std::pair<iterator, bool> emplace(std::wstring_view key, zqJsonValue_C* value)
    {
        return try_emplace(key, value);
    }
    // Forgets the member; its value is the caller's to free.
    iterator erase(iterator it);
    void clear();

private:
    friend class zqJsonTreeBuilder_C;
    std::vector<zqJsonMember_S> m_members;
};

// Narrow texts are taken as UTF-8 (plain ASCII stays byte for byte).
std::wstring jsonWidenA(const char* text);

// Every occurrence of `from` in `text` replaced by `to`, scanning on after each replacement.
void jsonReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to);
// The text escaped for JSON and wrapped in double quotes.
std::wstring jsonQuote(std::wstring_view text);

class zqJsonValue_C
{
public:
    zqJsonValue_C() = default;
    zqJsonValue_C(const wchar_t* text);
    zqJsonValue_C(const std::wstring& text);
    zqJsonValue_C(const char* text);
    zqJsonValue_C(int value);
    zqJsonValue_C(long value);
    zqJsonValue_C(long long value);
    zqJsonValue_C(double value);
    zqJsonValue_C(float value);
    // The empty value of a kind: an empty string, null, 0.0, 0, an empty array or object.
    explicit zqJsonValue_C(zqJsonType_E type);
    ~zqJsonValue_C();

    // Copies are explicit (assign, the ...Copy members): a tree is owned by exactly one parent.
    zqJsonValue_C(const zqJsonValue_C&) = delete;
    zqJsonValue_C& operator=(const zqJsonValue_C&) = delete;

    bool setString(const wchar_t* text);
    bool setWString(const std::wstring& text);
    bool setWString(std::wstring&& text);
    bool setStringA(const char* text);
    bool setInt64(int64_t value);
    bool setInt(int value);
    bool setDouble(double value);
    bool setLiteral(int32_t code);
    // 1 true, 0 false, any other byte null.
    bool setBool(uint8_t value);
    bool setArray();
    bool setObject();

    // The same setters for chained calls.
    zqJsonValue_C& makeString(const wchar_t* text);
    zqJsonValue_C& makeWString(const std::wstring& text);
    zqJsonValue_C& makeStringA(const char* text);
    zqJsonValue_C& makeInt64(int64_t value);
    zqJsonValue_C& makeInt(int value);
    zqJsonValue_C& makeDouble(double value);
    zqJsonValue_C& makeLiteral(int32_t code);
    zqJsonValue_C& makeBool(uint8_t value);
    zqJsonValue_C& makeArray();
    zqJsonValue_C& makeObject();

    bool appendCopy(const zqJsonValue_C& value);
    // Takes ownership of `value` when it returns true.
    bool append(zqJsonValue_C* value);
    // The same for an owned value, freed when it is refused.
    bool append(std::unique_ptr<zqJsonValue_C> value);
    bool insertCopy(const std::wstring& key, const zqJsonValue_C& value);
    // Takes ownership of `value` only when it returns true (false also when the key exists).
    bool insert(const std::wstring& key, zqJsonValue_C* value);
    bool insert(const std::wstring& key, std::unique_ptr<zqJsonValue_C> value);
    bool addMemberCopy(const wchar_t* key, const zqJsonValue_C& value);
    bool addMember(const wchar_t* key, zqJsonValue_C* value);
    bool addMember(const wchar_t* key, std::unique_ptr<zqJsonValue_C> value);
    bool removeMember(const wchar_t* key);
    // The member under `key`, created (of kind none) when missing; null when this is no object.
    zqJsonValue_C* member(const wchar_t* key);
    zqJsonValue_C* memberA(const char* key);
    zqJsonArray* getArray();
    const zqJsonArray* getArray() const;
    zqJsonObject* getObject();
    const zqJsonObject* getObject() const;

    int32_t getType() const { return m_nType; }
    // The text of a string of the first tag; null for every other kind.
    const wchar_t* getString() const;
    int64_t getInt64(int64_t defaultValue = 0) const;
    double getDouble(double defaultValue = 0.0) const;

    bool getNewlineFlag() const { return m_bNewline; }
    void setNewlineFlag(bool on) { m_bNewline = on; }

    // Deep copy of `other`; false, and nothing changed, when it is of kind none.
    bool assign(const zqJsonValue_C& other);
    // Empties the content and keeps the kind; false for kind none.
    bool clear();
    bool release();
    std::wstring toString(bool quoteStrings = false) const;

private:
    friend class zqJsonTreeBuilder_C;
    struct Text_S; // a string's length and text, one block
    struct Arena_S;
    enum : uint8_t
    {
        flagInArena = 1,  // this value lives in a reader's arena: destroyed, never deleted
        flagBorrowed = 2, // its string, array or object lives in that arena as well
    };
    void destroyChild(zqJsonValue_C* child);
    void appendText(std::wstring& out, bool quoteStrings) const;
    void writeArray(std::wstring& out, bool quoteStrings) const;
    void writeObject(std::wstring& out, bool quoteStrings) const;

    int32_t m_nType = jsonNone;
    bool m_bNewline = false;
    uint8_t m_nFlags = 0;
    union {
        Text_S* m_pString;
        zqJsonArray* m_pArray;
        zqJsonObject* m_pObject;
        int32_t m_nLiteral;
        double m_dValue;
        int64_t m_nValue = 0;
    };
    Arena_S* m_pArena = nullptr; // a tree that was read: its root owns the arena
};

// A new value for a tree being built (any of the constructors' arguments); the parent's append,
// insert or addMember takes it over.
template <class... Args>
std::unique_ptr<zqJsonValue_C> jsonNew(Args&&... args)
{
    return std::make_unique<zqJsonValue_C>(std::forward<Args>(args)...);
}
// A new true or false literal.
std::unique_ptr<zqJsonValue_C> jsonBool(bool on);

// Builds a tree whose values, names and texts live in one arena that the root frees at once:
// the reader's way to make a tree without an allocation per value.
class zqJsonTreeBuilder_C
{
public:
    zqJsonTreeBuilder_C();
    ~zqJsonTreeBuilder_C();
    zqJsonTreeBuilder_C(const zqJsonTreeBuilder_C&) = delete;
    zqJsonTreeBuilder_C& operator=(const zqJsonTreeBuilder_C&) = delete;

    // The root is an ordinary heap value; finish hands it the arena.
    zqJsonValue_C* newRoot();
    void finish(zqJsonValue_C* root);
    zqJsonValue_C* newValue();
    // A value that joined no tree (its memory stays in the arena until the root goes).
    void discard(zqJsonValue_C* value);
    void setString(zqJsonValue_C* value, std::wstring_view text);
    zqJsonKey copyKey(std::wstring_view text);
    void setArray(zqJsonValue_C* value, zqJsonValue_C* const* elements, size_t count);
    // The members must have distinct keys; they are sorted here unless `sorted` says they are.
    void setObject(zqJsonValue_C* value, zqJsonMember_S* members, size_t count, bool sorted = false);

private:
    void* alloc(size_t bytes);
    zqJsonValue_C::Arena_S* m_pArena;
};
