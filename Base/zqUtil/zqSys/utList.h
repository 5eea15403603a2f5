#pragma once
// An ordered list of untyped pointers (not owned). Nodes come from the list's own pool, so a
// whole list is released in one step.

class zqFixedPool_C;

struct utListNode_S
{
    void* item;
    utListNode_S* prev;
    utListNode_S* next;
};

// The node after this one, null at the end.
utListNode_S* nodeNext(const utListNode_S* node);

class utList_C
{
public:
    utList_C() = default;
    ~utList_C();
    utList_C(const utList_C&) = delete;
    utList_C& operator=(const utList_C&) = delete;

    // Drops every node at once (the items are untouched); the next insertion starts a new pool.
    void removeAll();
    utListNode_S* pushBack(void* item);
    utListNode_S* addTail(void* item) { return pushBack(item); }
    // The first item, unlinked; null when the list is empty.
    void* popFront();
    int count() const { return m_nCount; }

    // Takes a node from the pool and fills it; links nothing.
    utListNode_S* newNode(void* item, utListNode_S* prev, utListNode_S* next);
    void freeNode(utListNode_S* node);

    // Iteration: start from headPosition(); getNext answers the item at the position and moves
    // on; null at the end.
    utListNode_S* headPosition() const { return m_pHead; }
    utListNode_S* tailPosition() const { return m_pTail; }
    void* getNext(utListNode_S*& position) const;

private:
    utListNode_S* m_pHead = nullptr;
    utListNode_S* m_pTail = nullptr;
    int m_nCount = 0;
    zqFixedPool_C* m_pNodePool = nullptr;
};
