// The loggers' serial sentences: the bytes of a port read by the sentence parser in the pieces
// the port hands over (the first byte sets the piece size, the second the checksum-digit rule).
// Every sentence must be the same whatever the pieces, hold no more fields nor longer fields
// than the parser allows, stand in the input behind its '$', and match its checksum when it
// carries one.
#include "FuzzSupport.h"

#include "SentenceParser.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The parser fed from the input in pieces instead of from a port: one piece per read.
class CPieceParser : public CSentenceParser
{
public:
    CPieceParser(std::string_view bytes, size_t piece) : m_bytes(bytes), m_nPiece(piece) {}
    bool drained() const { return m_nPos >= m_bytes.size(); }

protected:
    size_t readInput(char* buffer, size_t capacity) override
    {
        const size_t n = std::min({capacity, m_nPiece, m_bytes.size() - m_nPos});
        std::copy_n(m_bytes.data() + m_nPos, n, buffer);
        m_nPos += n;
        return n;
    }

private:
    std::string_view m_bytes;
    size_t m_nPiece;
    size_t m_nPos = 0;
};

using Sentence = std::vector<std::string>;

std::vector<Sentence> sentences(std::string_view bytes, size_t piece, bool upperLowDigit)
{
    CPieceParser parser(bytes, piece);
    parser.setUpperCaseLowDigit(upperLowDigit);
    std::vector<Sentence> out;
    // Each call takes at most one piece or completes one sentence.
    for (size_t calls = 0; calls <= 2 * bytes.size() + 2; ++calls)
    {
        const int n = parser.parse();
        if (parser.state() == CSentenceParser::kComplete)
        {
            if (n < 0 || static_cast<size_t>(n) != parser.fields().size())
                fuzz::fail("parse returned another count than the fields it kept");
            if (parser.fields().size() > CSentenceParser::kMaxFields)
                fuzz::fail("a sentence of more fields than the parser allows");
            Sentence s;
            for (const zqAString_C& f : parser.fields())
            {
                if (static_cast<size_t>(f.length()) >= CSentenceParser::kBufferSize)
                    fuzz::fail("a field longer than the parser allows");
                s.emplace_back(f.c_str(), static_cast<size_t>(f.length()));
            }
            out.push_back(std::move(s));
        }
        else if (n != 0)
            fuzz::fail("a count without a completed sentence");
        else if (parser.drained())
            return out;
        if (parser.fields().size() > CSentenceParser::kMaxFields)
            fuzz::fail("more fields held than the parser allows");
    }
    fuzz::fail("the parser never used up its input");
}

unsigned char xorOf(std::string_view text)
{
    unsigned char sum = 0;
    for (char c : text)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

// The sentence stands in the input behind a '$', followed by its checksum or by the end of its
// line (a line without a checksum loses its last field).
void checkInInput(std::string_view bytes, const Sentence& s)
{
    std::string body;
    for (size_t i = 0; i < s.size(); ++i)
        body += (i ? "," : "") + s[i];
    const std::string head = "$" + body;
    for (size_t at = bytes.find(head); at != std::string_view::npos; at = bytes.find(head, at + 1))
    {
        const std::string_view after = bytes.substr(at + head.size());
        if (after.size() >= 3 && after[0] == '*' && hexDigitValue(after[1]) >= 0 && hexDigitValue(after[2]) >= 0 &&
            (hexDigitValue(after[1]) << 4 | hexDigitValue(after[2])) == xorOf(body))
            return;
        if (!after.empty() && after[0] != '*')
            return; // the line ended after a last field, or right after the body
    }
    fuzz::fail("a sentence that the input does not hold: " + body);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    fuzz::Input in(data, size);
    const size_t piece = in.byte();
    const bool upperLowDigit = in.byte() & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(in.rest()), in.restSize());
    const std::vector<Sentence> whole =
        sentences(bytes, piece == 0 ? CSentenceParser::kReceiveSize : piece, upperLowDigit);
    if (sentences(bytes, 1, upperLowDigit) != whole)
        fuzz::fail("the sentences depend on how the bytes arrive");
    for (const Sentence& s : whole)
        checkInInput(bytes, s);
    return 0;
}
