// Writes the seed corpus of every fuzz target below the folder given (one folder per target),
// built with the tests' fixture builders and the program's own writers, so the seeds follow the
// formats as the tests know them. Run by `make fuzz`.
#include "FuzzSupport.h"
#include "PackageEnv.h"
#include "PhotoSeeds.h"

#include "../tests/LapTimer/device/BlockFixture.h"
#include "../tests/LapTimer/logger/MtkFlashFixture.h"
#include "support/CircuitSessionRow.h"
#include "support/LeBytes.h"

#include "FileDigest.h"
#include "FileTar.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessPackageExport.h"
#include "SessPackageFormat.h"
#include "zqZipWriter.h"

#include "PhotoProject.h"
#include "SportFieldCache.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportTrackPackage.h"
#include "SportUser.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlWayPoint.h"
#include "support/TestEnv.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"
#include "SentenceFrame.h"
#include "hxlFile.h"

#include "Platform/Utf.h"

#include <minizip/zip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testenv::LeBytes;

namespace
{
// The corpus root, set once in main before the first seed is written. seed() puts its files below
// it, and outsideReaders() reads a finished seed back from it, so it must not change during a run.
std::string g_root;

// Writes one corpus file at root/target/name, making the target's folder when needed. A second
// seed with the same target and name replaces the first, so names must differ within a target.
// Many callers put a selector in front of the bytes: std::string(1, 3) is the single byte 3, not
// the digit.
void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(g_root + "/" + target);
    // Binary mode keeps line ends and zero bytes as they are. The stream is a temporary, so the
    // file is closed at the end of this statement and can be read back straight away.
    std::ofstream(g_root + "/" + target + "/" + name, std::ios::binary) << bytes;
}

std::string str(const LeBytes& b)
{
    return std::string(b.bytes().begin(), b.bytes().end());
}

std::string le32(uint32_t v)
{
    return str(LeBytes(4).put<uint32_t>(0, v));
}

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so a caller that needs the content must have made the file before.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mark FF FE is written by hand in front of the converted text. Joining two results therefore
// leaves a second mark in the middle, which the two-part seeds use on purpose to give both halves
// their own.
std::string utf16(const std::wstring& text)
{
    return "\xFF\xFE" + plat::wideToUtf16le(text);
}

// One 64-byte log record with its fields at fixed offsets. The fields up to 55 lie back to back,
// for example the double at 4 ends where the one at 12 begins, so a changed field width would
// overlap its neighbour.
LeBytes logRecord(int fix, double lat, double lon, int32_t time, float speed)
{
    LeBytes b(64);
    b.put<uint8_t>(0, static_cast<uint8_t>(fix)).put<char>(1, 'A').put<int16_t>(2, 200);
    b.put<double>(4, lat).put<double>(12, lon).put<int32_t>(20, time);
    b.put<float>(24, speed).put<float>(28, 120.5f).put<float>(32, 90.0f);
    b.put<int16_t>(36, 256).put<int16_t>(38, -128).put<int16_t>(40, 64).put<int16_t>(42, 45);
    b.put<float>(44, 0.9f).put<float>(48, 1.2f);
    b.put<uint8_t>(52, 12).put<uint8_t>(53, 7).put<uint8_t>(54, 1).put<uint8_t>(55, 80);
    return b;
}

void binLog()
{
    // The type goes in front as one byte, and the same four records follow it for all three types.
    // Only that byte tells the seeds apart.
    for (int type : {0, 2, 5})
    {
        LeBytes log;
        // With i from 0 to 3, i % 4 gives the fix values 0, 1, 2 and 3 once each, while time goes
        // up by one second and speed runs from 50 to 53.
        for (int i = 0; i < 4; ++i)
            log.append(logRecord(i % 4, 2406.1234 + i * 0.001, 12106.5678, 1700000000 + i, 50.0f + i));
        seed("bin_log", "type" + std::to_string(type), std::string(1, static_cast<char>(type)) + str(log));
    }
}

void sessionHeaders()
{
    LeBytes drag(88);
    drag.put<int8_t>(19, 3).put<int8_t>(20, 1).put<uint8_t>(21, 25);
    drag.put<uint8_t>(50, 0).put<uint8_t>(51, 0).put<uint8_t>(52, 1).put<uint8_t>(53, 0);
    // Four pairs of 8 bytes: slot 0 puts 10 at 56 and -100 at 60, slot 3 puts 40 at 80 and -400 at
    // 84. The last pair ends at 88, the size of the header, and the differing values show a
    // swapped slot or sign.
    for (int slot = 0; slot < 4; ++slot)
        drag.put<int32_t>(56 + slot * 8, 10 * (slot + 1)).put<int32_t>(60 + slot * 8, -100 * (slot + 1));
    seed("dev_session_header", "drag", str(drag));

    // The last value at 1160 ends at 1164, the full size. The text at 1024 is 11 characters long
    // and so reaches 1034; the byte at 1035 follows it directly and is put after the text.
    LeBytes circuit(1164);
    circuit.put<float>(136, 45.25f).put<float>(140, -7.5f).put<float>(144, 270.0f).put<uint8_t>(148, 0xAB);
    circuit.putText(1024, "TRACKSOURCE").put<uint8_t>(1035, 1).put<int16_t>(1036, 45).put<uint8_t>(1038, 0x5A);
    circuit.put<int32_t>(1064, 7).put<uint8_t>(1092, 10).putText(1096, "TRK0001.BCN").put<int32_t>(1160, 25);
    seed("dev_session_header", "circuit", str(circuit));

    LeBytes log(68);
    log.put<float>(4, 1.5f).put<float>(8, 2.5f).put<float>(12, 3.5f).put<int32_t>(16, 15).put<int32_t>(20, 25);
    log.put<int32_t>(24, 4).put<int32_t>(28, 5).put<int32_t>(32, 1).put<uint8_t>(43, 10);
    seed("dev_session_header", "datalog", str(log));
}

// A 136-byte header with the open-track flag at 132, then 12 bytes for each gate: three floats.
// Three gates end at 136 + 36 = 172. The header holds no gate count here, so callers that need one
// put it in front, as in le32(3) + le32(50).
LeBytes devBeaconFile(int gates, uint8_t openTrack)
{
    LeBytes b(136);
    b.putText(0, "BEACONS").put<uint8_t>(132, openTrack);
    for (int i = 0; i < gates; ++i)
        b.put<float>(136 + 12 * i, 24.1f + 0.001f * i).put<float>(140 + 12 * i, 121.1f).put<float>(144 + 12 * i, 90.0f);
    return b;
}

void storageFiles()
{
    // Nine 36-byte records follow the 1140-byte header, three for each block. The number block *
    // 10 + r gives 0, 1, 2, 10, 11, 12, 20, 21, 22, so a record read from the wrong place can be
    // told by its value.
    LeBytes track(1140);
    track.put<int32_t>(1056, 1).put<int32_t>(1064, 2).putText(1072, "TRK0001.BCN").put<int32_t>(1136, 30);
    for (int block = 0; block < 3; ++block)
        for (int r = 0; r < 3; ++r)
            track.put<int32_t>(1140 + (block * 3 + r) * 36, block * 10 + r).put<float>(1144 + (block * 3 + r) * 36, 24.5f);
    seed("dev_session_files", "track", std::string(1, 0) + str(track));

    // The same record in two sizes. In the longer one the number and the name both sit 4 bytes
    // further on: 40 and 44 for size 84, 44 and 48 for size 88.
    for (int size : {84, 88})
    {
        LeBytes info(static_cast<size_t>(size));
        const size_t at = size == 84 ? 44 : 48;
        info.put<int32_t>(size == 84 ? 40 : 44, 5).putText(at, "RALLY01.bcn");
        seed("dev_session_files", "info" + std::to_string(size), std::string(1, 1) + str(info));
    }

    // The 128-byte header is followed by two records of 1100 bytes, 2328 bytes in all. 0x5A and
    // 0x5B are put in the last byte of each record, at 1227 and 2327, so a reader with a wrong
    // record length misses them.
    LeBytes drag(128);
    drag.put<int32_t>(8, 2).put<int32_t>(56, 1).put<int32_t>(60, 0).put<int32_t>(64, 1320).put<int32_t>(68, 1);
    drag.resize(128 + 2 * 1100).put<uint8_t>(128 + 1099, 0x5A).put<uint8_t>(128 + 2199, 0x5B);
    seed("dev_session_files", "drag", std::string(1, 2) + str(drag));

    seed("dev_session_files", "rally", std::string(1, 3) + le32(3) + le32(50) + str(devBeaconFile(3, 0)));
}

void dumps()
{
    using namespace mtkfixture;
    // The field mask of the second record form. The record written with it below needs its
    // satellite list, rcr and ms filled in; speed is not in the mask.
    const uint32_t sats = F_UTC | F_VALID | F_LAT | F_LON | F_NSAT | F_SID | F_ELE | F_AZI | F_SNR | F_RCR | F_MS;
    Sector first(BASIC);
    // Six records one second apart in the basic form. The third one (i == 2) carries rcr 0x8 where
    // the others carry 0x1, so the log holds one record with another reason value.
    for (int i = 0; i < 6; ++i)
    {
        Rec r;
        r.utc = 1700000000 + i;
        r.valid = 2;
        r.lat = 45.5 + i * 1e-4;
        r.lon = 7.25;
        r.speed = 50.0f;
        r.rcr = i == 2 ? 0x8 : 0x1;
        first.record(BASIC, r);
    }
    // The marker text is exactly 16 characters long, the length given beside it: four letters and
    // three groups of four.
    first.marker("NKVG-100+200 300", 16);
    // The entry with the new mask has to come before the record written in that form, since the
    // records ahead of it are in the basic form. The second sector starts again with the basic
    // one.
    first.entry(2, sats);
    Rec sat;
    sat.utc = 1700000100;
    sat.valid = 2;
    sat.lat = 45.6;
    sat.lon = 7.3;
    sat.satsInView = 12;
    sat.satsUsed = 7;
    sat.sats = {{1, 1, 10, 20, 30}, {2, 0, 11, 21, 31}};
    sat.rcr = 4;
    sat.ms = 900;
    first.record(sats, sat);
    Sector second(BASIC);
    Rec late;
    late.utc = 1700000200;
    late.valid = 2;
    late.lat = 45.7;
    late.lon = 7.4;
    late.rcr = 1;
    second.record(BASIC, late);

    // The leading four bytes have all bits set except the lowest one. After them one byte tells
    // the whole dump (0) from the padded form (1).
    const std::string fields = le32(0xFFFFFFFE);
    const std::string whole = str(dump({first, second}));
    // The padded form holds the first sector up to its last written byte.
    const std::vector<uint8_t>& sector = first.bytes();
    // The scan for the last written byte starts four bytes before the end of the sector, so
    // whatever stands in those four is never taken for data. It then goes back over 0xFF, the
    // value of erased flash, and the test for zero ends it when nothing else is found.
    size_t used = sector.size() - 4;
    while (used > 0 && sector[used - 1] == 0xFF)
        --used;
    const std::string front(sector.begin(), sector.begin() + static_cast<std::ptrdiff_t>(used));
    // Both targets get the same bytes, so a change to this layout has to suit the two of them.
    for (const char* target : {"log_dump", "mtk_chunk"})
    {
        seed(target, "two_sectors", fields + std::string(1, 0) + whole);
        seed(target, "padded", fields + std::string(1, 1) + front);
    }
}

void beacons()
{
    // A 180-byte header with the count 3 at its end (176), then three 64-byte gates. Gate 2 starts
    // at 308 and its last field at 308 + 60 ends at 372, the size of the file. The first gate has
    // kind 0 and the other two have 3.
    LeBytes b(180);
    b.put<int32_t>(0, 7).putText(8, "header name").put<int32_t>(176, 3);
    for (int i = 0; i < 3; ++i)
    {
        const size_t at = 180 + 64 * static_cast<size_t>(i);
        b.put<int32_t>(at, i == 0 ? 0 : 3).putText(at + 4, "gate").put<double>(at + 36, 24.1 + i * 0.001);
        b.put<double>(at + 44, 121.1).put<float>(at + 52, 90.0f).put<int32_t>(at + 56, 15).put<int32_t>(at + 60, 0xFF00);
    }
    // outsideReaders() reads this seed back by its name for the catalogue seeds; rename it in both
    // places.
    seed("bcnx", "three_gates", str(b));
    seed("dev_bcn_file", "closed", le32(3) + le32(50) + str(devBeaconFile(3, 0)));
    seed("dev_bcn_file", "open", le32(2) + le32(30) + str(devBeaconFile(2, 1)));
}

void json()
{
    // Goes beyond strict JSON with a single-quoted key, a bare key and both comment forms. The
    // line comment ends at the newline, so the closing brace after it still counts. The doubled
    // backslashes leave the escapes for the JSON reader to decode.
    seed("json", "document", std::string(1, 1) +
                                 "{\"name\": \"Home Ring\", 'id': 12, n: -3.5e2, \"list\": [1, 2.5, true, false, null],\n"
                                 " /* comment */ \"text\": \"a\\u00e9\\n\\t\\\"\", \"big\": 123456789012345 // end\n}");
    seed("json", "array", std::string(1, 0) + "[{\"a\": [[], {}]}, \"\\v\", 1e-3, -0]");
}

// An archive with any names at all, as a hostile sender would make it (minizip's own writer).
std::string rawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The 0 asks for a new archive, so a file already at this path is not added to.
    zipFile zf = zipOpen64(path.c_str(), 0);
    if (!zf)
        fuzz::fail("cannot create a zip seed");
    for (const auto& [name, data] : entries)
    {
        zip_fileinfo fi{};
        zipOpenNewFileInZip(zf, name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        // Results of the single entries are not looked at; only a failed open stops the seed. The
        // names go in as given, which is why this writer is used for names with ".." and for
        // absolute ones.
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the zip's central directory, so the file must not be read before this.
    zipClose(zf, nullptr);
    return readFile(path);
}

void zips()
{
    const std::string dir = fuzz::scratch() + "/zipsrc";
    fs::create_directories(dir);
    std::ofstream(dir + "/a.txt") << "the first file, stored";
    // 300 equal letters make this file shrink well when compressed, unlike the short a.txt.
    std::ofstream(dir + "/b.txt") << std::string(300, 'b') << "compressed";
    const std::string path = dir + "/z.zip";
    zqZipWriter_C* zip = nullptr;
    if (createZip(&zip, fuzz::wide(path).c_str()) != 0)
        fuzz::fail("cannot create a zip seed");
    zipAddFolder(zip, L"sub");
    zipAddFile(zip, L"sub/a.txt", fuzz::wide(dir + "/a.txt").c_str());
    zipAddFile(zip, L"b.txt", fuzz::wide(dir + "/b.txt").c_str());
    // The archive is complete only once it is closed; the read on the next line depends on that.
    // Zero from createZip above means success.
    closeZip(zip);
    std::string bytes = readFile(path);
    seed("unzip", "memory", std::string(1, 0) + bytes);
    seed("unzip", "file", std::string(1, 1) + bytes);
    // The first item marked encrypted in both headers, opened with a password.
    bytes[6] |= 1;
    // In a zip the flag word is at offset 6 of a local header, and the first local header starts
    // at byte 0. In a central entry it is at offset 8, after the signature and two version words.
    // Only the flag bit is set; the data itself stays unencrypted. The two seeds above were
    // written before this change to the bytes.
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    if (central != std::string::npos)
        bytes[central + 8] |= 1;
    seed("unzip", "password", std::string(1, 2) + bytes);
    // Three names that would lead out of the target folder, upward, by an absolute path and by
    // ".." after a folder, and one plain name beside them, so that an import with both kinds is
    // covered.
    seed("unzip", "names", std::string(1, 0) + rawZip(dir + "/names.zip", {{"../up.txt", "x"},
                                                                             {"/abs.txt", "y"},
                                                                             {"a/../../b.txt", "z"},
                                                                             {"ok/fine.txt", "fine"}}));
}

void tar()
{
    const std::string base = fuzz::scratch() + "/tarsrc";
    fs::create_directories(base + "/sub");
    std::ofstream(base + "/sub/a.txt") << "abc";
    std::ofstream(base + "/b.txt") << "second file";
    CFileTar tar;
    tar.setBaseFolder(fuzz::wide(base).c_str());
    tar.setComment("session backup");
    tar.addFolder(L"sub", "the folder");
    // This path uses a backslash although the file was made with a slash, so the seed also covers
    // an item given in the Windows form. The comments cover the filled and the empty case.
    tar.addFile(L"sub\\a.txt", "three bytes");
    tar.addFile(L"b.txt", "");
    const std::string archive = fuzz::scratch() + "/seed.tar";
    if (tar.write(fuzz::wide(archive).c_str()) != 0)
        fuzz::fail("cannot write the folder archive seed");
    seed("file_tar", "folder_and_files", readFile(archive));
}

void texts()
{
    // Three encodings with different line ends. The first has a character outside the 16-bit
    // range, which takes two UTF-16 units, and no line end after the last line. The second has a
    // UTF-8 mark, mixed line ends and an empty line. The third holds the single bytes E9 and EF,
    // which are not valid UTF-8 in these places.
    seed("text_files", "utf16", std::string(1, 0x10) + utf16(L"first line\r\nsecond \u00e9\r\n\U0001F3C1 flag\r\nlast"));
    seed("text_files", "utf8", std::string(1, 0x21) + "\xEF\xBB\xBFline one\nline \xC3\xA9 two\r\n\nend");
    seed("text_files", "narrow", std::string(1, 0x02) + "caf\xE9\r\nna\xEFve\n" + std::string(40, 'x'));
}

void xml()
{
    const std::wstring project = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                 L"<obPROJECT name=\"Home\" language=\"en\" poi=\"1\"/>\r\n";
    // The first byte is 1: 1 % 3 picks the project file's reader, and bit 2 is clear, so the rest
    // is used as it stands. That is why the text has to be UTF-16LE with its mark already.
    seed("xml", "project", std::string(1, 1) + utf16(project));
    seed("xml", "every_form",
         std::string(1, 2 | 4) +
             "<?xml version=\"1.0\"?>\n<project name=\"n\" kind=\"a\">\n\t<item id=\"1\">text<note>x</note>"
             "<a s=\"s\" f=\"1\" o=\"\" c=\"c\" p=\"p\" t=\"t\" n=\"5\"/></item>\n  <note/>\n</project>\n");
    // With the first byte 0 the UTF-8 bytes are not widened, so this seed is mainly for the plain
    // element tree, which runs on the raw bytes in every case.
    seed("xml", "kml", std::string(1, 0) +
                           "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document><Placemark>"
                           "<name>Gate \xC3\xA9</name><Point><coordinates>121.1,24.1,0</coordinates></Point>"
                           "</Placemark></Document></kml>\n");
}

void packages()
{
    // Two gate lines of six numbers, shared by the package texts and by the small package of text
    // parts further down. The summary and the road book come from the program's own writers, so
    // they follow a change of format there.
    const std::string gates = "0, 24.100000, 121.100000, 24.100100, 121.100100, 90.000000\r\n"
                              "2, 24.200000, 121.200000, 24.200100, 121.200200, 180.000000\r\n";
    SessList_S s = testenv::circuitSessionRow(L"Home Ring");
    const std::string summary = plat::wideToUtf8(makeSessionSummaryText(s, true, true, CString()).str());
    Roadbook_S rows[2];
    rows[0].name = L"Start";
    rows[1].name = L"Split";
    const std::string roadbook = plat::wideToUtf8(makeRoadbookText(rows, 2).str());
    // The parts are joined by "@@@@". Here the summary and road book are turned back to wide text
    // and stored as UTF-16 with a mark, while the gates stay narrow; the rally seed below keeps
    // all its parts as UTF-8.
    seed("package_texts", "circuit", std::string(1, 0) + utf16(plat::utf8ToWide(summary)) + "@@@@" + gates +
                                         "@@@@" + utf16(plat::utf8ToWide(roadbook)));
    SessList_S rally = s;
    rally.raceType = RACE_RALLY;
    seed("package_texts", "rally",
         std::string(1, 6) + summary + "@@@@" + gates + "@@@@" +
             plat::wideToUtf8(makeSessionSummaryText(rally, false, false, CString(L"Stage")).str()));

    fuzz::PackageEnv env;
    env.next();
    // The session needs a row in the list before it gets points, because the id returned here
    // opens its point store and names it to the export. An id below 1 means the insert failed.
    const int id = CSessListDb::getInstance()->insertSession(s);
    if (id < 1)
        fuzz::fail("cannot add the package seed's session");
    std::vector<WayPoint_S> points;
    // Twenty points at 25 a second: i / 25 stays 0, so all share one time, and ms goes from 0 to
    // 760 in steps of 40. With more than 25 points the seconds would go up and ms would start
    // again at 0.
    for (int i = 0; i < 20; ++i)
    {
        WayPoint_S p{};
        p.id = i + 1;
        p.rcr[0] = 'T';
        p.time = 1700000000 + i / 25;
        p.ms = (i % 25) * 40;
        p.lat = 24.1 + i * 1e-5;
        p.lon = 121.1 + i * 1e-5;
        points.push_back(p);
    }
    CSessDb db(id, L"model");
    db.insertWayPoints(points.data(), static_cast<int>(points.size()));
    // The box from 24.0 to 24.2 and 121.0 to 121.2 encloses the points, which run from 24.1 and
    // 121.1 to 0.00019 further on.
    db.setBoundary(24.2, 24.0, 121.2, 121.0);
    const std::string package = fuzz::scratch() + "/seed.lqzx";
    std::vector<CString> ids{CString(fuzz::wide(std::to_string(id)))};
    if (!exportSessionPackage(&ids, CString(fuzz::wide(package)), true, true))
        fuzz::fail("cannot export the package seed");
    seed("package_import", "circuit", std::string(1, 0) + readFile(package));
    // The text parts alone, as small seeds for the name and summary checks.
    seed("package_import", "texts",
         std::string(1, 6) + rawZip(fuzz::scratch() + "/texts.lqzx", {{"summary_0.txt", utf16(plat::utf8ToWide(summary))},
                                                                      {"bcn_0.bcn", gates},
                                                                      {"roadbook_0.txt", roadbook},
                                                                      {"sess_0.db", "not a database"},
                                                                      {"../summary_1.txt", summary}}));
}
// The device track-map list, the web service's answers and the session stores it hands over,
// the catalogue update, the KML track reader, the roadbook text, the reference coordinate fields
// and the map page's commands, as their tests know them.
void outsideReaders()
{
    // Covers the cases of a comparison: A differs with the higher number on the first side, B is
    // equal, C is only in the first list and D only in the second.
    seed("trackmap_list", "comparison", std::string(1, 1) + "A,5\r\nB,7\r\nC,1\r\n@@@@A,3\r\nB,7\r\nD,2\r\n");
    // Values at the edge: a negative number, an empty name, a name that climbs a folder, and
    // 18446744073709551615, the largest unsigned 64-bit number, after a space.
    seed("trackmap_list", "check_flow", std::string(1, 3) + "A,-1\r\n,4\r\n../B,9\r\n@@@@A, 18446744073709551615\r\n");
    // Both halves carry their own mark because they are split before being decoded. The name
    // differs only in case between them, A against a.
    seed("trackmap_list", "utf16", std::string(1, 1) + utf16(L"A,5\r\nB,7\r\n") + "@@@@" + utf16(L"a,1\r\n"));
    seed("trackmap_list", "full_copy", std::string(1, 0) + "A,5\r\nB,7\r\n@@@@");

    // The first entry has the full set of fields, and its Name is JSON text inside a JSON string,
    // hence the escaped quotes. The second has only a few fields, a status of -1 and a plain Name,
    // so missing fields are covered too.
    const std::string track = R"({"code":0,"data":{"1":{"id":"77","uid":"5","shared":"1","status":"1","type":"CT",)"
                              R"("CountryCode":"TW","timezone":"480","Label":"ring","Name":"{\"EN\":\"Ring\"}",)"
                              R"("lat":"25.0","lon":"121.0","BCNXFile":"https://example.org/ring.bcnx",)"
                              R"("boundary":"1,2,3,4","description":"d","uDate":"1700000000","expire":"0",)"
                              R"("cDate":"1600000000"},"2":{"id":"78","status":"-1","Label":"two","Name":"Two"}}})";
    const std::string session = R"({"code":0,"data":{"1":{"id":"901","uid":"44","track_id":"77",)"
                                R"("track_name":"Simple Lap","drag_type":"-1","log_model":"VX-K3100","lap_time":"61.5",)"
                                R"("SessFile":"@@/files/s.db","AnaFile":"@@/files/a.db","level":"-1"}}})";
    // The number is the answer kind and becomes the first byte of the seed. Kinds 0 to 2 share the
    // track body and kinds 3 and 4 the session body. Kind 11 is not JSON but lines of name and
    // value, with mixed line ends and one empty name.
    const std::pair<int, std::string> answers[] = {
        {0, track},
        {1, track},
        {2, track},
        {3, session},
        {4, session},
        {5, R"({"code":0,"data":{"1":{"cnt":"12"}}})"},
        {6, R"({"code":216,"access_token":"abc","user_id":"44","VerifyAcc":"yes"})"},
        {7, R"({"code":0,"data":{"1":{"gender":"1","Account":"a@b.c","Name":"Ann","locate":"TW",)"
            R"("language":"en","icon":"@@/files/me.PNG?x=1"}}})"},
        {8, R"({"code":0,"access_token":"renewed"})"},
        {9, R"({"code":0,"access_token":"t","user_id":"1","privilege":"{\"admin\":true}"})"},
        {10, R"({"code":0,"data":{"TW":"Taiwan","DE":"Germany"}})"},
        {11, "TRACK_PNG: ENABLE\r\nUSER_LOGIN: DISABLE\nOTHER: x\n: ENABLE\n"},
    };
    for (const auto& [kind, body] : answers)
        seed("web_answers", "kind" + std::to_string(kind), std::string(1, static_cast<char>(kind)) + body);

    // Comes from the file beacons() wrote, so beacons() has to run earlier in main. If it had not,
    // this would be empty without an error and the catalogue seeds would lack their gate file.
    const std::string bcnx = readFile(g_root + "/bcnx/three_gates");
    seed("catalogue_update", "new_catalogue",
         std::string(1, 1) + R"({"code":0,"data":{"1":{"id":"7","Label":"Ring","Name":"Home Ring","type":"CT",)"
                             R"("lat":"24.1","lon":"121.1","BCNXFile":"https://example.org/ring.bcnx","uDate":"200"},)"
                             R"("2":{"id":"8","Label":"../up","BCNXFile":"http://example.org/b.bcnx","uDate":"5"}}})" +
             "@@@@" + bcnx);
    seed("catalogue_update", "update",
         std::string(1, 2 | 4) + R"({"code":0,"data":{"1":{"id":"7","Label":"Ring","uDate":"300",)"
                                 R"("BCNXFile":"https://example.org/ring.bcnx"}}})" + "@@@@" + bcnx);

    const std::string stores = fuzz::scratch() + "/stores";
    // The two stores are made in a block of their own, so both objects are gone before their files
    // are read below.
    fs::create_directories(stores);
    {
        CSessDb points(CString(fuzz::wide(stores + "/s.db")));
        points.setBoundary(30.2, 30.0, 120.4, 120.0);
        CSessAnaDb analysis(CString(fuzz::wide(stores + "/a.db")));
        Beacon_S gate{};
        gate.lat = 30.1;
        gate.lon = 120.2;
        gate.heading = 90;
        gate.width = 20;
        analysis.insertBeacon(gate);
    }
    const std::string sess = readFile(stores + "/s.db");
    const std::string ana = readFile(stores + "/a.db");
    // The size of the first store goes in front as four bytes, since nothing else in the seed
    // marks where it ends and the second begins. Both seeds hold the same stores and differ in the
    // first byte only.
    for (uint8_t pick : {0, 1})
        seed("web_session_store", "stores" + std::to_string(pick), std::string(1, static_cast<char>(pick)) +
                                                                       le32(static_cast<uint32_t>(sess.size())) + sess + ana);

    // The coordinate lists mix spaces, tabs and both line ends, leave out the height in some
    // points and have one longitude of 200, beyond the valid 180. The next seed adds signs,
    // exponents, a huge height and "nan".
    seed("kml_track", "lines_and_points",
         "<?xml version=\"1.0\"?><kml xmlns=\"http://earth.google.com/kml/2.0\"><Document><Folder><Placemark>"
         "<name>Lap</name><LineString><coordinates>121.5,25.0,10 121.6,25.1 200,25,0\n\t121.7,25.2,-1\r\n121.8,25.3"
         "</coordinates></LineString></Placemark></Folder><Placemark><name>Flag</name><Point><coordinates>\n"
         "8.5,47.25,400 9,48</coordinates></Point></Placemark></Document></kml>");
    seed("kml_track", "utf8_names",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document><Placemark><name>Gate \xC3\xA9</name>"
         "<Point><coordinates>+121.1,-24.1,1e3</coordinates></Point></Placemark><Placemark><LineString><coordinates>"
         "1,2,1e300 1,2.1,nan</coordinates></LineString></Placemark></Document></kml>\n");

    // The middle row gets no note, so the written text has an empty one between two filled ones.
    Roadbook_S rows[3];
    rows[0].name = L"Start";
    rows[0].note = L"flag \u00e9";
    rows[1].name = L"Split";
    rows[2].name = L"Finish";
    rows[2].note = L"end";
    const std::string roadbook = plat::wideToUtf8(makeRoadbookText(rows, 3).str());
    seed("roadbook", "written", std::string(1, 1) + roadbook + "@@@@renamed");
    seed("roadbook", "utf16", std::string(1, 4 | 2) + utf16(plat::utf8ToWide(roadbook)) + "@@@@a note \xC3\xA9");
    seed("roadbook", "short", std::string(1, 3) + "only]},{[one\r\n]},{[\r\n" + "@@@@");

    // The decimal seed has two lines. The other leaves these two empty and goes on with six more,
    // two groups of three; its last values have leading spaces and a letter after the number.
    seed("ref_coordinate", "decimal", std::string(1, 1) + "45.5\n-122.25\n");
    seed("ref_coordinate", "dms", std::string(1, 0) + "\n\n-23\n30\n15.5\n121\n  7\n1e1x");

    seed("map_commands", "sequence",
         "cmd:onInitLayout\ncmd:GenerateData\ncmd:onAfterInitGData\ncmd:LapAnalysisMoveLapPnt:@ID@:24.1:120.5\n"
         "cmd:mapMouseMove:1:2\ncmd:LapAnalysisRemoveLapPnt:@ID@\ncmd:RefreshStatus:1:2:3:4:5:6\n::cmd::onInitLayout:\n"
         "cmd:ShowOfflineMap\ncmd:MapEditor:1\ncmd:ReloadGoogleMapPage\ncmd:GenerateData");
}

// The readers of the device links, the photos and the stores read at start.
void sentences()
{
    std::string port;
    for (const char* body : {"PNKV001,NKV_671", "GPGGA,1,2", ",,", "PMTK182,8,00000000,FFFFFFFF"})
    {
        char framed[kSentenceBufferSize];
        // frameSentence builds the sent form of the body in the buffer and returns its length.
        // Bodies for which it returns zero or less are left out, and the copy goes by that length,
        // not by a closing zero.
        const int n = frameSentence(body, framed);
        if (n > 0)
            port += std::string(framed, static_cast<size_t>(n));
    }
    // Input that is not framed as it should be: text without a dollar sign, a checksum in small
    // letters and two sentences without a checksum, the last cut short in its name.
    port += "junk\r\n$A,B*2f\r\n$PNKV001,X\r\n$PNKV00\r\n";
    seed("sentences", "whole", std::string(1, 0) + std::string(1, 0) + port);
    seed("sentences", "pieces", std::string(1, 7) + std::string(1, 1) + port);
}

// The reply is FF, the group, a 16-bit length with the high byte first, the status and the
// payload. The length counts the status as well: a payload of 4 bytes gives 00 05. A payload above
// 65534 bytes does not fit that length.
std::string wifiReply(uint8_t group, uint8_t status, const std::string& payload)
{
    const size_t n = 1 + payload.size();
    return std::string{'\xFF', static_cast<char>(group), static_cast<char>(n >> 8), static_cast<char>(n)} +
           static_cast<char>(status) + payload;
}

// Most significant byte first, the opposite of le32(): 2 becomes 00 00 00 02.
std::string be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// A session file as the device sends it: the announcement, the data packets, the end.
std::string wifiFile(const std::string& content)
{
    // Status 7 announces the number of packets (2), two packets with status 8 follow, and status 3
    // with no payload ends the file. Each packet starts with five bytes, all 0 in the first and
    // all 1 in the second. The split rounds down, so 13 characters would go as 6 and 7; change the
    // 2 if the number of packets changes.
    std::string out = wifiReply(0xFB, 7, be32(2));
    out += wifiReply(0xFB, 8, std::string(5, '\0') + content.substr(0, content.size() / 2));
    out += wifiReply(0xFB, 8, std::string(5, '\1') + content.substr(content.size() / 2));
    return out + wifiReply(0xFB, 3, "");
}

void wifi()
{
    // The literals are split after each zero because a digit directly after \0 would be read as
    // part of the octal escape.
    std::string info = wifiReply(0xFC, 1, std::string("LT-3100\0" "0.03.56\0" "1.02\0" "7\0", 21));
    info += wifiReply(0xFC, 5, "My Logger\r\nsecond line\r\n");
    std::string list;
    for (const char* name : {"23071401", "23071502"})
    {
        float best = 61.25f;
        uint32_t bits = 0;
        // The float's bits are copied into an integer so that be32() can turn the byte order:
        // 61.25 is 0x42750000 and is sent as 42 75 00 00.
        std::memcpy(&bits, &best, sizeof bits);
        // With braces the numbers are single bytes: {0, 3} gives the two bytes 0 and 3. In round
        // brackets the first number would be a count.
        list += wifiReply(0xFB, 1, std::string{0, 2, 0, 0} + name + std::string{0, 3} + be32(bits));
    }
    list += wifiReply(0xFB, 3, "");
    // Four files, points and data for each of the two sessions in the list above, in that order.
    const std::string files = wifiFile("session points") + wifiFile("session data") + wifiFile("second points") +
                              wifiFile("second data");
    seed("wifi_replies", "read_and_download", std::string(1, 0) + info + list + list + files);
    seed("wifi_replies", "empty_lists",
         std::string(1, 0) + info + wifiReply(0xFB, 1, std::string(2, '\0')) + wifiReply(0xFB, 3, ""));
    seed("wifi_replies", "update_list", std::string(1, 1) + wifiFile("tag,version\r\nHOME,3\r\n"));
}

void exifText()
{
    // The values cover what a split at the colon has to get right: a date with colons in it, a
    // model name that itself holds "Model: X", a negative number and a last line with no colon.
    // Only the first line ends with CR LF.
    seed("exif_text", "listing",
         "Date/Time Original              : 2023:07:14 09:30:12\r\n"
         "GPS Latitude                    : -33.8568\n"
         "GPS Longitude                   : 151.2153\n"
         "Exposure Time                   : 0.004\n"
         "Make                            : Maker Co\n"
         "Camera Model Name               : Model: X\n"
         "Flash                           : 9\n"
         "Focal Length                    : 4.5\n"
         "F Number                        : 2.8\n"
         "ISO                             : 200\n"
         "Exposure Compensation           : -0.7\n"
         "Orientation                     : 6\n"
         "Image Width                     : 4000\n"
         "Image Height                    : 3000\n"
         "Unknown Tag\n");
}

void photoTags()
{
    seed("photo_tags", "tagged", std::string(1, 0) + fuzz::taggedJpeg());
    seed("photo_tags", "turned", std::string(1, 5) + fuzz::taggedJpeg());
    seed("photo_tags", "plain", std::string(1, 1) + fuzz::taggedJpeg(false));
}

void tokenFile()
{
    seed("token_file", "own", std::string(1, 1) + "4711\nab12-CD34.token");
    // The characters after the number take two, three and four bytes in UTF-8, so each length
    // above one is covered once.
    seed("token_file", "wide", std::string(1, 1) + "4711\n\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x8F\x81");
    seed("token_file", "open_to_group", std::string(1, 0x08) + "4711\nab12");
    seed("token_file", "link", std::string(1, 0x81) + "4711\nab12");
}

void deviceTracks()
{
    // All seeds of this function use this one file of three gates. Their layout is the selector
    // byte, the device's record, the gate file and the path it is stored under, with "@@@@"
    // between them.
    const std::string gates = str(devBeaconFile(3, 0));
    LeBytes k3100(100);
    k3100.put<int32_t>(24, 3).putText(32, "TRACK01").put<int32_t>(96, 30);
    seed("dev_track_beacons", "k3100", std::string(1, 0) + str(k3100) + "@@@@" + gates + "@@@@BEACON/USER/TRACK01.BIN");
    LeBytes k3100p(1140);
    k3100p.put<int32_t>(1064, 3).putText(1072, "TRK03").put<int32_t>(1136, 40);
    // The record names the track in capitals and the stored path has it in small letters, so this
    // seed depends on how the lookup treats case.
    seed("dev_track_beacons", "k3100p", std::string(1, 1) + str(k3100p) + "@@@@" + gates + "@@@@C_BEACON/USER/trk03.bin");
    // Both seeds store the same file, BCN06.BIN. The record names it in the first; in the second
    // it names BCNLINK, which is no file in the seed.
    for (const char* name : {"BCN06", "BCNLINK"})
    {
        LeBytes k5200(1164);
        k5200.put<int32_t>(1064, 1).putText(1096, name).put<int32_t>(1160, 50);
        seed("dev_track_beacons", std::string("k5200_") + name,
             std::string(1, 2) + str(k5200) + "@@@@" + gates + "@@@@c_beacon/shared/BCN06.BIN");
    }
    LeBytes rally(84);
    rally.put<int32_t>(40, 3).putText(44, "RALLY01.bcn");
    seed("dev_track_beacons", "rally", std::string(1, 3) + str(rally) + "@@@@" + gates + "@@@@RALLY01.bcn");
    // The new name is longer than the one it overwrites (13 characters against 11), so nothing of
    // the old text stays behind it. The stored file keeps the name RALLY01.bcn.
    rally.putText(44, "RALLYLINK.bcn");
    seed("dev_track_beacons", "rally_link", std::string(1, 3) + str(rally) + "@@@@" + gates + "@@@@RALLY01.bcn");
}

void photoProject()
{
    const std::string folder = fuzz::scratch() + "/photoseed";
    CPhotoProject project;
    if (!project.open(CString(fuzz::wide(folder))))
        fuzz::fail("cannot make the photo project seed");
    // The photo paths are built on a placeholder folder, which keeps the scratch folder of this
    // run out of them.
    const std::wstring photos = fuzz::wide(fuzz::kPhotoFolderPlaceholder);
    hxlCreateFile(project.getDoc(), L"a.jpg", (photos + L"/a.jpg").c_str(), hxlFile_C::kindPhoto, L"caption", nullptr);
    hxlCreateFile(project.getDoc(), L"gone.jpg", (photos + L"/gone.jpg").c_str(), hxlFile_C::kindPhoto, nullptr, nullptr);
    hxlCreateFile(project.getDoc(), L"c.jpg", (photos + L"/c.jpg").c_str(), hxlFile_C::kindPhoto, nullptr, nullptr);
    hxlCreateFile(project.getDoc(), L"b.mp4", (photos + L"/b.mp4").c_str(), hxlFile_C::kindMedia, nullptr, nullptr);
    // The project is closed before its two files are read, so that what they hold is final.
    project.close();
    seed("photo_project", "four_records",
         readFile(folder + "/obuser.obx") + "@@@@" + readFile(folder + "/obuser.poi"));
}
// The block logger's dump, the EPO file, the drive logger's settings record, a track's gate file,
// the report pages' commands and the WiFi page's track-map package.
void deviceFilesAndGates()
{
    const std::vector<uint8_t> block = blockfixture::block({blockfixture::kMunich, blockfixture::kMunich});
    const std::string whole(block.begin(), block.end());
    // Two zero bytes stand in front of the whole block, two bytes of 1 in front of the second
    // form, which has only the block's first 200 bytes.
    seed("block_dump", "one_block", std::string(2, '\0') + whole);
    seed("block_dump", "sector_form", std::string(1, 1) + std::string(1, 1) + whole.substr(0, 200));

    std::string epo;
    // Seven records of 60 bytes make 420. The cut at 150 leaves two whole records and half of the
    // third.
    for (int i = 0; i < 7; ++i)
    {
        LeBytes r(60);
        r.put<uint8_t>(0, static_cast<uint8_t>(0x40 + i)).put<uint8_t>(1, 0x2A).put<uint8_t>(10, 0x10);
        epo += str(r);
    }
    seed("epo_file", "seven_records", epo);
    seed("epo_file", "cut_record", epo.substr(0, 150));

    LeBytes cfg(96);
    cfg.put<int16_t>(6, -5).put<uint32_t>(8, 3).put<uint8_t>(32, 1).put<uint8_t>(35, 1);
    cfg.put<float>(40, 12.5f).put<uint32_t>(44, 600).put<uint32_t>(92, 384);
    seed("system_cfg", "whole", str(cfg));
    // Ten bytes end in the middle of the 32-bit number at offset 8, so the record is cut within a
    // field and not between two.
    seed("system_cfg", "short", str(cfg).substr(0, 10));

    // The first line has six numbers; the second lacks the last one.
    const std::wstring gates = L"0, 48.0002000000, 10.9990000000, 48.0002000000, 11.0010000000, 0.0000000000\r\n"
                               L"3, 48.0004000000, 10.9990000000, 48.0004000000, 11.0010000000\r\n";
    seed("gate_lines", "utf16", utf16(gates));
    // Two bytes of mark and 50 characters of two bytes. The first 48 characters are the first four
    // numbers with their separators, so the text ends after the "11" of the fifth.
    seed("gate_lines", "cut_in_a_number", utf16(gates).substr(0, 2 + 2 * 50));
    seed("gate_lines", "device_header", "2,3\r\n0, 48.0, 11.0, 48.0002, 11.0, 90.5\r\n");

    seed("report_commands", "both_pages",
         "cmd:SetMinLapTime:65\ncmd:ShowIgnoreLap\ncmd:goToMap:1:100:2\ncmd::SetRefLap\n"
         "cmd:updateWeight\ncmd:SetMinLapTime:-5x\nhttp://example.org/cmd:x\n");

    const std::string dir = fuzz::scratch() + "/trackmap";
    fs::create_directories(dir);
    // Against the older list after "@@@@", one track has a newer date and the other is not in it,
    // so both count as changed. The archive also has an entry whose name leads out of the folder.
    seed("trackmap_package", "two_changed",
         rawZip(dir + "/TrackMap.zip", {{"TrackMap/UpdateList.csv", "DE_Hockenheim,20240101\r\nIT_Monza,20240301\r\n"},
                                       {"TrackMap/DE_Hockenheim/map.bin", "map"},
                                       {"../outside.txt", "x"}}) +
             "@@@@" + "DE_Hockenheim,20230101\r\n");
}
// What a serial logger answers: every reply of the command set, framed, after each query.
void serialReplies()
{
    // All replies go into one stream, and all the seeds made from it share that stream. The order
    // of the list is thus the order in which the replies are met.
    std::string all;
    for (const char* body :
         {"PMTK182,3,9,1C2017", "PMTK182,3,8,0001F000", "PMTK182,3,10,00000123", "PMTK182,3,6,1",
          "PMTK182,3,2,0000003F", "PMTK182,3,3,10", "PMTK182,3,4,0", "PMTK182,3,5,0", "PMTK705,AXN_1.0,1234",
          "PMTK707,7,2000,100000,2001,200000,0,0,0,0", "PMTK500,1000,0,0,0,0", "PNKV001,MODE,1",
          "PNKV001,K2700MZ,10,0,0,0,0,0", "PNKV002,0,My Logger", "PNKV003,0,1", "PNKV004,0,1", "PNKV005,1,0",
          "PNKV011,1,1,0,0,0,20,80", "PNKV014,2,20240101,080000,60,20240102,090000,30",
          "PNKV015,1,1,080000,60", "PNKV020,0,120,5", "PNKV760,0,T-1D-1S-1A0V0", "PNKV770,0,7,1",
          "PNKV770,0,11,0", "PNKV821,0,1", "PNKVK2800B,0,1,0,1,10.5,3,20.5,4,30.5,5,40.5,6",
          "PNKVK2800B,8,0,1,1", "PNKV182,3,9,1C2017", "PNKV182,3,8,100", "PNKV182,3,10,20"})
    {
        char framed[kSentenceBufferSize];
        const int n = frameSentence(body, framed);
        if (n > 0)
            all += std::string(framed, static_cast<size_t>(n));
    }
    const struct
    {
        const char* name;
        uint8_t model;
        uint8_t ask;
    } seeds[] = {
        {"standard_settings", 0, 0}, {"options_settings", 1, 0}, {"intervals_settings", 3, 0},
        {"one_sentence_settings", 5, 0}, {"alt_settings", 7, 0}, {"single_queries", 0, 1},
        {"alt_single_queries", 7, 1}, {"lists_and_options", 2, 2},
    };
    // Two selector bytes, the model and what to ask, stand before the stream; the braces make them
    // two bytes.
    for (const auto& s : seeds)
        seed("serial_replies", s.name, std::string{static_cast<char>(s.model), static_cast<char>(s.ask)} + all);
    // Cutting at a third of the length will usually end inside a sentence. The junk after it has a
    // control byte, a checksum of 00 and a sentence that starts with three dollar signs.
    seed("serial_replies", "cut_and_junk",
         std::string{0, 0} + all.substr(0, all.size() / 3) + "\x01$PMTK182,3,9*00\r\n$$$,,,\r\n");
}
// The old track package: two riders' tracks as the program's own export packs them.
void lqzPackages()
{
    const std::string projects = testenv::makeTempDir("db.v5");
    getHxlLib().init(CString(fuzz::wide(testenv::makeTempDir("program"))));
    getHxlLib().setProjectsFolder(CString(fuzz::wide(projects + "/")));
    int err = 0;
    // A failure here or at one of the returns below leaves the function without writing the
    // lqz_import seeds, and main goes on with the rest.
    if (!getHxlLib().createProject(L"SportProjIndex", &err) || !getTrackType())
        return;
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* rider = mgr->createUser(L"Rider", true);
    rider->setDeviceName(L"LT-1");
    std::vector<const hxlLine_C*> lines;
    for (int t = 0; t < 2; ++t)
    {
        const std::string name = "TrackFile_" + std::to_string(900 + t);
        const std::string folder = projects + "/" + name + "/";
        fs::create_directories(folder);
        {
            // The project lives only in this inner block, so it is gone before openTrackDb opens
            // the same track again by its name.
            zqUserProject_C project;
            hxlDoc_C* doc = project.create(fuzz::wide(folder).c_str(), 0);
            if (!doc)
                return;
            hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
            hxlLine_C* line = hxlCreateLine(doc, fuzz::wide(name).c_str(), type, nullptr, nullptr);
            hxlFileTime_S start{};
            // The second track starts an hour after the first, and the points are one second
            // apart, so the two tracks do not overlap in time.
            start.setUnixTime(1700000000 + 3600 * t, 0);
            for (int i = 0; i < 12; ++i)
            {
                hxlFileTime_S ft{};
                ft.setUnixTime(1700000000 + 3600 * t + i, 0);
                // The 64-bit time is handed over as two 32-bit halves, the high one first. The
                // line's time range below is set the same way, from the time of the first point.
                const uint64_t v = ft.value();
                hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(0, 0),
                                         zqGeoPoint_C(8.0 + i * 1e-4, 47.0 + t + i * 5e-5, 400.0 + i), nullptr,
                                         nullptr, false, 0, 0, hxlWayPointValues_S{}, static_cast<uint32_t>(v >> 32),
                                         static_cast<uint32_t>(v), 30.0 + i, 0, 0, 0);
            }
            const uint64_t first = start.value();
            line->setTimeRange(static_cast<uint32_t>(first >> 32), static_cast<uint32_t>(first));
            // Flushes what was inserted while the document is still there, because the reopened
            // track reads it from the store.
            doc->getDb()->flush();
        }
        hxlDoc_C* db = CSportTrack::openTrackDb(CString(fuzz::wide(name)));
        utList_C found;
        // The count is tested before the head of the list is used, which needs at least one line.
        if (!db || db->listLines(found, nullptr, true) < 1)
            return;
        CSportTrack* track = createTrackFromLine(static_cast<hxlLine_C*>(found.headPosition()->item), rider,
                                                 CString(fuzz::wide(name)), 1, 0);
        // A track that could not be made is left out, so the package may hold fewer than two.
        if (track)
            lines.push_back(track->getLineObject());
    }
    const std::string zip = fuzz::scratch() + "/tracks.lqz";
    if (!exportTrackPackage(CString(fuzz::wide(zip)), lines))
        return;
    const std::string bytes = readFile(zip);
    seed("lqz_import", "two_tracks_circuit", std::string(1, 1) + bytes);
    seed("lqz_import", "two_tracks_drag", std::string(1, 3) + bytes);
    seed("lqz_import", "cut", std::string(1, 1) + bytes.substr(0, bytes.size() * 2 / 3));
    // Comes last because the exported lines belong to tracks made for this manager's rider.
    mgr->close();
}
// What the online updates read from a lap timer's drive: its model, firmware and track-map
// files in the names, encodings and line ends the tests know.
void deviceFirmwareFiles()
{
    // 3333 is 13 * 256 + 5, so byte 50 is 5 and byte 51 is 13, the low byte first. The seed made
    // with substr(0, 51) below keeps the first of them and loses the second.
    std::string cfg(52, '\0');
    cfg[50] = static_cast<char>(3333 & 0xFF);
    cfg[51] = static_cast<char>(3333 >> 8);
    seed("dev_fw_versions", "p2", std::string(1, 2 | 4) + "FW:1.9\r\nVX-K3100P P for identification\r\n@@@@" + cfg +
                                      "@@@@20230101\r\nignored\r\n");
    // The shift binds tighter than the or in these selectors: 1 << 3 is 8, and 4 | 2 << 3 below is
    // 4 + 16 = 20. The text has a line repeated with another value and lines that only resemble
    // the expected ones.
    seed("dev_fw_versions", "logger_utf16",
         std::string(1, 1 << 3) +
             utf16(L"for identification VX-K3100\r\nHB-7500RR logger for identification\r\nVersionBL:   1.5\r\n"
                   L"VersionAP:   2.0\r\nVersionAP:   2.1\r\nVersionBLE:x1.2\r\n:VersionBL:   9\r\n") +
             "@@@@@@@@");
    // The date is a literal of its own because its digits directly after \xBF would be read as
    // part of that hex escape.
    seed("dev_fw_versions", "parts",
         std::string(1, 4 | 2 << 3) +
             "VX-5200RR for identification\r\nBoot Version: 1.0\r\nAP Version: 2.0\r\nWireless Version: W1\r\n"
             "Font Version: 12\r\nGPS Version: ABCD1.2\r\n AP Version: 9\r\n@@@@@@@@\xEF\xBB\xBF"
             "20240101\r\n");
    seed("dev_fw_versions", "single_unknown_and_cut",
         std::string(1, 2 | 3 << 3) + "1.2.3\nVX-9999 for identification\nVX-K3100 for identification\r" + "@@@@" +
             cfg.substr(0, 51) + "@@@@");
    seed("dev_fw_versions", "no_device_file", std::string(1, 1 | 4) + "@@@@@@@@20200101");
}
// The session tree's category names: both encodings, a short line, an empty and a missing file.
void categoryNames()
{
    // The first line has an empty name in the middle and a comma at its end, and a second line
    // follows that is not part of the names. The narrow seed adds spaces round a name, a run of
    // commas and one field more after it.
    seed("category_names", "utf16", std::string(1, 0) + utf16(L"Track days,Club,,Race,Drift \u00e9,\r\nsecond,line"));
    seed("category_names", "narrow", std::string(1, 0) + "caf\xE9, Kart ,,,,,,extra\r\nnext");
    seed("category_names", "few_fields", std::string(1, 0) + utf16(L"A,B"));
    seed("category_names", "empty", std::string(1, 0));
    // The body is as empty as in the seed above; only the first byte tells a missing file from an
    // empty one.
    seed("category_names", "missing", std::string(1, 1));
}
// Photos to turn: tagged with either turning orientation, untagged, with partial blocks in each
// sampling, progressive, and cut.
void photoTurns()
{
    const std::string tagged = fuzz::taggedJpeg();
    seed("jpeg_turn", "orientation6", std::string(1, 0) + tagged);
    seed("jpeg_turn", "orientation8", std::string(1, 0) + fuzz::taggedJpeg(true, 8));
    seed("jpeg_turn", "plain_counter", std::string(1, 1) + fuzz::plainJpeg(16, 8));
    // Blocks are 16 by 16 pixels with 4:2:0 sampling, so neither 21 nor 13 is a whole number of
    // them. For the grey photo they are 8 by 8, and 9 and 17 each go one pixel over. With 4:2:2
    // they are 16 by 8, and 12 fits neither.
    seed("jpeg_turn", "partial_blocks_420", std::string(1, 3) + fuzz::plainJpeg(21, 13, TJSAMP_420));
    seed("jpeg_turn", "progressive_grey", std::string(1, 3) + fuzz::plainJpeg(9, 17, TJSAMP_GRAY, TJFLAG_PROGRESSIVE));
    seed("jpeg_turn", "narrow_422", std::string(1, 1) + fuzz::plainJpeg(12, 40, TJSAMP_422));
    seed("jpeg_turn", "cut", std::string(1, 0) + tagged.substr(0, tagged.size() * 3 / 4));
}
// The MD5 checksum the service names for some bytes.
std::string md5Of(const std::string& bytes)
{
    // One scratch file is written anew on every call. The stream is closed at the end of its
    // statement, so the digest is taken over the complete content.
    const std::string path = fuzz::scratch() + "/digest";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return plat::wideToUtf8(fileMd5Hex(fuzz::wide(path)));
}
// The update answers of each request with the files they name, proven and not.
void updateAnswers()
{
    const std::string installer = "installer v2";
    // The service may name a checksum in small letters.
    std::string lower = md5Of(installer);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string app = R"({"code":0,"application":{"ver":"4.0.1","chksum":")" + lower + "\"}}";
    // The number is the request kind and becomes the first byte. Kind 0 carries the real checksum
    // of the installer text; the short checksums in the others match no file.
    const std::pair<int, std::string> answers[] = {
        {0, app},
        {1, R"({"application":{"ver":"3.99.831","chksum":"AB"}})"},
        {2, R"({"FW":{"ver":"1.10","chksum":"AB"},"trackmap":{"release":"20240131","chksum":"CD"}})"},
        {3, R"({"trackmap":"20240131","trackmap_Chk":"EF"})"},
        {4, R"({"FW":{"ver":"1.10","chksum":"AB"}})"},
        {5, R"({"BL_Ver":"1.1","FW_Ver":"2.1","BE_Ver":"1.3","BL_Chk":"a","FW_Chk":"b","BE_Chk":"c"})"},
        {6, R"({"BL_Ver":"1.1","AP_Ver":"2.1","FONT_Ver":"13","BL_Chk":"a","AP_Chk":"b","FONT_Chk":"c"})"},
        {7, "42\r\n"},
    };
    for (const auto& [kind, body] : answers)
        seed("update_answers", "kind" + std::to_string(kind), std::string(1, static_cast<char>(kind)) + body);
    // Eight signs are two separators with an empty part between them. The mismatch seeds keep the
    // checksum of "installer v2" but bring "installer v3", so the comparison has to fail.
    seed("update_answers", "menu_installer", std::string(1, 8) + app + "@@@@@@@@" + installer);
    seed("update_answers", "menu_installer_mismatch", std::string(1, 8) + app + "@@@@@@@@installer v3");
    seed("update_answers", "check_installer", std::string(1, 9) + app + "@@@@@@@@" + installer);
    seed("update_answers", "check_installer_mismatch", std::string(1, 9) + app + "@@@@@@@@installer v3");
    const std::string firmware = "firmware image";
    const std::string fw = md5Of(firmware);
    const std::string single = R"({"FW":{"ver":"1.10","chksum":")" + fw + R"("},"trackmap":{"release":"1","chksum":""}})";
    // Devices 0 to 5 are stored as kinds 10 to 15, after the ten kinds above. The first three get
    // the same answer with the firmware's true checksum; device 3 gets version numbers only, with
    // no file.
    for (int device = 0; device < 3; ++device)
        seed("update_answers", "device" + std::to_string(device), std::string(1, static_cast<char>(10 + device)) +
                                                                        single + "@@@@@@@@" + firmware);
    seed("update_answers", "device3", std::string(1, 13) + R"({"BL_Ver":"1.1","FW_Ver":"1.0","BE_Ver":"1.0"})");
    // Only BL_Chk is the checksum of the firmware text. FONT_Chk is that of the installer, so the
    // same file passes for one part and fails for the other.
    const std::string parts = R"({"BL_Ver":"1.1","AP_Ver":"1.0","FONT_Ver":"2","BL_Chk":")" + fw +
                              R"(","FONT_Chk":")" + lower + "\"}";
    for (int device = 4; device < 6; ++device)
        seed("update_answers", "device" + std::to_string(device),
             std::string(1, static_cast<char>(10 + device)) + parts + R"(@@@@{"trackmap":"2","trackmap_Chk":"x"}@@@@)" +
                 firmware);
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is taken; otherwise nothing is written and the exit code is 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus root>\n");
        return 2;
    }
    // Made absolute so that the corpus stays in the same place should the working directory change
    // during the run.
    g_root = fs::absolute(argv[1]).string();
    fuzz::home();
    binLog();
    sessionHeaders();
    storageFiles();
    dumps();
    // Has to stay before outsideReaders(), which uses one of its seeds.
    beacons();
    json();
    zips();
    tar();
    texts();
    xml();
    packages();
    outsideReaders();
    sentences();
    serialReplies();
    wifi();
    exifText();
    photoTags();
    tokenFile();
    deviceTracks();
    photoProject();
    deviceFilesAndGates();
    lqzPackages();
    deviceFirmwareFiles();
    categoryNames();
    photoTurns();
    updateAnswers();
    return 0;
}
