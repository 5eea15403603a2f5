/*
 * Cuts a text into separately allocated, terminated copies listed in a pointer table that ends
 * with a null. splitTokens records the bounds of the tokens first and copyTokens allocates
 * afterwards, so a failed allocation leaves the caller's pointer untouched. The caller owns the
 * table and returns it through freeTokenArray, which walks to the closing null.
 */
#pragma once
// The tokeniser shared by the wide and narrow strings: maximal runs of characters outside the
// delimiter set, runs of delimiters counting as one separator.

#include <cstdlib>
#include <cstring>
#include <vector>

namespace zqdetail
{
// Room for 8192 boundaries, as the table always had: at most 4095 tokens come back.
constexpr int kMaxSplitTokens = 4095;

template <typename Ch> Ch** copyTokens(const Ch* text, const std::vector<std::pair<int, int>>& spans)
{
    auto** array = static_cast<Ch**>(std::calloc(spans.size() + 1, sizeof(Ch*)));
    if (!array)
        return nullptr;
    for (size_t k = 0; k < spans.size(); ++k)
    {
        const int len = spans[k].second - spans[k].first;
        array[k] = static_cast<Ch*>(std::malloc((static_cast<size_t>(len) + 1) * sizeof(Ch)));
        if (!array[k])
        {
            // All or nothing: the copies made so far are released before the failure is reported.
            for (size_t j = 0; j < k; ++j)
                std::free(array[j]);
            std::free(array);
            return nullptr;
        }
        std::memcpy(array[k], text + spans[k].first, static_cast<size_t>(len) * sizeof(Ch));
        array[k][len] = 0;
    }
    return array;
}

template <typename Ch> int splitTokens(const Ch* text, int length, Ch*** tokens, const Ch* delimiters)
{
    if (!tokens || !text || length <= 0 || !delimiters || !*delimiters)
        return 0;
    auto isDelimiter = [delimiters](Ch c) {
        for (const Ch* d = delimiters; *d; ++d)
            if (*d == c)
                return true;
        return false;
    };
    std::vector<std::pair<int, int>> spans;
    int i = 0;
    while (i < length && static_cast<int>(spans.size()) < kMaxSplitTokens)
    {
        // With ',' as delimiter, ",a,,b" gives the spans (1,2) and (4,5), the end being exclusive.
        while (i < length && isDelimiter(text[i]))
            ++i;
        if (i >= length)
            break;
        const int start = i;
        while (i < length && !isDelimiter(text[i]))
            ++i;
        spans.emplace_back(start, i);
    }
    // A text of delimiters alone still yields a table holding just the closing null: the count is
    // 0, yet the table has to be freed.
    Ch** array = copyTokens(text, spans);
    if (!array)
        return 0;
    *tokens = array;
    return static_cast<int>(spans.size());
}

template <typename Ch> void freeTokenArray(Ch*** tokens)
{
    if (!tokens || !*tokens)
        return;
    for (Ch** t = *tokens; *t; ++t)
        std::free(*t);
    std::free(*tokens);
    *tokens = nullptr;
}
} // namespace zqdetail
