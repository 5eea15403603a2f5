/*
 * Checks the two growing byte buffers: how capacity is chosen, which memory is zeroed, and how the
 * file buffer loads and saves. The file buffer works in steps of 20480 bytes when loading, but an
 * append that needs more than it has grows it to exactly the needed size; the byte buffer grows in
 * multiples of the capacity it already has. The constructor argument of the file buffer decides
 * what it may do: loading succeeds with 1 and saving with 2. The helpers read and write files in
 * binary mode, so sizes and bytes compare exactly.
 */
#include "zqByteBuffer.h"
#include "zqFileBuffer.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
std::wstring writeFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    // The stream is a temporary that is closed at the end of this statement, so the bytes are
    // written out before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return plat::utf8ToWide(path);
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(plat::wideToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(zqFileBuffer, RoundCapacity)
{
    // The result is the next multiple of 20480 strictly above the argument, which leaves room for
    // at least one more byte: 20480 itself goes to 40960, and 50000 goes to 3 * 20480 = 61440.
    EXPECT_EQ(zqFileBuffer_C::roundCapacity(0), 20480);
    EXPECT_EQ(zqFileBuffer_C::roundCapacity(20479), 20480);
    EXPECT_EQ(zqFileBuffer_C::roundCapacity(20480), 40960);
    EXPECT_EQ(zqFileBuffer_C::roundCapacity(50000), 61440);
}

TEST(zqFileBuffer, LoadsAWholeFileWithAZeroAfterIt)
{
    const std::string dir = testenv::makeTempDir("fbuf");
    std::string content(50000, 'x');
    content[0] = '<';
    const std::wstring path = writeFile(dir, "track.xml", content);

    zqFileBuffer_C buffer(1);
    ASSERT_TRUE(buffer.loadFile(path.c_str()));
    EXPECT_EQ(buffer.length(), 50000);
    EXPECT_EQ(buffer.capacity(), 61440);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 50000), content);
    EXPECT_EQ(buffer.data()[50000], 0);

    // A file of exactly one step still has room for the zero.
    const std::wstring exact = writeFile(dir, "exact.bin", std::string(20480, 'e'));
    // The buffer is reused, so this load must replace the earlier 50000 bytes. The capacity
    // follows the new file and drops from 61440 to 40960.
    ASSERT_TRUE(buffer.loadFile(exact.c_str()));
    EXPECT_EQ(buffer.length(), 20480);
    EXPECT_EQ(buffer.capacity(), 40960);
    EXPECT_EQ(buffer.data()[20480], 0);
}

TEST(zqFileBuffer, TheZeroAfterTheContentHoldsAfterEarlierAppends)
{
    const std::string dir = testenv::makeTempDir("fbuf");
    zqFileBuffer_C buffer(1);
    // Filling the first 20480 bytes with 0xFF makes leftovers visible. The 30000 bytes loaded next
    // do not fit, so the buffer has to grow, and the byte checked at the end lies in the added
    // part.
    const std::vector<uint8_t> junk(20480, 0xFF);
    ASSERT_TRUE(buffer.append(static_cast<int>(junk.size()), junk.data()));
    ASSERT_EQ(buffer.capacity(), 20480);
    const std::wstring path = writeFile(dir, "more.txt", std::string(30000, 'm'));
    ASSERT_TRUE(buffer.loadFile(path.c_str()));
    EXPECT_EQ(buffer.length(), 30000);
    EXPECT_EQ(buffer.data()[30000], 0); // grown memory is zeroed, not left as it was
}

TEST(zqFileBuffer, LoadFailures)
{
    const std::string dir = testenv::makeTempDir("fbuf");
    const std::wstring data = writeFile(dir, "data.bin", "abc");
    const std::wstring empty = writeFile(dir, "empty.bin", "");
    // Loading needs kind 1, so the same readable file fails for kinds 0 and 2. An empty file
    // counts as a failure too, just like a missing file, a folder or an empty path.
    struct Case
    {
        int kind;
        std::wstring path;
    } cases[] = {
        {2, data},
        {0, data},
        {1, empty},
        {1, plat::utf8ToWide(dir + "/missing.bin")},
        {1, plat::utf8ToWide(dir)},
        {1, L""},
    };
    for (const auto& c : cases)
    {
        zqFileBuffer_C buffer(c.kind);
        EXPECT_FALSE(buffer.loadFile(c.path.c_str())) << c.kind << " " << plat::wideToUtf8(c.path);
        EXPECT_EQ(buffer.length(), 0);
    }
    zqFileBuffer_C buffer(1);
    ASSERT_TRUE(buffer.loadFile(data.c_str()));
    // A failed load does not keep the earlier content: the length falls from 3 to 0.
    EXPECT_FALSE(buffer.loadFile(empty.c_str()));
    EXPECT_EQ(buffer.length(), 0);
}

TEST(zqFileBuffer, AppendGrowsToWhatIsNeededAndSaves)
{
    zqFileBuffer_C buffer(2);
    // An append of no bytes is refused and allocates nothing.
    EXPECT_FALSE(buffer.append(0, "x"));
    EXPECT_EQ(buffer.capacity(), 0);
    ASSERT_TRUE(buffer.append(3, "abc"));
    EXPECT_EQ(buffer.capacity(), 20480);
    ASSERT_TRUE(buffer.appendByte('d'));
    const std::vector<uint8_t> big(30000, 'z');
    ASSERT_TRUE(buffer.append(static_cast<int>(big.size()), big.data()));
    // The four bytes already stored plus 30000 exceed 20480, so the capacity becomes exactly
    // 30004. Only the small first append was rounded up to a whole step.
    EXPECT_EQ(buffer.capacity(), 30004);
    EXPECT_EQ(buffer.length(), 30004);

    const std::string dir = testenv::makeTempDir("fbuf");
    const std::wstring out = plat::utf8ToWide(dir + "/out.bin");
    ASSERT_TRUE(buffer.saveFile(out.c_str()));
    const std::string saved = readFile(out);
    ASSERT_EQ(saved.size(), 30004u);
    EXPECT_EQ(saved.substr(0, 5), "abcdz");
    // Saving does not create missing folders.
    EXPECT_FALSE(buffer.saveFile(plat::utf8ToWide(dir + "/no/such/out.bin").c_str()));

    zqFileBuffer_C wrongKind(1);
    wrongKind.append(1, "a");
    EXPECT_FALSE(wrongKind.saveFile(out.c_str()));

    // clear keeps the memory and zeroes it up to the last byte, while free gives it back and
    // leaves a null pointer.
    buffer.clear();
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.capacity(), 30004);
    EXPECT_EQ(buffer.data()[0], 0);
    EXPECT_EQ(buffer.data()[30003], 0);
    buffer.free();
    EXPECT_EQ(buffer.capacity(), 0);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_TRUE(buffer.grow(0));
    EXPECT_EQ(buffer.capacity(), 20480);
    // Asking for no extra bytes still adds a step each time: the capacity goes from 0 to 20480 and
    // then to 40960.
    EXPECT_TRUE(buffer.grow(0));
    EXPECT_EQ(buffer.capacity(), 40960);
}

TEST(zqByteBuffer, GrowsInStepsOfItsCapacity)
{
    // The capacity must stay above the length, so 64 bytes need 128 while 63 fit in 64. The step
    // is the current capacity, not a fixed 64: after 100 bytes it is 128, and 300 bytes then take
    // 3 * 128 = 384, where steps of 64 would have given 320.
    struct Case
    {
        std::vector<int> appends;
        int capacity;
    } cases[] = {
        {{100}, 128}, {{64}, 128}, {{63}, 64}, {{63, 1}, 128}, {{100, 200}, 384}, {{1, 1, 1}, 64},
    };
    for (const auto& c : cases)
    {
        zqByteBuffer_C buffer;
        int total = 0;
        for (int n : c.appends)
        {
            // Each append is filled with its own length as the byte value, so the last byte in the
            // buffer tells which append wrote it.
            const std::vector<uint8_t> bytes(static_cast<size_t>(n), static_cast<uint8_t>(n));
            ASSERT_TRUE(buffer.append(n, bytes.data()));
            total += n;
        }
        EXPECT_EQ(buffer.capacity(), c.capacity) << c.appends.size() << " first " << c.appends[0];
        EXPECT_EQ(buffer.length(), total);
        EXPECT_EQ(buffer.data()[total - 1], static_cast<uint8_t>(c.appends.back()));
    }
    zqByteBuffer_C buffer;
    EXPECT_FALSE(buffer.append(0, "x"));
    EXPECT_EQ(buffer.data(), nullptr);
    ASSERT_TRUE(buffer.append(3, "abc"));
    buffer.clear();
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.data()[0], 0);
    buffer.free();
    EXPECT_EQ(buffer.capacity(), 0);
}
