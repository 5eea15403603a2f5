/*
 * Keeps a doubly linked list of untyped pointers, with nodes from a pool created at the first
 * insertion. newNode and freeNode look after the pool and the count but never the links; pushBack
 * and popFront set those and keep head and tail either both null or both set.
 */
#include "utList.h"

#include "zqFixedPool.h"

#include <new>

namespace
{
constexpr int kNodesPerBlock = 64;
}

utListNode_S* nodeNext(const utListNode_S* node)
{
    return node ? node->next : nullptr;
}

utList_C::~utList_C()
{
    removeAll();
}

void utList_C::removeAll()
{
    if (m_pNodePool)
        m_pNodePool->destroy(true);
    m_pNodePool = nullptr;
    m_pHead = nullptr;
    m_pTail = nullptr;
    m_nCount = 0;
}

utListNode_S* utList_C::newNode(void* item, utListNode_S* prev, utListNode_S* next)
{
    if (!m_pNodePool)
    {
        m_pNodePool = new (std::nothrow) zqFixedPool_C(sizeof(utListNode_S), kNodesPerBlock);
        if (!m_pNodePool)
            return nullptr;
    }
    auto* node = static_cast<utListNode_S*>(m_pNodePool->alloc());
    if (!node)
        return nullptr;
    // The node counts from here on, before it is linked, so a direct caller of newNode must link
    // it or hand it to freeNode.
    ++m_nCount;
    node->item = item;
    node->prev = prev;
    node->next = next;
    return node;
}

void utList_C::freeNode(utListNode_S* node)
{
    if (!node || !m_pNodePool)
        return;
    m_pNodePool->free(node);
    --m_nCount;
}

utListNode_S* utList_C::pushBack(void* item)
{
    utListNode_S* node = newNode(item, m_pTail, nullptr);
    if (!node)
        return nullptr;
    if (m_pTail)
        m_pTail->next = node;
    else
        m_pHead = node;
    m_pTail = node;
    return node;
}

void* utList_C::popFront()
{
    if (m_nCount == 0 || !m_pHead)
        return nullptr;
    utListNode_S* node = m_pHead;
    // Read before freeNode, which gives the node's memory back to the pool.
    void* item = node->item;
    m_pHead = node->next;
    if (m_pHead)
        m_pHead->prev = nullptr;
    else
        m_pTail = nullptr;
    freeNode(node);
    return item;
}

void* utList_C::getNext(utListNode_S*& position) const
{
    if (!position)
        return nullptr;
    // A stored null looks like the end of the list, so loops should test the position, not the
    // item.
    void* item = position->item;
    position = position->next;
    return item;
}
