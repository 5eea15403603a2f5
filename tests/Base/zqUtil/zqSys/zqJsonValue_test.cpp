/*
 * Builds JSON trees by hand and by reading text, then compares them mostly through toString, whose
 * exact spacing is part of each expected result. The value tests cover kinds, conversions,
 * ownership of members and deep copies. The reader tests cover tolerated syntax, error codes, the
 * nesting limit and the agreement of narrow and wide input. A parse returns a tree that the caller
 * must delete, even after errors, while the errors stay in the reader and add up over its parses.
 */
#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace
{
// The reader is gone when this returns, so the tests that use this helper rely on a tree outliving
// its reader.
std::unique_ptr<zqJsonValue_C> parse(const std::wstring& text)
{
    zqJsonReader_C reader;
    return std::unique_ptr<zqJsonValue_C>(reader.parseText(text.data(), text.size()));
}
} // namespace

TEST(zqJsonValue, ConstructorsAndEmptyValuesOfEachKind)
{
    EXPECT_EQ(zqJsonValue_C().getType(), jsonNone);
    EXPECT_EQ(zqJsonValue_C(L"x").getType(), jsonString);
    EXPECT_STREQ(zqJsonValue_C("abc").getString(), L"abc");
    EXPECT_EQ(zqJsonValue_C(-7).getInt64(), -7);
    EXPECT_EQ(zqJsonValue_C(-7).getType(), jsonInt);
    // Needs more than 32 bits, so a narrowing on the way in or out would show.
    EXPECT_EQ(zqJsonValue_C(int64_t(1) << 40).getInt64(), int64_t(1) << 40);
    EXPECT_EQ(zqJsonValue_C(1.5f).getType(), jsonDouble);

    // tag goes into the constructor and kind is what getType then reports. They differ for
    // jsonString2, which becomes jsonString, and for 42, which becomes jsonNone and writes
    // nothing.
    struct Case
    {
        zqJsonType_E tag;
        int32_t kind;
        const wchar_t* text;
    } cases[] = {
        {jsonString, jsonString, L"\"\""},
        {jsonString2, jsonString, L"\"\""},
        {jsonLiteral, jsonLiteral, L"null"},
        {jsonDouble, jsonDouble, L"0.0000000000000000"},
        {jsonInt, jsonInt, L"0"},
        {jsonArray, jsonArray, L" [  ] "},
        {jsonObject, jsonObject, L" {  } "},
        {static_cast<zqJsonType_E>(42), jsonNone, L""},
    };
    for (const auto& c : cases)
    {
        zqJsonValue_C v(c.tag);
        EXPECT_EQ(v.getType(), c.kind) << c.tag;
        EXPECT_EQ(v.toString(true), c.text) << c.tag;
    }
}

// Doubles beyond the 64-bit range clamp to its ends; the cast alone is undefined there.
TEST(zqJsonValue, Int64OfADoubleOutOfRangeClamps)
{
    zqJsonReader_C reader;
    // 1e400 is too large for a double and reads as infinity, while 9.3e18 is finite but above
    // 2^63, about 9.22e18. Both have to clamp.
    std::unique_ptr<zqJsonValue_C> parsed(reader.parseStringA("[1e400, -1e400, 9.3e18, -9.3e18]"));
    ASSERT_EQ(parsed->getArray()->size(), 4u);
    const auto& a = *parsed->getArray();
    EXPECT_EQ(a[0]->getInt64(), INT64_MAX);
    EXPECT_EQ(a[1]->getInt64(), INT64_MIN);
    EXPECT_EQ(a[2]->getInt64(), INT64_MAX);
    EXPECT_EQ(a[3]->getInt64(), INT64_MIN);
    // 9223372036854774784 is 2^63 - 1024, the largest double below 2^63, and must convert
    // unchanged. The default of 7 passed below must not appear, not even for NaN, which gives 0.
    struct Case
    {
        double value;
        int64_t expected;
    } cases[] = {
        {9223372036854775808.0, INT64_MAX}, // 2^63, the first double above the range
        {9223372036854774784.0, 9223372036854774784},
        {-9223372036854775808.0, INT64_MIN},
        {-1e300, INT64_MIN},
        {std::nan(""), 0},
        {-0.5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zqJsonValue_C(c.value).getInt64(7), c.expected) << c.value;
}

TEST(zqJsonValue, ReadingConversionsFollowTheKind)
{
    zqJsonValue_C v;
    v.setBool(1);
    // The 9 is the default for values without an integer reading. True gives 1, false and null
    // give 0, and only the literal 5 further down falls back to 9.
    EXPECT_EQ(v.getInt64(9), 1);
    EXPECT_EQ(v.getDouble(9.0), 9.0); // literals are no numbers for getDouble
    v.setBool(0);
    EXPECT_EQ(v.getInt64(9), 0);
    // Any other number than 0 or 1 is not taken as true: 2 gives null.
    v.setBool(2);
    EXPECT_EQ(v.toString(), L"null");
    EXPECT_EQ(v.getInt64(9), 0);
    v.setLiteral(5);
    EXPECT_EQ(v.getInt64(9), 9);
    EXPECT_EQ(v.toString(), L"");
    v.setDouble(-2.9);
    // The fraction is cut towards zero, not rounded down to -3.
    EXPECT_EQ(v.getInt64(), -2);
    v.setInt(3);
    EXPECT_EQ(v.getDouble(), 3.0);
    v.setString(L"12");
    // Strings are not parsed as numbers, so even "12" yields the default.
    EXPECT_EQ(v.getInt64(9), 9);
    EXPECT_EQ(v.getDouble(9.5), 9.5);
    v.setArray();
    // Accessors for another kind return null, and addMember refuses on anything but an object,
    // here an array.
    EXPECT_EQ(v.getString(), nullptr);
    EXPECT_EQ(v.member(L"a"), nullptr);
    EXPECT_FALSE(v.addMember(L"a", nullptr));
}

TEST(zqJsonValue, MembersComeOutInKeyOrder)
{
    zqJsonValue_C obj(jsonObject);
    // An accepted value belongs to the object from here on, so the test does not delete it.
    EXPECT_TRUE(obj.addMember(L"b", new zqJsonValue_C(1)));
    EXPECT_TRUE(obj.addMember(L"a", new zqJsonValue_C(2)));
    EXPECT_TRUE(obj.addMember(L"B", new zqJsonValue_C(3)));
    // Keys sort by character code, not alphabetically: B is 66, a is 97 and b is 98.
    EXPECT_EQ(obj.toString(), L" { \"B\" : 3 , \"a\" : 2 , \"b\" : 1 } ");

    // Keys compare as UTF-16 code units: U+1F3C1 (a surrogate pair) sorts before U+FF21.
    zqJsonValue_C wide(jsonObject);
    // By code point U+FF21 would come first. In UTF-16 the other key starts with the surrogate
    // 0xD83C, which is below 0xFF21, and this order must hold even where wchar_t has 32 bits.
    wide.addMember(L"\uFF21", new zqJsonValue_C(1));
    wide.addMember(L"\U0001F3C1", new zqJsonValue_C(2));
    wide.addMember(L"z", new zqJsonValue_C(3));
    std::wstring order;
    for (const auto& [key, v] : *wide.getObject())
        order += key;
    EXPECT_EQ(order, L"z\U0001F3C1\uFF21");

    // A duplicate key is refused and the caller keeps its value.
    auto dup = std::make_unique<zqJsonValue_C>(9);
    EXPECT_FALSE(obj.addMember(L"a", dup.get()));
    EXPECT_FALSE(obj.insertCopy(L"a", *dup));
    EXPECT_EQ(obj.member(L"a")->getInt64(), 2);
    EXPECT_TRUE(obj.removeMember(L"a"));
    EXPECT_FALSE(obj.removeMember(L"a"));
}

TEST(zqJsonValue, WriterFormats)
{
    zqJsonValue_C n(jsonObject);
    n.addMember(L"n", new zqJsonValue_C(5));
    EXPECT_EQ(n.toString(false), L" { \"n\" : 5 } ");

    EXPECT_EQ(zqJsonValue_C(1.5).toString(), L"1.5000000000000000");
    // 21 digits and the point leave room for only 8 of the usual 16 decimals within 30 characters.
    EXPECT_EQ(zqJsonValue_C(1e20).toString(), L"100000000000000000000.00000000"); // cut at 30
    EXPECT_EQ(zqJsonValue_C(int64_t(-9000000000)).toString(), L"-9000000000");

    // Control characters are escaped as JSON requires; the key is quoted even unquoted.
    zqJsonValue_C s(L"a\tb\nc\"d\\e\x01");
    EXPECT_EQ(s.toString(false), L"a\tb\nc\"d\\e\x01");
    EXPECT_EQ(s.toString(true), L"\"a\\tb\\nc\\\"d\\\\e\\u0001\"");

    zqJsonValue_C obj(jsonObject);
    obj.addMember(L"k\"", new zqJsonValue_C(L"v"));
    zqJsonValue_C* arr = new zqJsonValue_C(jsonArray);
    arr->append(new zqJsonValue_C(1));
    arr->append(new zqJsonValue_C(2));
    obj.addMember(L"l", arr);
    EXPECT_EQ(obj.toString(false), L" { \"k\\\"\" : v , \"l\" :  [ 1 , 2 ]  } ");
    // arr now belongs to obj but still points to the live array, so it can be changed in place.
    arr->setNewlineFlag(true);
    EXPECT_EQ(arr->toString(), L" [ 1 , \n2 ] ");

    // A creating lookup adds an empty member that the writer shows.
    zqJsonValue_C look(jsonObject);
    zqJsonValue_C* m = look.memberA("missing");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getType(), jsonNone);
    EXPECT_EQ(look.toString(true), L" { \"missing\" :  } ");

    std::wstring t = L"aXbXX";
    // Inserted text must not be searched again, or replacing X by XX would never end. The three X
    // become six.
    jsonReplaceAll(t, L"X", L"XX");
    EXPECT_EQ(t, L"aXXbXXXX");
}

TEST(zqJsonValue, AssignClearAndRelease)
{
    zqJsonValue_C src(jsonObject);
    src.addMember(L"s", new zqJsonValue_C(L"text"));
    auto* inner = new zqJsonValue_C(jsonArray);
    inner->append(new zqJsonValue_C(1));
    src.addMember(L"a", inner);

    zqJsonValue_C copy(3);
    // An empty source is refused and the target keeps its 3.
    EXPECT_FALSE(copy.assign(zqJsonValue_C()));
    EXPECT_EQ(copy.getInt64(), 3);
    EXPECT_TRUE(copy.assign(src));
    inner->append(new zqJsonValue_C(2)); // the copy is deep
    EXPECT_EQ(copy.toString(true), L" { \"a\" :  [ 1 ]  , \"s\" : \"text\" } ");

    // Assigning a value from inside the same tree.
    EXPECT_TRUE(copy.assign(*copy.member(L"a")));
    // The source was a child of the value being overwritten, so its content has to survive until
    // the copy is made.
    EXPECT_EQ(copy.toString(), L" [ 1 ] ");

    // clear empties a container but keeps its kind. release goes further and leaves jsonNone, on
    // which clear then reports false.
    EXPECT_TRUE(copy.clear());
    EXPECT_EQ(copy.getType(), jsonArray);
    EXPECT_TRUE(copy.getArray()->empty());
    EXPECT_TRUE(src.clear());
    EXPECT_EQ(src.toString(), L" {  } ");
    EXPECT_TRUE(src.release());
    EXPECT_EQ(src.getType(), jsonNone);
    EXPECT_FALSE(src.clear());
}

TEST(zqJsonValue, RoundTripOfEveryKind)
{
    zqJsonValue_C doc(jsonObject);
    doc.addMember(L"str", new zqJsonValue_C(L"Caf\u00e9 \"1\"\\ \t\r\n\x1f \U0001F3C1"));
    // makeBool returns the value it was called on, so its address is the pointer from new, which
    // doc then owns.
    doc.addMember(L"t", &(new zqJsonValue_C)->makeBool(1));
    doc.addMember(L"f", &(new zqJsonValue_C)->makeBool(0));
    doc.addMember(L"nul", new zqJsonValue_C(jsonLiteral));
    // The fraction is 1/16, exact in binary and in four decimals, so the written form loses
    // nothing.
    doc.addMember(L"dbl", new zqJsonValue_C(-1234.0625));
    doc.addMember(L"int", new zqJsonValue_C(int64_t(-123456789012345)));
    auto* arr = new zqJsonValue_C(jsonArray);
    arr->append(new zqJsonValue_C(1));
    arr->append(new zqJsonValue_C(jsonObject));
    arr->append(new zqJsonValue_C(jsonArray));
    arr->getArray()->back()->append(new zqJsonValue_C(L""));
    doc.addMember(L"arr", arr);

    const std::wstring text = doc.toString(true);
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> back(reader.parseText(text.data(), text.size()));
    // Empty object in the array is fine; an empty array would be an error, so none is written.
    EXPECT_EQ(reader.errorCount(), 0) << reader.errorText();
    EXPECT_EQ(back->toString(true), text);
    EXPECT_STREQ(back->member(L"str")->getString(), doc.member(L"str")->getString());
    // Kinds are checked apart from the text, which alone does not prove that the number came back
    // as a double.
    EXPECT_EQ(back->member(L"dbl")->getType(), jsonDouble);
    EXPECT_EQ(back->member(L"dbl")->getDouble(), -1234.0625);
    EXPECT_EQ(back->member(L"int")->getInt64(), -123456789012345);
}

TEST(zqJsonReader, LenientSyntax)
{
    auto v = parse(L"// head\n{ /* c */ \"b\" /**/ : 2, 'a' : 1 , unq  : true, "
                   L"\"e\": \"\\u00e9\\\"\\v\\/\\ud83c\\udfc1\" } trailing {\"x\":1}");
    EXPECT_EQ(v->toString(true), L" { \"a\" : 1 , \"b\" : 2 , \"e\" : \"\u00e9\\\"\\u000b/\U0001F3C1\" , "
                                 L"\"unq\" : true } ");

    // Form decides the kind: 1e3 is a double although it is whole, 12345678901 stays an integer
    // beyond 32 bits, and a lone minus reads as the integer 0.
    auto n = parse(L"[12345678901, 1e3, -, 1.25, -0, -1e999]");
    const auto& a = *n->getArray();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[5]->getDouble(), -HUGE_VAL);
    EXPECT_EQ(a[0]->getType(), jsonInt);
    EXPECT_EQ(a[0]->getInt64(), 12345678901);
    EXPECT_EQ(a[1]->getType(), jsonDouble);
    EXPECT_EQ(a[1]->getDouble(), 1000.0);
    EXPECT_EQ(a[2]->getType(), jsonInt);
    EXPECT_EQ(a[2]->getInt64(), 0);
    EXPECT_EQ(a[3]->getDouble(), 1.25);
}

TEST(zqJsonReader, MalformedInputsAndTheirErrors)
{
    // errors holds the codes in the order they were recorded. "[tru]" gives two, 7 and then 6,
    // whereas an unclosed string or comment gives none.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* value; // the tree as written with quoted strings
        std::vector<int> errors;
    } cases[] = {
        {L"", L"", {6}},
        {L"[1,2,]", L" [ 1 , 2 ] ", {6}},
        {L"[]", L" [  ] ", {6}},
        {L"[1 2]", L" [ 1 ] ", {2}},
        {L"{\"a\":1,\"a\":2}", L" { \"a\" : 1 } ", {8}},
        {L"[tru]", L" [  ] ", {7, 6}},
        {L"\"\\u00zz\"", L"\"\\\\u00zz\"", {0}},
        {L"{\"a\" 1}", L" {  } ", {4}},
        {L"{\"a\":1 \"b\":2}", L" { \"a\" : 1 } ", {5}},
        {L",", L"", {6}},
        {L"{\"a\":1} /* open", L" { \"a\" : 1 } ", {}},
        {L"[1] // open", L" [ 1 ] ", {}},
        {L"[1", L" [ 1 ] ", {2}},
        {L"\"abc", L"\"abc\"", {}},
        {L"nul", L"", {7}},
    };
    for (const auto& c : cases)
    {
        // A fresh reader for each case, since errors of earlier cases would otherwise be counted
        // again.
        zqJsonReader_C reader;
        const std::wstring text = c.text;
        std::unique_ptr<zqJsonValue_C> v(reader.parseText(text.data(), text.size()));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->toString(true), c.value) << c.text;
        std::vector<int> codes;
        for (const auto& e : reader.errors())
            codes.push_back(e.code);
        EXPECT_EQ(codes, c.errors) << c.text << "\n" << reader.errorText();
    }
}

TEST(zqJsonReader, ErrorListGrowsAndNamesPositions)
{
    zqJsonReader_C reader;
    reader.setAllowUnquotedNames(false);
    const std::wstring text = L"{\n  name: 1\n}";
    delete reader.parseText(text.data(), text.size());
    ASSERT_EQ(reader.errorCount(), 1);
    EXPECT_EQ(reader.errors()[0].code, zqJsonReader_C::errUnquotedName);
    EXPECT_EQ(reader.errorText(), L"Unquoted object names not allowed on line 2, column 3.");
    // The unclosed bracket alone adds two errors to the one already there.
    delete reader.parseStringA("[");
    EXPECT_EQ(reader.errorCount(), 3); // kept from the earlier parse
}

TEST(zqJsonReader, NarrowSourcesAreUtf8)
{
    zqJsonReader_C reader;
    // The two bytes C3 A9 must become the single character U+00E9.
    std::unique_ptr<zqJsonValue_C> v(reader.parseStringA("{\"name\":\"Caf\xC3\xA9\"}"));
    EXPECT_STREQ(v->member(L"name")->getString(), L"Caf\u00e9");
    EXPECT_EQ(reader.errorCount(), 0);
}

// A tree that was read keeps its values in the reader's arena; every edit through the public
// interface mixes heap values into it, and the whole still frees cleanly.
TEST(zqJsonReader, ReadTreesTakeEditsLikeBuiltOnes)
{
    for (bool utf8 : {true, false})
    {
        // Pure ASCII, because the accented letter is written as an escape. Widening it byte by
        // byte therefore gives the same text and length for the wide parse.
        const std::string text =
            "{\"list\":[1,\"two\",{\"x\":3}],\"name\":\"old\",\"gone\":true,\"Caf\\u00e9\":null}";
        zqJsonReader_C reader;
        std::unique_ptr<zqJsonValue_C> v(
            utf8 ? reader.parseStringA(text.c_str())
                 : reader.parseText(std::wstring(text.begin(), text.end()).c_str(), text.size()));
        ASSERT_EQ(reader.errorCount(), 0);
        EXPECT_TRUE(v->removeMember(L"gone"));
        v->member(L"name")->setString(L"a new, longer name than before");
        // "added" does not exist yet; the lookup creates an empty member, which setInt then fills.
        v->member(L"added")->setInt(7);
        zqJsonValue_C* list = v->member(L"list");
        list->append(new zqJsonValue_C(L"heap"));
        // Turns the number 1 into an object in place, so that it can take a member.
        list->getArray()->front()->setObject();
        list->getArray()->front()->addMember(L"k", new zqJsonValue_C(1.5));
        zqJsonValue_C copy;
        // Copied before element 2 is cleared, so in the result the accented key still shows { "x"
        // : 3 } where "list" shows an empty object.
        copy.assign(*list);
        list->getArray()->at(2)->clear();
        v->member(L"Caf\u00e9")->assign(copy);
        EXPECT_EQ(v->toString(true), L" { \"Caf\u00e9\" :  [  { \"k\" : 1.5000000000000000 }  , \"two\" ,  { "
                                     L"\"x\" : 3 }  , \"heap\" ]  , "
                                     L"\"added\" : 7 , \"list\" :  [  { \"k\" : 1.5000000000000000 }  , "
                                     L"\"two\" ,  {  }  , \"heap\" ]  , "
                                     L"\"name\" : \"a new, longer name than before\" } ")
            << utf8;
        v->clear();
        EXPECT_EQ(v->toString(), L" {  } ");
    }
}

TEST(zqJsonReader, DeepNestingStopsWithAnError)
{
    const std::wstring text = std::wstring(10000, L'[') + std::wstring(10000, L']');
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> v(reader.parseText(text.data(), text.size()));
    // One error in all: reading stops at the limit instead of adding an error for each level left
    // open.
    ASSERT_EQ(reader.errorCount(), 1);
    EXPECT_EQ(reader.errors()[0].code, zqJsonReader_C::errTooDeep);
    int depth = 0;
    // Walks down through the first elements and counts the arrays, so the levels read before the
    // stop must still be in the tree.
    for (const zqJsonValue_C* p = v.get(); p && p->getType() == jsonArray;
         p = p->getArray()->empty() ? nullptr : p->getArray()->front())
        ++depth;
    EXPECT_EQ(depth, zqJsonReader_C::kMaxDepth);

    // Just inside the limit reads normally.
    std::wstring nested;
    // Objects count towards the nesting limit too, so this checks 511 of them with a number
    // innermost.
    for (int i = 0; i < 511; ++i)
        nested += L"{\"k\":";
    nested += L"1" + std::wstring(511, L'}');
    zqJsonReader_C reader2;
    std::unique_ptr<zqJsonValue_C> w(reader2.parseText(nested.data(), nested.size()));
    EXPECT_EQ(reader2.errorCount(), 0);
}

TEST(zqJsonReader, StreamsAndDeepObjects)
{
    std::istringstream narrow("{\"k\":[1,\"\xC3\xA9\"]} rest");
    std::wistringstream wide(L"{'k':[1,\"\u00e9\"]}");
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> a(reader.parseStream(narrow));
    std::unique_ptr<zqJsonValue_C> b(reader.parseWStream(wide));
    EXPECT_EQ(a->toString(true), L" { \"k\" :  [ 1 , \"\u00e9\" ]  } ");
    EXPECT_EQ(b->toString(true), a->toString(true));
    EXPECT_EQ(reader.errorCount(), 0);

    // Objects and arrays alternate and none is closed, yet only the depth error may appear.
    std::wstring deep;
    for (int i = 0; i < 10000; ++i)
        deep += L"{\"a\":[";
    std::unique_ptr<zqJsonValue_C> c(reader.parseText(deep.data(), deep.size()));
    ASSERT_EQ(reader.errorCount(), 1);
    EXPECT_EQ(reader.errors()[0].code, zqJsonReader_C::errTooDeep);
    // The tree built up to the stop is still returned from its root.
    EXPECT_EQ(c->getType(), jsonObject);
}

// UTF-8 texts take a quicker route than wide ones; both must give the same tree and errors.
TEST(zqJsonReader, Utf8AndWideReadsAgree)
{
    const char* texts[] = {
        // Objects of one shape, the last with a duplicate name; names equal only once unescaped.
        "[{\"b\":1,\"a\":2},{\"b\":3,\"a\":4},{\"b\":5,\"b\":6}]",
        "[{\"a\":1,\"z\":2},{\"z\":3,\"a\":4},{\"a\":5,\"\\u0061\":6}]",
        "{\"id\":1,\"\\u00e9\":2,\"\xc3\xa9t\xc3\xa9\":3,\"\\ud83c\\udfc1\":4,\"\xef\xbc\xa1\":5}",
        // Numbers on both sides of the exact shortcut.
        "[0,-0,-0.0,0.5,48.0123456,123456789012345,1234567890123456,123456789012345678,"
        "1234567890123456789,0.1,1e22,1e23,1e-22,1e-23,123456789012345e7,1.5e+3,2E-3,01.5,"
        "9007199254740993.0,1.,1e,1.2.3,--1,1e400,1e-400,4.9e-324]",
    };
    for (const char* text : texts)
    {
        zqJsonReader_C narrow;
        zqJsonReader_C wide;
        // The wide copy is decoded from the same UTF-8 bytes, so a difference can only come from
        // the reading.
        const std::wstring wideText = jsonWidenA(text);
        std::unique_ptr<zqJsonValue_C> a(narrow.parseStringA(text));
        std::unique_ptr<zqJsonValue_C> b(wide.parseText(wideText.data(), wideText.size()));
        EXPECT_EQ(a->toString(true), b->toString(true)) << text;
        EXPECT_EQ(narrow.errorText(), wide.errorText()) << text;
        // The text comparison hides small numbers, as 1e-22 shows only zeros in 16 decimals, so
        // array elements are compared again as doubles.
        if (a->getArray() && b->getArray())
        {
            ASSERT_EQ(a->getArray()->size(), b->getArray()->size());
            for (size_t i = 0; i < a->getArray()->size(); ++i)
            {
                const zqJsonValue_C* x = (*a->getArray())[i];
                const zqJsonValue_C* y = (*b->getArray())[i];
                EXPECT_EQ(x->getType(), y->getType()) << text << " #" << i;
                // Needed to tell -0.0 from 0.0, which compare as equal on the next line.
                EXPECT_EQ(std::signbit(x->getDouble()), std::signbit(y->getDouble())) << text << " #" << i;
                EXPECT_EQ(x->getDouble(), y->getDouble()) << text << " #" << i;
            }
        }
    }
}
