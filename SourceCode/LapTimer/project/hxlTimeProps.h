#pragma once
// A file time kept on an object as the integer properties "t1" (high word) and "t2" (low word),
// as lines and points of interest keep theirs.

#include <cstdint>

class hxlObject_C;
class hxlProp_C;

// The two properties; false (nothing written) when either is missing.
bool hxlFindTimeProps(const hxlObject_C* object, hxlProp_C** t1, hxlProp_C** t2);
// Stores both, creating the properties when missing; false without a database or when a write
// fails.
bool hxlStoreTimeProps(hxlObject_C* object, uint32_t high, uint32_t low);
