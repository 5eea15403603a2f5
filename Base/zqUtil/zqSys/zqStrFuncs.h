#pragma once
// Character and text helpers of the base library: case folding, accent removal, widening and
// narrowing, and null-safe wrappers of the C string and memory routines. Null pointers are
// accepted everywhere and treated as empty texts.
//
// widenA, stripAccentsW and narrowW answer a per-thread conversion buffer of 1024 characters:
// copy the result before the next call on the same thread. Longer texts are cut at 1023.

#include <cstddef>

constexpr int kConvBufferChars = 1024;

int toIntA(const char* text);
int toIntW(const wchar_t* text);
// Numbers are read with the C locale's '.' whatever the user's locale.
double toDoubleA(const char* text);
double toDoubleW(const wchar_t* text);

// The first byte above blank (wantNonBlank) or at or below blank, compared as signed.
const char* skipBlanksA(const char* text, bool wantNonBlank);

const char* findCharA(const char* text, char ch);
const wchar_t* findCharW(const wchar_t* text, wchar_t ch);
// Searches backwards from index `from` (the last character when negative or past the end).
const char* findCharRevA(const char* text, char ch, int from = -1);
const wchar_t* findCharRevW(const wchar_t* text, wchar_t ch, int from = -1);
const char* findTextA(const char* text, const char* sub);
const wchar_t* findTextW(const wchar_t* text, const wchar_t* sub);
const char* findTextRevA(const char* text, const char* sub);
const wchar_t* findTextRevW(const wchar_t* text, const wchar_t* sub);

bool equalsA(const char* a, const char* b);
bool equalsW(const wchar_t* a, const wchar_t* b, bool ignoreCase = false);

wchar_t stripAccentW(wchar_t ch);
wchar_t foldCharW(wchar_t ch);
char narrowCharW(wchar_t ch);
wchar_t widenCharA(char ch);
const wchar_t* stripAccentsW(const wchar_t* text);
const char* narrowW(const wchar_t* text);
const wchar_t* widenA(const char* text);

char toChar(int value);
wchar_t toWChar(int value);
wchar_t toWCharU(unsigned int value);

void* memAlloc(size_t n, bool zero);
void* memRealloc(void* p, size_t n, bool zero);
void memSetSafe(void* dst, int value, size_t n);
void memCopySafe(void* dst, const void* src, size_t n);
void memFree(void* p);

char* strDupA(const char* text);
wchar_t* strDupW(const wchar_t* text);
// The N forms copy at most n characters and always terminate: dst holds n + 1.
void strCopyA(char* dst, const char* src);
void strCopyNA(char* dst, const char* src, size_t n);
void strCopyW(wchar_t* dst, const wchar_t* src);
void strCopyNW(wchar_t* dst, const wchar_t* src, size_t n);
// A null source empties the destination.
void strCatW(wchar_t* dst, const wchar_t* src);
void strCatNW(wchar_t* dst, const wchar_t* src, size_t n);
int strLenA(const char* text);
int strLenW(const wchar_t* text);
