#pragma once
// The photo manager's owning list of photos or media items, with a cursor. The items keep
// links to their neighbours (m_pNext, m_pPrev) for the code that walks them; the list sets those
// links after every change and alone frees the items.

#include <algorithm>
#include <memory>
#include <vector>

template <class T> class CItemChain
{
public:
    T* first() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    T* last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    T* cursor() const { return m_pCursor; }
    void setCursor(T* item) { m_pCursor = item; }

    // The new item goes in front; a list without a cursor gets it as the cursor.
    T* pushFront(std::unique_ptr<T> item)
    {
        T* added = item.get();
        m_items.insert(m_items.begin(), std::move(item));
        relink();
        if (!m_pCursor)
            m_pCursor = added;
        return added;
    }

    // In time order; items of the same time keep theirs.
    void sortByTime()
    {
        std::stable_sort(m_items.begin(), m_items.end(), [](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
            return a->getTime() < b->getTime();
        });
        relink();
    }

    // Takes the item out and hands it over; a cursor on it moves to the next one, or to the
    // previous one after the last.
    std::unique_ptr<T> take(T* item)
    {
        const auto it = std::find_if(m_items.begin(), m_items.end(),
                                     [item](const std::unique_ptr<T>& p) { return p.get() == item; });
        if (it == m_items.end())
            return nullptr;
        if (m_pCursor == item)
            m_pCursor = item->m_pNext ? item->m_pNext : item->m_pPrev;
        std::unique_ptr<T> out = std::move(*it);
        m_items.erase(it);
        relink();
        out->m_pNext = out->m_pPrev = nullptr;
        return out;
    }

    void clear()
    {
        m_items.clear();
        m_pCursor = nullptr;
    }

    std::vector<T*> items() const
    {
        std::vector<T*> out;
        out.reserve(m_items.size());
        for (const std::unique_ptr<T>& p : m_items)
            out.push_back(p.get());
        return out;
    }

private:
    void relink()
    {
        T* prev = nullptr;
        for (const std::unique_ptr<T>& p : m_items)
        {
            p->m_pPrev = prev;
            p->m_pNext = nullptr;
            if (prev)
                prev->m_pNext = p.get();
            prev = p.get();
        }
    }

    std::vector<std::unique_ptr<T>> m_items;
    T* m_pCursor = nullptr;
};
