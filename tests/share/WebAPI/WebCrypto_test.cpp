/*
 * Checks the encrypted credentials text and the random request state that serves as its IV. Fixed
 * expected texts compare encryptToBase64 with another encoder, while the remaining cases decrypt
 * the result with the same key and state. A token can therefore be read only together with the
 * state it was made with, so the two have to travel as a pair.
 */
#include "WebCrypto.h"

#include "Platform/Utf.h"

#include "support/WebFieldDecrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
const wchar_t kAlphabet[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const std::string kSecret = testenv::kWebClientSecret;

std::string decrypt(const std::wstring& field, const std::wstring& state)
{
    return testenv::decryptWebField(field, state);
}
} // namespace

TEST(WebCrypto, ClientTokenMatchesAnIndependentEncoderAndDecryptsWithItsState)
{
    // Expected text made with `openssl enc -aes-256-cbc -base64` from the same key and IV.
    EXPECT_EQ(encryptToBase64(L"123456:" + plat::utf8ToWide(kSecret), kSecret, "abcdefghij012345"),
              L"YPdoSV4/R7Rp6gcOlZ4X6F+GH8d1Q896/EgLTTZN1ffEqT6Mf17iuMRQhk/knx+5");
    // Non-ASCII credentials travel as UTF-8.
    EXPECT_EQ(encryptToBase64(L"rider@example.com:p\u00e4ssw\u00f6rd", kSecret, "abcdefghij012345"),
              L"Q0EUO8APeBw13+op/ZeD1WBHMqEgg+RuMoQ9z6sJyiY=");

    const std::wstring state = makeRequestState();
    const std::wstring token =
        encryptToBase64(L"654321:" + plat::utf8ToWide(kSecret), kSecret, plat::wideToUtf8(state));
    EXPECT_EQ(decrypt(token, state), "654321:" + kSecret);
}

TEST(WebCrypto, LineFeedFollowsThe72ndCharacterAndNeverEndsTheText)
{
    // CBC padding always adds 1 to 16 bytes, and Base64 turns each started group of 3 into 4
    // characters. 47 bytes pad to 48 and give 64 characters; 48 pad to 64 and give 88, the one
    // case long enough for a line feed. Empty text still fills a block of 16, hence 24.
    struct
    {
        size_t plainBytes;
        size_t length; // Base64 characters, the line feed not counted
    } cases[] = {{39, 64}, {47, 64}, {48, 88}, {0, 24}};
    for (const auto& c : cases)
    {
        const std::wstring out =
            encryptToBase64(std::wstring(c.plainBytes, L'x'), kSecret, "0123456789abcdef");
        EXPECT_EQ(out.size() - std::count(out.begin(), out.end(), L'\n'), c.length) << c.plainBytes;
        const size_t lf = out.find(L'\n');
        EXPECT_EQ(lf, c.length > 72 ? 72 : std::wstring::npos) << c.plainBytes;
        EXPECT_NE(out.back(), L'\n') << c.plainBytes;
        EXPECT_EQ(decrypt(out, L"0123456789abcdef"), std::string(c.plainBytes, 'x'));
    }
}

TEST(WebCrypto, WrongKeyOrIvLengthGivesNoText)
{
    // A key one byte short, then an IV of 15 characters: both give empty text, not a padded or cut
    // key or IV.
    EXPECT_EQ(encryptToBase64(L"a", kSecret.substr(1), "0123456789abcdef"), L"");
    EXPECT_EQ(encryptToBase64(L"a", kSecret, "0123456789abcde"), L"");
}

TEST(WebCrypto, StatesAreFreshAndUseTheAlphabetOnly)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i)
    {
        const std::wstring state = makeRequestState();
        ASSERT_EQ(state.size(), 16u);
        for (wchar_t ch : state)
            EXPECT_NE(std::wstring_view(kAlphabet).find(ch), std::wstring_view::npos)
                << plat::wideToUtf8(state);
        seen.insert(state);
    }
    EXPECT_EQ(seen.size(), 50u);
}
