#pragma once
// "file:" URLs of local paths, both ways: the program's own pages are opened and recognised
// through them.

#include "Platform/mfc/CString.h"

// The "file://" URL of an absolute local path: every byte of its UTF-8 form other than
// letters, digits, '/' and "-._~" is percent-escaped, so a folder named "a#b" or "100%" still
// names that folder and filePathOfUrl gives the path back.
CString fileUrlOf(const CString& path);

// The local path of a "file:" URL with an empty or "localhost" host, percent-decoded, without
// its query and fragment; empty for every other URL and for one that decodes to a NUL or to
// text that is not UTF-8.
CString filePathOfUrl(const CString& url);
