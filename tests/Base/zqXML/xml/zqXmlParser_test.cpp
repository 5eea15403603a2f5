/*
 * Writes small KML files into a temporary folder, parses them with zqXmlParser and checks the
 * element tree, the reported size and the error code. One test feeds the same document in three
 * byte forms and expects one tree; the other feeds a path with no file, a mismatched tag and an
 * empty file and expects failure.
 */
#include "zqXmlParser.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::wstring wide(const std::string& s)
{
    return plat::utf8ToWide(s);
}

// The same small placemark document in each encoding the parser reads.
const std::wstring kDoc = L"<kml><Placemark id=\"p1\" vis=\"1\"><name>Start \u00e9</name>"
                          L"<coordinates>1.5,2.5</coordinates></Placemark></kml>";
} // namespace

TEST(zqXmlParser, BuildsTheSameTreeFromEachEncoding)
{
    const std::string dir = testenv::makeTempDir("xmlparser");
    const std::string utf8 = plat::wideToUtf8(kDoc);
    // The plain file has no byte order mark; the other two start with the UTF-8 and the UTF-16LE
    // mark.
    const std::pair<std::string, std::string> files[] = {
        {"plain.kml", utf8},
        {"marked.kml", "\xEF\xBB\xBF" + utf8},
        {"utf16.kml", "\xFF\xFE" + plat::wideToUtf16le(kDoc)},
    };
    for (const auto& [name, bytes] : files)
    {
        const std::string path = dir + "/" + name;
        testenv::writeFile(path, bytes);
        zqXmlParser parser;
        int size = -1, error = -1;
        ASSERT_TRUE(parser.parseFile(wide(path).c_str(), &size, &error)) << name;
        EXPECT_EQ(error, zqXmlParser::errNone);
        // The size counts raw file bytes, mark included, so marked.kml reports three more than
        // plain.kml.
        EXPECT_EQ(size, static_cast<int>(bytes.size()));

        const zqXmlElem_S* root = parser.getRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->name, L"kml");
        const zqXmlElem_S* mark = root->firstChild;
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->parent, root);
        EXPECT_STREQ(mark->firstAttribute->name, L"id");
        EXPECT_STREQ(mark->firstAttribute->value, L"p1");
        EXPECT_STREQ(mark->firstAttribute->next->value, L"1");
        EXPECT_STREQ(mark->firstChild->text, L"Start \u00e9") << name;
        // Holds only if the Placemark has exactly two children, name and coordinates, linked in
        // document order.
        EXPECT_EQ(mark->lastChild, mark->firstChild->next);
        EXPECT_STREQ(mark->lastChild->text, L"1.5,2.5");
    }
}

TEST(zqXmlParser, ReportsOpenAndParseErrors)
{
    const std::string dir = testenv::makeTempDir("xmlparser");
    zqXmlParser missing;
    // Starting at -1 shows that parseFile itself sets the size to 0 when it can't open the file.
    int size = -1, error = -1;
    EXPECT_FALSE(missing.parseFile(wide(dir + "/none.kml").c_str(), &size, &error));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(error, zqXmlParser::errOpen);

    testenv::writeFile(dir + "/bad.kml", "<kml><a></kml>");
    zqXmlParser bad;
    EXPECT_FALSE(bad.parseFile(wide(dir + "/bad.kml").c_str(), &size, &error));
    EXPECT_EQ(error, zqXmlParser::errParse);

    testenv::writeFile(dir + "/empty.kml", "");
    zqXmlParser empty;
    EXPECT_FALSE(empty.parseFile(wide(dir + "/empty.kml").c_str(), &size, &error));
    EXPECT_EQ(error, zqXmlParser::errParse);
}
