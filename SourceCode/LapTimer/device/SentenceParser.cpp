/*
 * Turns a stream of serial bytes into checked sentences with a state machine that can stop at any
 * byte and go on in the next call. parse takes bytes from the receive buffer, refills it through
 * readInput when it is used up, and moves from the idle states through body, checksum digits and
 * line end to kComplete. The read position, the open field, the finished fields and the running
 * sum are members, because a sentence may arrive spread over several reads.
 */
#include "SentenceParser.h"

#include "PortReader.h"

#include <cstring>

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The port and the setting for the second checksum digit survive a reset.
void CSentenceParser::reset()
{
    m_eState = kIdle;
    m_nFill = m_nPos = 0;
    m_nFieldLength = 0;
    m_fields.clear();
    m_nSum = m_nGivenSum = 0;
    m_bHasChecksum = false;
}

// Virtual so that a derived class can feed the parser from another source than the port.
size_t CSentenceParser::readInput(char* buffer, size_t capacity)
{
    return readWaitingBytes(m_pPort, buffer, capacity);
}

// Unread bytes stay in the receive buffer, so the search for the next '$' goes on right behind the
// byte that spoiled the sentence.
void CSentenceParser::discard()
{
    m_fields.clear();
    m_nFieldLength = 0;
    m_eState = kIdle;
}

bool CSentenceParser::endField()
{
    // The 257th field drops the sentence. The state is then kIdle, so a caller must not set a
    // later state after a false result.
    if (m_fields.size() >= kMaxFields)
    {
        discard();
        return false;
    }
    m_fields.emplace_back(m_field, 0, static_cast<int>(m_nFieldLength), true);
    m_nFieldLength = 0;
    return true;
}

bool CSentenceParser::takeBodyRun()
{
    // The plain bytes of a field up to the next separator in one go: the data replies carry
    // thousands of hex digits, and a byte-by-byte walk through the state machine costs more
    // than the transfer. The outcome is the same as taking them one by one.
    const char* begin = m_receive + m_nPos;
    const char* end = m_receive + m_nFill;
    const char* q = begin;
    while (q < end && *q != ',' && *q != '*' && *q != '\r' && *q != '\n')
        ++q;
    const size_t run = static_cast<size_t>(q - begin);
    if (run == 0)
        return false;
    // The room left keeps a field at 4351 bytes at most. With 4350 collected and a run of 3, one
    // byte is taken, the next is skipped and the sentence is dropped.
    const size_t room = kBufferSize - 1 - m_nFieldLength;
    const size_t take = run < room ? run : room;
    unsigned char sum = m_nSum;
    for (size_t i = 0; i < take; ++i)
        sum ^= static_cast<unsigned char>(begin[i]);
    m_nSum = sum;
    std::memcpy(m_field + m_nFieldLength, begin, take);
    m_nFieldLength += take;
    m_nPos += take;
    if (take < run)
    {
        // One byte more than a field may hold: the sentence is dropped there.
        ++m_nPos;
        discard();
    }
    return true;
}

int CSentenceParser::parse()
{
    // The finished sentence was handed out by the previous call; its fields are cleared once the
    // next byte is looked at.
    if (m_eState == kComplete)
        m_eState = kIdleAfterSentence;
    bool readOnce = false;
    for (;;)
    {
        // Bytes left from an earlier call are used up before the port is asked. The second time
        // the buffer runs dry the call ends, so a steady stream cannot hold the caller here for
        // ever.
        if (m_nPos >= m_nFill)
        {
            if (readOnce)
                return 0;
            readOnce = true;
            m_nPos = 0;
            m_nFill = readInput(m_receive, kReceiveSize);
            if (m_nFill == 0)
                return 0;
        }
        if (m_eState == kBody && takeBodyRun())
            continue;
        const char c = m_receive[m_nPos++];
        const bool lineEnd = c == '\r' || c == '\n';
        switch (m_eState)
        {
        case kIdle:
        case kIdleAfterSentence:
        case kComplete:
        case kDiscard:
            m_fields.clear();
            if (c == '$')
            {
                m_eState = kBody;
                m_nFieldLength = 0;
                m_nSum = 0;
                m_bHasChecksum = false;
            }
            else if (!lineEnd && m_eState == kIdleAfterSentence)
                discard();
            break;
        case kBody:
            if (c == ',')
            {
                // Commas count towards the checksum, while '$' and '*' do not.
                m_nSum ^= static_cast<unsigned char>(c);
                endField();
            }
            else if (c == '*')
            {
                // endField may have dropped the sentence, and going on to the checksum would
                // revive it.
                if (endField())
                    m_eState = kChecksum1;
            }
            else if (lineEnd)
                m_eState = kLineEnd;
            else
            {
                m_nSum ^= static_cast<unsigned char>(c);
                m_field[m_nFieldLength++] = c;
            }
            break;
        case kChecksum1:
            if (hexDigitValue(c) < 0)
                discard();
            else
            {
                // The digits build the sum in two halves: for "41" the first gives 0x40 and the
                // second adds 1, making 0x41.
                m_nGivenSum = static_cast<unsigned char>(hexDigitValue(c) << 4);
                m_eState = kChecksum2;
            }
            break;
        case kChecksum2:
            if (hexDigitValue(c) < 0 || (m_bUpperLowDigit && c >= 'a' && c <= 'f'))
                discard();
            else
            {
                m_nGivenSum |= static_cast<unsigned char>(hexDigitValue(c));
                m_bHasChecksum = true;
                m_eState = kLineEnd;
            }
            break;
        case kLineEnd:
            if (!lineEnd)
                discard();
            else if (m_bHasChecksum && m_nGivenSum != m_nSum)
                discard(); // corrupted on the way: the sender's resend recovers
            else
            {
                m_eState = kComplete;
                return static_cast<int>(m_fields.size());
            }
            break;
        }
        if (m_nFieldLength > kBufferSize - 1)
            discard();
    }
}
