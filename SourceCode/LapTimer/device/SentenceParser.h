#pragma once
// Reads the loggers' sentences out of the bytes of a serial port, one step per call.
// Everything outside a sentence is ignored. A sentence is split into fields at each ','
// (field 0 is the command word; the field before '*' is the last). Its two checksum digits
// (either case) must be followed by CR or LF and must match the XOR of the body, else the
// sentence is dropped and the rest of the line ignored until the next '$'. A line that ends
// right after its body (no '*') carries no checksum; it completes at the next CR or LF,
// without its last field. A field longer than 4351 bytes drops the sentence too, and so does a
// sentence of more than 256 fields: no logger sends one, and a line of commas that never ends
// must not grow without bound.

#include "zqAString.h"

#include <cstddef>
#include <vector>

class CSerialPort;

// The value of one hex digit of either case; -1 for any other character.
int hexDigitValue(char c);

class CSentenceParser
{
public:
    static constexpr size_t kBufferSize = 4352;
    static constexpr size_t kMaxFields = 256;
    // Bytes taken from the port at once: a fast download fills many sentences per read.
    static constexpr size_t kReceiveSize = 65536;

    enum State
    {
        kIdle = 0,
        kIdleAfterSentence = 1,
        kBody = 2,
        kChecksum1 = 3,
        kChecksum2 = 4,
        kLineEnd = 6,
        kDiscard = 7,
        kComplete = 8,
    };

    CSentenceParser() = default;
    virtual ~CSentenceParser() = default;
    CSentenceParser(const CSentenceParser&) = delete;
    CSentenceParser& operator=(const CSentenceParser&) = delete;

    void setPort(CSerialPort* port) { m_pPort = port; }
    // Refuses a lower-case second checksum digit (the command engine's loggers never send one).
    void setUpperCaseLowDigit(bool on) { m_bUpperLowDigit = on; }
    // Back to idle with nothing buffered.
    void reset();

    // One step: the number of fields of the sentence that completed, or 0 when the input ran
    // out first (what was collected stays for the next call). The port is read at most once
    // per call, and only for the bytes already waiting; its errors count as no input.
    int parse();

    // The fields of the sentence that completed; they stay until the next call of parse.
    std::vector<zqAString_C>& fields() { return m_fields; }
    State state() const { return m_eState; }

protected:
    // Fetches more bytes into buffer (room for capacity); 0 when none are waiting.
    virtual size_t readInput(char* buffer, size_t capacity);

private:
    // In the body: takes the run of plain bytes at the read position; false when there is none.
    bool takeBodyRun();
    void discard();
    // Closes the field; false when the sentence had too many and was dropped.
    bool endField();

    CSerialPort* m_pPort = nullptr;
    State m_eState = kIdle;
    char m_receive[kReceiveSize];
    size_t m_nFill = 0;
    size_t m_nPos = 0;
    char m_field[kBufferSize];
    size_t m_nFieldLength = 0;
    std::vector<zqAString_C> m_fields;
    unsigned char m_nSum = 0;
    unsigned char m_nGivenSum = 0;
    bool m_bHasChecksum = false;
    bool m_bUpperLowDigit = false;
};
