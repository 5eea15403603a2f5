#pragma once
// The light node tree the validating parser builds. Every record lives in the parser's node
// blocks and every text is interned in its string pool; both last as long as the parser.

struct zqXElement_S;

enum zqXNodeKind_E : short
{
    xnodeElement = 2,
    xnodeAttribute = 3,
    xnodeText = 4,
};

struct zqXNode_S
{
    short kind;
    // An element: the number of elements open around it (the root 0); its attributes one more;
    // its texts two more.
    short depth;
    short reserved1;
    short reserved2;
    zqXElement_S* parent;
    zqXNode_S* next;
};

struct zqXAttribute_S
{
    zqXNode_S hdr;
    const wchar_t* name;
    const wchar_t* value;
};

struct zqXText_S
{
    zqXNode_S hdr;
    const wchar_t* text;
};

struct zqXElement_S
{
    zqXNode_S hdr;
    const wchar_t* name;
    short attributeCount;
    short childCount;
    short textCount;
    short reserved;
    zqXAttribute_S* attributeHead;
    zqXAttribute_S* attributeTail;
    zqXElement_S* childHead;
    zqXElement_S* childTail;
    zqXText_S* textHead;
    zqXText_S* textTail;
};
