#pragma once
// The block-reading logger's dump: 64 KiB blocks, each starting with the offset of its first
// record and the offset its records end at, then text records of the logger's own layout
// every 36 bytes. A record of four 0xFF bytes ends a block; one of four 0xAA bytes flags the
// next point.

#include <cstdint>

class CFile;
class CLogPointList;

constexpr int kBlockDumpBlockSize = 65536;

// Points of a dump of whole blocks added to the list; the number added (0 for an empty dump
// or one whose length is no multiple of the block size).
int parseBlockDump(CFile& dump, CLogPointList& list);
// The points of one block of kBlockDumpBlockSize bytes.
int parseBlock(const uint8_t* block, CLogPointList& list);
// A record's position text in degrees: the text read as a number, divided by 100 (4807.038 is
// 48.07038).
double blockDegrees(const char* text);
