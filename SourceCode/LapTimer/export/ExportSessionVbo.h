#pragma once
// The VBO log of one session: the plain-text format of vehicle data loggers, with "[header]",
// "[comments]", "[column names]" and "[data]" sections and one line per point.

#include "ExportResult.h"
#include "SessList.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

// Writes the first listed session (the others are ignored). A session without points gives a
// file of 0 bytes.
ExportResult_S exportSessionVbo(const CString& path, const std::vector<CString>* sessionIds);

// The file of one session's points (a session without points gives a file of 0 bytes).
ExportResult_S writeVboFile(const CString& path, const SessList_S& session,
                            const std::vector<WayPoint_S>& points);

// The pieces, for the benchmark and the tests.
// A coordinate's magnitude in minutes, as the data lines carry it.
double vboMinutes(double degrees);
// One data line of a point, with its line feed.
void appendVboDataLine(std::string& out, const WayPoint_S& p);
