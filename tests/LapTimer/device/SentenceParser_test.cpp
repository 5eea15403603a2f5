/*
 * Checks the framing of device sentences ($body*checksum, CR LF) and the parser that takes them
 * apart again. Test bytes go into a queue of chunks that stands in for the port; parseAll calls
 * parse() until the queue is used up and copies the fields out of the sentences it completes. The
 * checksum cases run with three chunk sizes, because the result must not depend on where a read
 * ends. Several rejected inputs are followed by a good sentence, which shows that the parser finds
 * its place again.
 */
#include "SentenceFrame.h"
#include "SentenceParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace
{
// The parser fed from chunks of bytes instead of a port: one chunk per read.
class CChunkParser : public CSentenceParser
{
public:
    std::deque<std::string> chunks;

protected:
    // Hands over at most capacity bytes of the front chunk and keeps the rest, so one large chunk
    // can take several reads. An empty queue gives 0: no input for now.
    size_t readInput(char* buffer, size_t capacity) override
    {
        if (chunks.empty())
            return 0;
        std::string& c = chunks.front();
        size_t n = std::min(capacity, c.size());
        c.copy(buffer, n);
        c.erase(0, n);
        // An emptied chunk leaves at once, since parseAll takes an empty queue as the end of the
        // input.
        if (c.empty())
            chunks.pop_front();
        return n;
    }
};

using Sentence = std::vector<std::string>;

// Every sentence the bytes give, fed chunkSize bytes per read (0: all at once).
std::vector<Sentence> parseAll(const std::string& bytes, size_t chunkSize = 0)
{
    CChunkParser p;
    if (chunkSize == 0)
        p.chunks.push_back(bytes);
    else
        for (size_t i = 0; i < bytes.size(); i += chunkSize)
            p.chunks.push_back(bytes.substr(i, chunkSize));
    std::vector<Sentence> out;
    while (true)
    {
        int n = p.parse();
        if (n > 0)
        {
            Sentence s;
            // Copied here because the next parse() may replace the fields.
            for (const zqAString_C& f : p.fields())
                s.emplace_back(f.c_str(), f.length());
            EXPECT_EQ(static_cast<int>(s.size()), n);
            out.push_back(s);
        }
        else if (p.chunks.empty() && p.state() != CSentenceParser::kComplete)
            break; // input used up (a sentence of no fields also completes with 0)
    }
    return out;
}

std::string frame(const std::string& body)
{
    char buf[kSentenceBufferSize];
    int n = frameSentence(body.c_str(), buf);
    // A refusal's -1 must not reach the size_t cast, where it would become a huge length.
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

std::string withChecksum(const std::string& body, const char* digits)
{
    return "$" + body + "*" + digits + "\r\n";
}
} // namespace

TEST(SentenceFrame, FramesBodyWithXorChecksum)
{
    unsigned sum = 0;
    for (char c : std::string("PNKV000,NKV"))
        sum ^= static_cast<unsigned char>(c);
    char expected[32];
    std::snprintf(expected, sizeof expected, "$PNKV000,NKV*%02X\r\n", sum);
    EXPECT_EQ(frame("PNKV000,NKV"), expected);
    EXPECT_EQ(frame(""), std::string("$*00\r\n"));
    // Upper-case digits, high nibble first: "a" is 0x61.
    EXPECT_EQ(frame("a"), "$a*61\r\n");
    EXPECT_EQ(frame("\x3C"), "$\x3C*3C\r\n");
}

TEST(SentenceFrame, RefusesBodyThatDoesNotFit)
{
    char buf[kSentenceBufferSize];
    const std::string longest(kMaxSentenceBody, 'A');
    // '$', 505 bytes of body, '*', 2 digits and CR LF make 511; the closing NUL sits at index 511,
    // so the buffer needs 512 bytes.
    EXPECT_EQ(frameSentence(longest.c_str(), buf), 511);
    EXPECT_EQ(buf[510], '\n');
    EXPECT_EQ(buf[511], '\0');
    const std::string tooLong(kMaxSentenceBody + 1, 'A');
    // One byte more is refused whole: the buffer becomes an empty string, not a sentence cut
    // short.
    EXPECT_EQ(frameSentence(tooLong.c_str(), buf), -1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(frameSentence(nullptr, buf), -1);
}

TEST(SentenceParser, SplitsFieldsAndChecksChecksums)
{
    const std::string good = frame("PNKV001,NKV_671");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<Sentence> expected;
    };
    // Hex digits in either case: "A,B" sums to 0x2F.
    const std::string lowerDigit = withChecksum("A,B", "2f");
    // 0x41 ^ 0x2C ^ 0x42 is 0x2F. Asserted first, because the lower-case rows below rest on this
    // sum.
    ASSERT_EQ(frame("A,B"), withChecksum("A,B", "2F"));
    // A comma or '*' closes a field, so a line end right after X loses X but keeps PNKV001. A '$'
    // inside a body is summed like its other bytes, so the checksum made for "C,D" no longer
    // matches and that sentence is lost too.
    const std::vector<Case> cases = {
        {"plain answer", good, {{"PNKV001", "NKV_671"}}},
        {"lower-case digit", lowerDigit, {{"A", "B"}}},
        {"lower-case digit, wrong value", withChecksum("A,B", "2e"), {}},
        {"wrong checksum", withChecksum("PNKV001,NKV_671", "00"), {}},
        {"non-hex first digit", withChecksum("PNKV001,X", "G1"), {}},
        {"non-hex second digit", withChecksum("PNKV001,X", "1G"), {}},
        {"no line end after checksum", frame("A").substr(0, 5) + "x" + frame("B"), {{"B"}}},
        {"line end right after body: no last field", "$PNKV001,X\r\n", {{"PNKV001"}}},
        {"empty fields", frame(",,"), {{"", "", ""}}},
        {"noise around sentences",
         "junk\r\n" + frame("GPGGA,1,2") + "\n\n" + frame("PNKV001,Y"),
         {{"GPGGA", "1", "2"}, {"PNKV001", "Y"}}},
        {"a byte after a sentence starts a discard", frame("A") + "xy" + frame("B"), {{"A"}, {"B"}}},
        {"a '$' inside a body is body", "$PNKV00" + frame("C,D"), {}},
        {"line cut short", "$PNKV00\r\n" + frame("C,D"), {{"C", "D"}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(parseAll(c.bytes), c.expected) << c.name;
        // One byte per read puts a break at each position, also inside the checksum and between CR
        // and LF.
        EXPECT_EQ(parseAll(c.bytes, 1), c.expected) << c.name << " (byte by byte)";
        EXPECT_EQ(parseAll(c.bytes, 7), c.expected) << c.name << " (in pieces)";
    }
}

TEST(SentenceParser, DropsOverLongField)
{
    const std::string longest(CSentenceParser::kBufferSize - 1, 'F');
    // Built by hand: frameSentence refuses bodies this long.
    auto framed = [](const std::string& body) {
        unsigned char sum = sentenceChecksum(body.data(), body.size());
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", sum);
        return withChecksum(body, digits);
    };
    // A field of kBufferSize - 1 bytes fits; one more F drops the whole sentence although its
    // checksum is right.
    auto got = parseAll(framed("X," + longest) + frame("NEXT"), 1000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][1].size(), longest.size());
    got = parseAll(framed("X," + longest + "F") + frame("NEXT"), 1000);
    EXPECT_EQ(got, (std::vector<Sentence>{{"NEXT"}}));
}

// Device text is bounded input: a sentence of more fields than any logger sends is dropped, and
// a line of commas that never ends holds no more than that many fields at any time.
TEST(SentenceParser, BoundsTheNumberOfFields)
{
    auto withFields = [](size_t n) {
        // n - 1 commas after X make n fields: 3 gives "X,,", read as X and two empty ones. n must
        // be at least 1, or n - 1 wraps round.
        const std::string body = "X" + std::string(n - 1, ',');
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", sentenceChecksum(body.data(), body.size()));
        return withChecksum(body, digits);
    };
    auto got = parseAll(withFields(CSentenceParser::kMaxFields) + frame("NEXT"), 100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), CSentenceParser::kMaxFields);
    got = parseAll(withFields(CSentenceParser::kMaxFields + 1) + frame("NEXT"), 100);
    EXPECT_EQ(got, (std::vector<Sentence>{{"NEXT"}}));

    CChunkParser p;
    const std::string commas(4096, ',');
    p.chunks.push_back("$PMTK182");
    size_t most = 0;
    // About a million commas without a line end. The count is taken after each call, since a check
    // at the end could miss a peak.
    for (int i = 0; i < 256; ++i)
    {
        p.chunks.push_back(commas);
        EXPECT_EQ(p.parse(), 0);
        most = std::max(most, p.fields().size());
    }
    EXPECT_LE(most, CSentenceParser::kMaxFields);
    p.chunks.push_back("\r\n" + frame("NEXT"));
    int n = 0;
    // The limit of four calls makes a parser that never recovers fail here instead of looping
    // forever.
    for (int i = 0; i < 4 && n == 0; ++i)
        n = p.parse();
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(p.fields()[0].c_str(), "NEXT");
}

TEST(SentenceParser, KeepsPartialSentenceAcrossCalls)
{
    CChunkParser p;
    const std::string s = frame("PNKV001,NKV_671");
    // Nine bytes are "$PNKV001,", so the cut falls right after the first comma.
    p.chunks.push_back(s.substr(0, 9));
    EXPECT_EQ(p.parse(), 0);
    EXPECT_EQ(p.state(), CSentenceParser::kBody);
    p.chunks.push_back(s.substr(9));
    EXPECT_EQ(p.parse(), 2);
    EXPECT_EQ(p.state(), CSentenceParser::kComplete);
    // The fields stay until the next call.
    EXPECT_STREQ(p.fields()[1].c_str(), "NKV_671");
    // A call without input still leaves kComplete; parseAll needs this to end its loop.
    EXPECT_EQ(p.parse(), 0);
    EXPECT_EQ(p.state(), CSentenceParser::kIdleAfterSentence);
}
