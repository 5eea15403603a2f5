/*
 * Feeds small XML documents to zqXParser_C and its expat-based base zqXml_A and compares the
 * outcome with exact logs, node trees and saved files. Documents are written as UTF-16LE files
 * with a byte order mark, parsed with parseFile, and then examined through getLog and getRoot or
 * written again with saveToFile. A table of tag rows, checked when the parser is constructed,
 * decides which tags, attributes and texts are valid; without a table only well-formedness counts.
 * Nodes belong to the parser and are read while it is alive.
 */
#include "zqStrPool.h"
#include "zqXParser.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// A small document type: a top-level project holding items, notes inside either.
const zqXDtdEntry_S kTable[] = {
    {L"project", 0, nullptr, 2, L"name:S;kind:F:a:b", 0},
    {L"item", 1, L"project", 1, L"id:N", 1},
    {L"note", 2, L" project:item ", 0, nullptr, 1},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};

// Writes the text as UTF-16LE code units after the two mark bytes FF FE. Without the mark the
// parser refuses to open the file, which one test relies on.
std::string utf16leFile(const std::string& name, const std::wstring& text, bool withMark = true)
{
    const std::string path = testenv::makeTempDir("xparser") + "/" + name;
    testenv::writeFile(path,
                       (withMark ? std::string("\xFF\xFE") : std::string()) + plat::wideToUtf16le(text));
    return path;
}

std::wstring wide(const std::string& s)
{
    return plat::utf8ToWide(s);
}

// Holds copies of the log and path, because the parser that produced them is gone when parseText
// returns.
struct ParseResult_S
{
    bool ok;
    std::wstring log;
    std::wstring path;
};

// Parses one document with a fresh parser that borrows no string pool. Passing a null table turns
// the tag and attribute checks off.
ParseResult_S parseText(const std::wstring& text, const zqXDtdEntry_S* table = kTable)
{
    zqXParser_C parser(nullptr, table);
    const std::wstring path = wide(utf16leFile("doc.xml", text));
    const bool ok = parser.parseFile(path.c_str());
    return {ok, parser.getLog().c_str(), path};
}

// The link in the header is untyped. The cast is valid because attributes, texts and child
// elements hang in separate lists, so the next node is of the same kind.
const zqXAttribute_S* nextAttr(const zqXAttribute_S* a)
{
    return reinterpret_cast<const zqXAttribute_S*>(a->hdr.next);
}

const zqXElement_S* nextElem(const zqXElement_S* e)
{
    return reinterpret_cast<const zqXElement_S*>(e->hdr.next);
}
} // namespace

// The constructor checks the table and logs what is wrong; parseFile then refuses to work, even
// for a document that is fine in itself.
TEST(zqXParserDtd, InconsistentTablesFailAndBlockEveryParse)
{
    struct Case_S
    {
        zqXDtdEntry_S row;
        std::wstring message;
    };
    // The first three rows break the counts or the parent reference: "a:c:d" names three parents
    // where 2 are declared, and "x:S;y:S" holds two attributes where 3 are declared. The others
    // break the type, which must be a single known letter after the colon: "SS" is too long, "x"
    // has none and "X" is unknown.
    const Case_S cases[] = {
        {{L"b", 2, L"a:c:d", 0, nullptr, 0},
         L"Error: (DTD table) parent no (2), and list (a:c:d) are not consistent in tag (b)\n"},
        {{L"b", 1, L"zz", 0, nullptr, 0},
         L"Error: (DTD table) can not find the parent tag (zz) of tag (b)\n"},
        {{L"b", 1, L"a", 3, L"x:S;y:S", 0},
         L"Error: (DTD table) attribute no (3), and list (x:S;y:S) are not consistent in tag (b)\n"},
        {{L"b", 1, L"a", 1, L"x:SS", 0}, L"Error: (DTD table), wrong attribute data (x:SS).\n"},
        {{L"b", 1, L"a", 1, L"x", 0}, L"Error: (DTD table), wrong attribute data (x).\n"},
        {{L"b", 1, L"a", 1, L"x:X", 0}, L"Error: (DTD table), wrong attribute data (x:X).\n"},
    };
    const std::string doc = utf16leFile("a.xml", L"<a/>");
    for (const Case_S& c : cases)
    {
        // Row "a" makes the parent reference resolvable, so just the row under test is at fault.
        // The empty last row has a null name and ends the table.
        const zqXDtdEntry_S table[] = {{L"a", 0, nullptr, 0, nullptr, 0}, c.row, {}};
        zqXParser_C parser(nullptr, table);
        EXPECT_TRUE(parser.isDtdFailed()) << c.message;
        EXPECT_EQ(std::wstring(parser.getLog().c_str()), c.message);
        // The refusal is added after the table error, so the log keeps the original cause.
        EXPECT_FALSE(parser.parseFile(wide(doc).c_str()));
        EXPECT_EQ(std::wstring(parser.getLog().c_str()),
                  c.message + L"--- Parsing failed on init DTD table. \n");
    }
}

TEST(zqXParserDtd, SoundTableBuildsTheTagRecords)
{
    // The note row has blanks around its parent list; they must not disturb the lookup of project
    // and item.
    zqXParser_C parser(nullptr, kTable);
    EXPECT_FALSE(parser.isDtdFailed());
    EXPECT_EQ(parser.getLog().length(), 0);
    // Every letter of the declaration language is accepted.
    const zqXDtdEntry_S letters[] = {{L"a", 0, nullptr, 7, L"s:S;f:F:1:2;o:O;c:A;p:P;t:T;n:N", 0}, {}};
    // Seven attributes are declared and seven listed. Semicolons separate them, and the F type
    // carries its values after further colons, which must not be counted as attributes.
    zqXParser_C all(nullptr, letters);
    EXPECT_FALSE(all.isDtdFailed()) << all.getLog().c_str();
}

// Names are compared with case, so Project and Name are refused. A tag needs one of its listed
// parents: item fails at the top level, and project, which has none, fails when nested. Text is
// accepted in item and note, whose rows end in 1, and refused in project, whose row ends in 0.
TEST(zqXParserValidation, DocumentsAgainstTheTable)
{
    struct Case_S
    {
        std::wstring doc;
        bool ok;
        std::wstring error; // the line before "--- Parsing"
    };
    // Lines count from 1 and columns from 0. A bad tag is reported at its opening bracket: in
    // "<project><item><item/>" the inner item starts at 9 + 6 = 15. For a mismatched end tag expat
    // points at the name behind "</", here 15 + 2 = 17. The first document passes with kind="z"
    // although the table lists a and b, so a value outside the list is no error.
    const Case_S cases[] = {
        {L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<project name=\"n\" kind=\"z\">\r\n"
         L"\t<item id=\"1\">text<note>x</note></item>\r\n  <note/>\r\n</project>\r\n",
         true, L""},
        // Line breaks and indentation are never text errors.
        {L"<project>\n\t  \n</project>", true, L""},
        {L"<item/>", false, L"Error: Invalid tag name item (ln:1, col:0).\n"},
        {L"<project>\n<project/></project>", false, L"Error: Invalid tag name project (ln:2, col:0).\n"},
        {L"<project><unknown/></project>", false, L"Error: Invalid tag name unknown (ln:1, col:9).\n"},
        {L"<Project/>", false, L"Error: Invalid tag name Project (ln:1, col:0).\n"},
        {L"<project><item><item/></item></project>", false,
         L"Error: Invalid tag name item (ln:1, col:15).\n"},
        {L"<project Name=\"x\"/>", false, L"Error: Invalid tag (project) attribute Name=x (ln:1, col:0).\n"},
        {L"<project><item id=\"1\" name=\"q\"/></project>", false,
         L"Error: Invalid tag (item) attribute name=q (ln:1, col:9).\n"},
        // Expat hands the line break over on its own, so the blank part is dropped before the check.
        {L"<project>\n  hello</project>", false,
         L"Error: invalid characters   hello in tag (project) (ln:2, col:0).\n"},
        {L"<project><item></project>", false, L"Error: mismatched tag (ln:1, col:17).\n"},
        {L"<project>", false, L"Error: no element found (ln:1, col:9).\n"},
    };
    for (const Case_S& c : cases)
    {
        const ParseResult_S r = parseText(c.doc);
        EXPECT_EQ(r.ok, c.ok) << r.log;
        // The log holds at most one error line followed by the verdict with the path; on success
        // the verdict stands alone.
        EXPECT_EQ(r.log, c.error + L"--- Parsing " + r.path + (c.ok ? L" successed. \n" : L" failed. \n"));
    }
}

// A missing mark, a UTF-8 mark and a missing file give the same single message, with no "---
// Parsing" line, since parsing never starts.
TEST(zqXParserValidation, FilesThatCannotBeOpened)
{
    const std::string noMark = utf16leFile("nomark.xml", L"<project/>", false);
    const std::string utf8 = testenv::makeTempDir("xparser") + "/utf8.xml";
    testenv::writeFile(utf8, "\xEF\xBB\xBF<project/>");
    for (const std::string& path : {noMark, utf8, testenv::makeTempDir("xparser") + "/missing.xml"})
    {
        zqXParser_C parser(nullptr, kTable);
        EXPECT_FALSE(parser.parseFile(wide(path).c_str()));
        EXPECT_EQ(std::wstring(parser.getLog().c_str()), L"Error: open " + wide(path) + L" file failed.\n");
    }
}

TEST(zqXParserTree, NodesDepthsOrderAndSharedTexts)
{
    // Declared before the parser so that it is destroyed after it: the names and values in the
    // tree point into this pool.
    zqStrPool_C pool(1024);
    zqXParser_C parser(&pool, kTable);
    const std::string path =
        utf16leFile("tree.xml", L"<project kind=\"a\" name=\"Z\u00fcrich \U0001F3CE &amp; co\">\n"
                                L"  <item id=\"7\">first<note>deep</note>second</item>\n"
                                L"  <item id=\"7\"/>\n"
                                L"</project>\n");
    ASSERT_TRUE(parser.parseFile(wide(path).c_str())) << parser.getLog().c_str();

    const zqXElement_S* root = parser.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->hdr.kind, xnodeElement);
    // An element's depth counts from 0 at the root; its attributes lie one deeper and its texts
    // two deeper. The item at depth 1 thus has attributes at 2 and text at 3, and the note inside
    // it has text at 4.
    EXPECT_EQ(root->hdr.depth, 0);
    EXPECT_EQ(root->hdr.parent, nullptr);
    // Compares pointers, not characters: interning the same word again must return the pointer
    // stored in the tree.
    EXPECT_EQ(root->name, pool.intern(L"project"));
    ASSERT_EQ(root->attributeCount, 2);
    // Attributes keep the order of the document, kind before name, and not that of the table.
    const zqXAttribute_S* kind = root->attributeHead;
    EXPECT_STREQ(kind->name, L"kind");
    EXPECT_EQ(kind->hdr.kind, xnodeAttribute);
    EXPECT_EQ(kind->hdr.depth, 1);
    const zqXAttribute_S* name = nextAttr(kind);
    EXPECT_STREQ(name->value, L"Z\u00fcrich \U0001F3CE & co");
    EXPECT_EQ(root->attributeTail, name);
    // The line breaks and indentation between the items leave no text nodes behind.
    EXPECT_EQ(root->textCount, 0);

    ASSERT_EQ(root->childCount, 2);
    const zqXElement_S* first = root->childHead;
    const zqXElement_S* second = nextElem(first);
    EXPECT_EQ(root->childTail, second);
    EXPECT_EQ(first->hdr.depth, 1);
    EXPECT_EQ(first->hdr.parent, root);
    EXPECT_EQ(first->attributeHead->hdr.depth, 2);
    // Equal texts are one interned pointer.
    EXPECT_EQ(first->name, second->name);
    EXPECT_EQ(first->attributeHead->value, second->attributeHead->value);

    // The note splits the item's text in two. Texts and children are kept in separate lists, so
    // neither list shows that the note stood between them.
    ASSERT_EQ(first->textCount, 2);
    EXPECT_STREQ(first->textHead->text, L"first");
    EXPECT_EQ(first->textHead->hdr.kind, xnodeText);
    EXPECT_EQ(first->textHead->hdr.depth, 3);
    EXPECT_STREQ(first->textTail->text, L"second");
    ASSERT_EQ(first->childCount, 1);
    EXPECT_EQ(first->childHead->hdr.depth, 2);
    EXPECT_STREQ(first->childHead->textHead->text, L"deep");
    EXPECT_EQ(first->childHead->textHead->hdr.depth, 4);

    size_t total = 0;
    const size_t used = parser.getMemoryUsage(&total);
    EXPECT_GT(used, 0u);
    // The total is the reserved size, here exactly one node block, while used counts what the
    // nodes take up.
    EXPECT_EQ(total, zqXParser_C::kNodeBlockBytes); // a borrowed pool is not counted
}

TEST(zqXParserTree, DocumentsLongerThanOneReadChunk)
{
    // Non-BMP characters land on chunk boundaries; the text crosses several chunks.
    std::wstring text;
    // Each round adds three UTF-16 units, 6 bytes, so the text is 18000 bytes long and the
    // surrogate pairs shift against chunk ends whose spacing is not a multiple of 6.
    for (int i = 0; i < 3000; ++i)
        text += L"a\U0001F600";
    const std::wstring doc = L"<project>\n<item id=\"1\">" + text + L"</item>\n</project>\n";
    zqXParser_C parser(nullptr, kTable);
    ASSERT_TRUE(parser.parseFile(wide(utf16leFile("long.xml", doc)).c_str())) << parser.getLog().c_str();
    std::wstring joined;
    // Long text may arrive as several nodes, so the list is joined before comparing; how often it
    // was split does not matter.
    for (const zqXText_S* t = parser.getRoot()->childHead->textHead; t;
         t = reinterpret_cast<const zqXText_S*>(t->hdr.next))
        joined += t->text;
    EXPECT_EQ(joined, text);

    // A broken rule early in a long file is what the log reports, not the unread rest.
    std::wstring bad = L"<project>\n<bad/>\n";
    // Puts 2000 lines of 22 characters, 88000 bytes in UTF-16, behind the bad tag, so the error is
    // found long before the end of the file.
    for (int i = 0; i < 2000; ++i)
        bad += L"<item id=\"1\">x</item>\n";
    bad += L"</project>\n";
    const ParseResult_S r = parseText(bad);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log, L"Error: Invalid tag name bad (ln:2, col:0).\n--- Parsing " + r.path + L" failed. \n");
}

TEST(zqXParserTree, WithoutTableEveryWellFormedDocumentPasses)
{
    const ParseResult_S r = parseText(L"<any x=\"1\"><Thing>text</Thing></any>", nullptr);
    EXPECT_TRUE(r.ok) << r.log;
    // Dropping the table does not relax the syntax: the unclosed x still fails as a mismatched
    // tag.
    EXPECT_FALSE(parseText(L"<any><x></any>", nullptr).ok);
}

// Parses, saves and parses again. The saved file is checked as raw text, by xmllint and by a
// second parser, so an error that reading and writing share cannot hide.
TEST(zqXParserTree, SavedTreeIsWellFormedAndReadsBackTheSame)
{
    zqXParser_C parser;
    const std::string in = utf16leFile("in.xml", L"<root a=\"1 &lt; 2 &amp; &quot;q&quot;\" b=\"\u00e9\">"
                                                 L"<child><leaf c=\"x\"/></child><child/></root>");
    ASSERT_TRUE(parser.parseFile(wide(in).c_str())) << parser.getLog().c_str();
    const std::string out = testenv::makeTempDir("xparser") + "/out.xml";
    ASSERT_TRUE(parser.saveToFile(wide(out).c_str()));

    const std::string bytes = testenv::readAll(out);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Skips the two mark bytes, which are not part of the text.
    const std::wstring text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    // The output starts directly with the root tag, without an XML declaration. Attributes go on
    // lines of their own, two blanks deeper than their tag, and the markup characters in the value
    // are escaped again.
    EXPECT_EQ(text.substr(0, 30), L"<root\r\n  a=\"1 &lt; 2 &amp; &qu");
    // The leaf at depth 2 is indented by 4 blanks and its attribute by 6. It was self-closing in
    // the source but is saved with an end tag.
    EXPECT_NE(text.find(L"    <leaf\r\n      c=\"x\"\r\n      >\r\n    </leaf>\r\n"), std::wstring::npos)
        << text;

    const auto lint = testenv::runProcess({"xmllint", "--noout", out});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;

    zqXParser_C again;
    ASSERT_TRUE(again.parseFile(wide(out).c_str())) << again.getLog().c_str();
    const zqXElement_S* root = again.getRoot();
    EXPECT_STREQ(root->attributeHead->value, L"1 < 2 & \"q\"");
    EXPECT_STREQ(root->attributeTail->value, L"\u00e9");
    ASSERT_EQ(root->childCount, 2);
    EXPECT_STREQ(root->childHead->childHead->name, L"leaf");

    zqXParser_C empty;
    // Nothing was parsed, so there is no tree to write and the save reports failure.
    EXPECT_FALSE(empty.saveToFile(wide(out).c_str()));
}

// Tab, line feed and carriage return in an attribute value survive a save: written raw they
// read back as spaces.
TEST(zqXParserTree, SavedAttributeKeepsTabsAndLineBreaks)
{
    zqXParser_C parser;
    // The controls are given as character references because a parser turns raw ones in an
    // attribute value into spaces.
    const std::string in = utf16leFile("ws.xml", L"<root a=\"x&#9;y&#10;z&#13;&#10;end\" b=\"plain\"/>");
    ASSERT_TRUE(parser.parseFile(wide(in).c_str())) << parser.getLog().c_str();
    // Makes sure the real control characters are in memory first, so a later mismatch can only
    // come from saving or rereading.
    ASSERT_STREQ(parser.getRoot()->attributeHead->value, L"x\ty\nz\r\nend");
    const std::string out = testenv::makeTempDir("xparser") + "/ws_out.xml";
    ASSERT_TRUE(parser.saveToFile(wide(out).c_str()));

    zqXParser_C again;
    ASSERT_TRUE(again.parseFile(wide(out).c_str())) << again.getLog().c_str();
    EXPECT_STREQ(again.getRoot()->attributeHead->value, L"x\ty\nz\r\nend");
    EXPECT_STREQ(again.getRoot()->attributeTail->value, L"plain");

    // An independent reader sees the same characters.
    const auto lint = testenv::runProcess({"xmllint", "--xpath", "string(/root/@a)", out});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "x\ty\nz\r\nend\n"); // xmllint ends its output with a line feed
}

TEST(zqXParserDeathTest, CallsWithoutAParserAreFatal)
{
    // Runs the child by starting the test program anew instead of merely forking, which is the
    // sturdier style when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // gtest matches the pattern against the child's stderr, so dup2 first points stdout there as
    // well. The parser object exists, but neither create nor parseFile has run on it, and the call
    // must end in SIGABRT.
    EXPECT_EXIT(
        {
            dup2(dup(2), 1);
            zqXParser_C parser;
            parser.parse("<a/>", -1, true, 1);
        },
        testing::KilledBySignal(SIGABRT), "Assertion failed in file zqXML, line [0-9]+\\.");
    EXPECT_EXIT(
        {
            dup2(dup(2), 1);
            zqXParser_C parser;
            parser.getErrorCode();
        },
        testing::KilledBySignal(SIGABRT), "Assertion failed in file zqXML");
}

TEST(zqXmlBase, ParsesBuffersOfEachCharacterSize)
{
    // A minimal subclass: onPostCreate switches on the start-tag events, and onStartElement
    // records what arrives.
    struct Counter : zqXml_A
    {
        int starts = 0;
        std::wstring names;
        void onStartElement(const wchar_t* name, const wchar_t**) override
        {
            ++starts;
            names += name;
        }
        void onPostCreate() override { enableStartElementHandler(true); }
    };
    Counter narrow;
    ASSERT_TRUE(narrow.create(nullptr));
    // Length -1 means the buffer ends at its terminator, true marks it as the last piece, and 1 is
    // the size of a character in bytes. The UTF-8 pair C3 BC must arrive as one wide character.
    EXPECT_TRUE(narrow.parse("<a><b\xC3\xBC/></a>", -1, true, 1));
    EXPECT_EQ(narrow.names, L"ab\u00fc");

    // A document in UTF-16LE code units, told by the encoding name.
    Counter units;
    // The buffer has no byte order mark, so the encoding has to be named.
    ASSERT_TRUE(units.create(L"UTF-16LE"));
    // char16_t units keep two bytes per character even where wchar_t has four, matching the size 2
    // passed to parse.
    const std::u16string doc = u"<a><c/></a>";
    EXPECT_TRUE(units.parse(doc.c_str(), -1, true, 2));
    EXPECT_EQ(units.starts, 2);

    Counter broken;
    ASSERT_TRUE(broken.create(L""));
    EXPECT_FALSE(broken.parse("<a></b>", -1, true, 1));
    EXPECT_EQ(broken.getErrorCode(), XML_ERROR_TAG_MISMATCH);
    EXPECT_STREQ(broken.getErrorString().c_str(), L"mismatched tag");
    EXPECT_EQ(broken.getCurrentLineNumber(), 1);
    // The error position is the name in the end tag: "<a>" takes 3 columns and "</" 2, which gives
    // 5.
    EXPECT_EQ(broken.getCurrentColumnNumber(), 5);
}
