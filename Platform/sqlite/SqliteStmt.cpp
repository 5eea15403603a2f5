/*
 * Wraps one prepared statement through its cycle of prepare, bind, step and column reads. Binds
 * return the object so they can be chained, and pass their result to noteBind() instead of
 * reporting it. step() looks at that stored error before it runs anything, so a caller can bind a
 * whole row and test only the step. Without a statement, binds record SQLITE_MISUSE and column
 * reads give zero, empty or SQLITE_NULL.
 */
#include "Platform/sqlite/SqliteStmt.h"

#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"

#include <sqlite3.h>

#include <utility>

CSqliteStmt::CSqliteStmt(const CSqliteDb& db, const char* sql)
{
    prepare(db.get(), sql);
}

CSqliteStmt::~CSqliteStmt()
{
    sqlite3_finalize(m_pStmt);
}

CSqliteStmt::CSqliteStmt(CSqliteStmt&& other) noexcept
    : m_pStmt(std::exchange(other.m_pStmt, nullptr)), m_nBindError(std::exchange(other.m_nBindError, 0))
{}

CSqliteStmt& CSqliteStmt::operator=(CSqliteStmt&& other) noexcept
{
    if (this != &other)
    {
        sqlite3_finalize(m_pStmt);
        // The bind error moves along with the statement, so a statement with a failed bind still
        // refuses to run in its new owner.
        m_pStmt = std::exchange(other.m_pStmt, nullptr);
        m_nBindError = std::exchange(other.m_nBindError, 0);
    }
    return *this;
}

// Only the first statement in the text is compiled; anything after it is ignored, because no tail
// pointer is asked for.
bool CSqliteStmt::prepare(sqlite3* db, const char* sql)
{
    finalize();
    if (!db || !sql || sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
        return false;
    }
    // An empty text or a comment compiles to no statement.
    return m_pStmt != nullptr;
}

bool CSqliteStmt::prepare(sqlite3* db, std::wstring_view sql)
{
    // The converted text is a temporary that lives until the call returns, which is long enough
    // for compiling.
    return prepare(db, plat::wideToUtf8(sql).c_str());
}

void CSqliteStmt::finalize()
{
    sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    // The error belonged to the old statement and must not block the next one prepared here.
    m_nBindError = 0;
}

void CSqliteStmt::noteBind(int rc)
{
    // The first error stays, even when later binds succeed: after a bind to a bad index, a good
    // bind to index 1 still leaves step() returning SQLITE_RANGE.
    if (rc != SQLITE_OK && m_nBindError == 0)
        m_nBindError = rc;
}

CSqliteStmt& CSqliteStmt::bindInt(int index, int32_t value)
{
    noteBind(m_pStmt ? sqlite3_bind_int(m_pStmt, index, value) : SQLITE_MISUSE);
    return *this;
}

CSqliteStmt& CSqliteStmt::bindInt64(int index, int64_t value)
{
    noteBind(m_pStmt ? sqlite3_bind_int64(m_pStmt, index, value) : SQLITE_MISUSE);
    return *this;
}

CSqliteStmt& CSqliteStmt::bindDouble(int index, double value)
{
    noteBind(m_pStmt ? sqlite3_bind_double(m_pStmt, index, value) : SQLITE_MISUSE);
    return *this;
}

CSqliteStmt& CSqliteStmt::bindNull(int index)
{
    noteBind(m_pStmt ? sqlite3_bind_null(m_pStmt, index) : SQLITE_MISUSE);
    return *this;
}

CSqliteStmt& CSqliteStmt::bindText(int index, std::wstring_view text)
{
    // Tested here as well, to spare the conversion when there is nothing to bind to.
    if (!m_pStmt)
    {
        noteBind(SQLITE_MISUSE);
        return *this;
    }
    return bindText16(index, plat::wideToUtf16(text));
}

// The length goes to SQLite in bytes, two per unit: "abc" is 3 units and 6 bytes. SQLITE_TRANSIENT
// makes SQLite copy them, which bindText() relies on, as it passes a temporary.
CSqliteStmt& CSqliteStmt::bindText16(int index, std::u16string_view units)
{
    // A non-null pointer even for an empty text: a null one would bind NULL.
    noteBind(m_pStmt ? sqlite3_bind_text16(m_pStmt, index, units.empty() ? u"" : units.data(),
                                           static_cast<int>(units.size() * 2), SQLITE_TRANSIENT)
                     : SQLITE_MISUSE);
    return *this;
}

CSqliteStmt& CSqliteStmt::bindTextA(int index, std::string_view utf8)
{
    noteBind(m_pStmt ? sqlite3_bind_text(m_pStmt, index, utf8.empty() ? "" : utf8.data(),
                                         static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
                     : SQLITE_MISUSE);
    return *this;
}

// SQLite keeps only the pointer. It stays bound after the step, so stepping again without a new
// bind reads the same bytes again. Never pass a temporary that ends before the step.
CSqliteStmt& CSqliteStmt::bindTextStaticA(int index, std::string_view utf8)
{
    noteBind(m_pStmt ? sqlite3_bind_text(m_pStmt, index, utf8.empty() ? "" : utf8.data(),
                                         static_cast<int>(utf8.size()), SQLITE_STATIC)
                     : SQLITE_MISUSE);
    return *this;
}

// A negative size, or a null pointer with a size above 0, is recorded as SQLITE_RANGE. Zero bytes
// go through a zeroblob, since binding a null pointer would store NULL.
CSqliteStmt& CSqliteStmt::bindBlob(int index, const void* data, int bytes)
{
    if (!m_pStmt)
        noteBind(SQLITE_MISUSE);
    else if (bytes < 0 || (bytes > 0 && !data))
        noteBind(SQLITE_RANGE);
    else
        noteBind(bytes == 0 ? sqlite3_bind_zeroblob(m_pStmt, index, 0)
                            : sqlite3_bind_blob(m_pStmt, index, data, bytes, SQLITE_TRANSIENT));
    return *this;
}

int CSqliteStmt::step()
{
    if (!m_pStmt)
        return SQLITE_MISUSE;
    if (m_nBindError != 0)
        return m_nBindError;
    const int rc = sqlite3_step(m_pStmt);
    // The bindings survive this reset, so new values can be bound at once. Calling step() again
    // runs the statement from the start, so a row loop must stop at the first result that is not a
    // row.
    if (rc == SQLITE_DONE)
        sqlite3_reset(m_pStmt);
    return rc;
}

bool CSqliteStmt::stepRow()
{
    return step() == SQLITE_ROW;
}

bool CSqliteStmt::stepDone()
{
    return step() == SQLITE_DONE;
}

// Needed before binding new values when the last step returned a row: SQLite refuses binds on a
// statement that is still running, and noteBind() would keep that error.
void CSqliteStmt::reset()
{
    if (m_pStmt)
        sqlite3_reset(m_pStmt);
}

void CSqliteStmt::clearBindings()
{
    if (m_pStmt)
        sqlite3_clear_bindings(m_pStmt);
    m_nBindError = 0;
}

int CSqliteStmt::columnCount() const
{
    return m_pStmt ? sqlite3_column_count(m_pStmt) : 0;
}

// Ask for the type before reading the value, since a read may convert it.
int CSqliteStmt::columnType(int index) const
{
    return m_pStmt ? sqlite3_column_type(m_pStmt, index) : SQLITE_NULL;
}

int32_t CSqliteStmt::columnInt(int index) const
{
    return m_pStmt ? sqlite3_column_int(m_pStmt, index) : 0;
}

int64_t CSqliteStmt::columnInt64(int index) const
{
    return m_pStmt ? sqlite3_column_int64(m_pStmt, index) : 0;
}

double CSqliteStmt::columnDouble(int index) const
{
    return m_pStmt ? sqlite3_column_double(m_pStmt, index) : 0.0;
}

std::string_view CSqliteStmt::columnTextA(int index) const
{
    // The text is fetched before its length, so that the length is that of the UTF-8 form. NULL
    // reads as an empty view, like an empty text; columnType() tells them apart.
    const auto* text = m_pStmt ? reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, index)) : nullptr;
    if (!text)
        return {};
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_pStmt, index)));
}

std::u16string_view CSqliteStmt::columnText16(int index) const
{
    const auto* units =
        m_pStmt ? static_cast<const char16_t*>(sqlite3_column_text16(m_pStmt, index)) : nullptr;
    if (!units)
        return {};
    // SQLite counts bytes: 6 bytes are 3 units.
    return std::u16string_view(units, static_cast<size_t>(sqlite3_column_bytes16(m_pStmt, index) / 2));
}

std::wstring CSqliteStmt::columnText(int index) const
{
    std::wstring text;
    columnText(index, text);
    return text;
}

void CSqliteStmt::columnText(int index, std::wstring& out) const
{
    const std::u16string_view units = columnText16(index);
    // A wide text never has more characters than UTF-16 units: size once, then fill in place.
    out.resize(units.size());
    wchar_t* dst = out.data();
    size_t n = 0;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char32_t unit = units[i];
        // Outside the surrogate range, one unit is one character.
        if (unit < 0xD800 || unit > 0xDFFF)
        {
            dst[n++] = static_cast<wchar_t>(unit);
        }
        else if (unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The low half is then skipped.
            dst[n++] = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            // Half a pair on its own, also at the very end of the text, becomes the replacement
            // character.
            dst[n++] = L'\xFFFD';
        }
    }
    // Each pair filled one place for two units, so the unused tail is cut off: a letter and a pair
    // are 3 units but 2 characters.
    out.resize(n);
}

const void* CSqliteStmt::columnBlob(int index, int* bytes) const
{
    const void* data = m_pStmt ? sqlite3_column_blob(m_pStmt, index) : nullptr;
    // The size is asked for after the data and only when there is some, so a NULL value reports 0.
    const int n = data ? sqlite3_column_bytes(m_pStmt, index) : 0;
    if (bytes)
        *bytes = n;
    return n > 0 ? data : nullptr;
}
