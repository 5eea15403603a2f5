/*
 * Exchanges files with the device over the connected socket: firmware, track, AGPS and name files
 * go up, session files and the track list come down. An upload passes through uploadFile(), which
 * announces the file, has a worker thread send it in numbered chunks and waits for that thread up
 * to a deadline; where the file needs a path of its own, moveFile() then moves it from the
 * device's temp.bin. A download passes through downloadInto(), which collects the data packets in
 * a working file and renames it at the end. The entry points hold m_mutex for their whole
 * exchange, and it is recursive because they call each other. The worker reports back through
 * flags under m_uploadMutex.
 */
#include "TcpSocketConnect.h"

#include "DevClock.h"
#include "DeviceNameFile.h"
#include "GuiServices.h"
#include "RegistrySetting.h"
#include "TcpSocketLog.h"
#include "WifiReplies.h"

#include "Platform/CodePage.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <thread>
#include <wctype.h>

using wifilink::log;

namespace
{
// The wait for an upload grows by one second for each started block of this size; see the deadline
// in uploadFile().
constexpr uint64_t kUploadAllowanceBytes = 64 * 1024;
// Chunks go out in batches of this many bytes: the device answers none of them.
constexpr size_t kChunkBatchBytes = 64 * 1024;

std::string narrow(const CString& text)
{
    std::string out;
    codepage::fromWide(text.GetString(), codepage::ansi, '?', out);
    return out;
}

bool fileSize(const std::string& path, uint64_t& size)
{
    // The error_code overload reports a vanished or unreadable file through ec instead of
    // throwing, so the caller can log it and return 0.
    std::error_code ec;
    size = std::filesystem::file_size(path, ec);
    return !ec;
}

// Text that goes into a local path: letters, digits and the few marks device names use.
bool isPlainName(const CString& text, const wchar_t* marks)
{
    if (text.IsEmpty() || text.GetLength() > 64)
        return false;
    for (wchar_t c : text.str())
    {
        // iswalnum() depends on the locale and may accept accented letters, so the range test
        // limits the text to ASCII first. Both callers pass only "-_" as marks, so a dot or a
        // slash is refused and the text cannot lead into another folder.
        const bool ascii = c < 0x80;
        if (!ascii || !(iswalnum(static_cast<wint_t>(c)) || wcschr(marks, c)))
            return false;
    }
    return true;
}

// BCN<digits>.BIN in any letter case; the device keeps it upper-case.
bool userTrackDeviceName(const CString& path, CString& name)
{
    const std::wstring full = path.str();
    // Either separator is accepted, and a path without one is taken whole as the file name.
    const size_t slash = full.find_last_of(L"/\\");
    std::wstring file = slash == std::wstring::npos ? full : full.substr(slash + 1);
    for (wchar_t& c : file)
        c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
    // Eight characters is the shortest match, as in BCN1.BIN. The length test has to come first
    // because size() - 4 would wrap on a very short name, and it also guarantees at least one
    // digit for the loop below: BCN.BIN has seven characters and is refused.
    if (file.size() < 8 || file.compare(0, 3, L"BCN") != 0 || file.compare(file.size() - 4, 4, L".BIN") != 0)
        return false;
    for (size_t i = 3; i < file.size() - 4; ++i)
    {
        if (file[i] < L'0' || file[i] > L'9')
            return false;
    }
    name = CString(file);
    return true;
}
} // namespace

// Returns m_nUploadDone, which the worker sets to 1 only after the device has confirmed the whole
// file. Chunks follow only once the device has answered the announcement with 1 in byte 5. m_mutex
// stays held until the worker is joined, so another thread entering through a method that locks it
// cannot put a request between the chunks.
int CTcpSocketConnect::uploadFile(uint8_t uploadKind, const CString& path)
{
    static const wchar_t* const where = L"CTcpSocketConnect::uploadFile";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string local = wifilink::utf8Path(path);
    if (!std::filesystem::is_regular_file(local))
    {
        log(L"[%s] %s doesn't exist...\n", where, path);
        return 0;
    }
    uint64_t size = 0;
    // Opened only to learn whether the file can be read, before the device is told to expect it.
    // The worker opens the file again for itself.
    std::FILE* probe = std::fopen(local.c_str(), "rb");
    if (!probe || !fileSize(local, size))
    {
        if (probe)
            std::fclose(probe);
        log(L"[%s] open %s ... [fail]\n", where, path);
        return 0;
    }
    std::fclose(probe);
    if (size == 0)
    {
        log(L"[%s] file size <= 0 ... [err]\n", where);
        return 0;
    }
    wifiBytes_S header;
    // uploadHeader() also refuses an empty file, so the size test above is what leaves "too large"
    // as the one meaning of a failure here.
    if (!CWifiFrame::uploadHeader(uploadKind, size, header))
    {
        log(L"[%s] file size > %lld ... [err]\n", where, static_cast<long long>(kWifiMaxUploadBytes));
        return 0;
    }
    if (!sendRequest(header))
    {
        log(L"[%s] send cmd for device preparing to receive file ... [fail]\n", where);
        return 0;
    }
    wifiBytes_S reply;
    if (!receiveChecked(where, kWifiGroupQuery, 2, reply))
        return 0;
    if (reply.size() < 6 || reply[5] != 1)
    {
        log(L"[%s] device return preparing to receive file ... [fail]\n", where);
        return 0;
    }

    // Reset before the thread starts: these members still hold the previous upload's result, and
    // the wait below would take it for this one's.
    m_nUploadDone = 0;
    {
        std::lock_guard<std::mutex> state(m_uploadMutex);
        m_bWorkerEnded = false;
        m_bWorkerLostStream = false;
    }
    std::thread worker([this, path, size] {
        runGuarded("CTcpSocketConnect::uploadWorker", [&] { uploadWorker(path, size); });
        // A worker that threw left the stream somewhere in a packet: the caller drops it.
        std::lock_guard<std::mutex> state(m_uploadMutex);
        // After a normal return finish() has already set both flags, and they must not be
        // overwritten here.
        if (!m_bWorkerEnded)
        {
            m_bWorkerLostStream = true;
            m_bWorkerEnded = true;
            m_cvUpload.notify_all();
        }
    });
    // The base wait plus one second per started 64 KiB. A file of 200,000 bytes starts four such
    // blocks (three hold 196,608), so its bound is m_nUploadWaitMs + 4000 ms.
    const int64_t bound =
        m_nUploadWaitMs +
        static_cast<int64_t>((size + kUploadAllowanceBytes - 1) / kUploadAllowanceBytes) * 1000;
    const int64_t deadline = clock().nowMs() + bound;
    bool ended = false;
    bool lostStream = false;
    {
        std::unique_lock<std::mutex> state(m_uploadMutex);
        // The deadline is measured on clock(), not on the condition variable's own time, so the
        // wait is cut into 10 ms slices and the clock is read again after each. The loop also
        // absorbs spurious wake-ups.
        while (!m_bWorkerEnded && clock().nowMs() < deadline)
            m_cvUpload.wait_for(state, std::chrono::milliseconds(10));
        ended = m_bWorkerEnded;
        lostStream = m_bWorkerLostStream;
    }
    if (!ended)
    {
        // Past the bound the worker is cut off from the device, so it ends and is joined; what
        // the device makes of the half upload no longer matters to this connection.
        const int fd = m_nSocket.load();
        // shutdown() makes a blocked send or receive in the worker return but keeps the descriptor
        // open, so its number cannot be reused for something else while the worker still holds it.
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The join comes before dropConnection(), so the worker has finished with the socket by then,
    // and before m_nUploadDone is read for the result.
    worker.join();
    if (!ended)
        log(L"[%s] wait for upload ... [timeout]\n", where);
    if (!ended || lostStream)
        dropConnection();
    return m_nUploadDone.load();
}

// Runs on the thread started by uploadFile(), which waits while holding m_mutex. It sends the
// chunks, then the completed command, and reads one reply that covers the whole file. Each exit
// goes through finish(), whose argument tells the caller whether the connection can still be used.
void CTcpSocketConnect::uploadWorker(CString path, uint64_t size)
{
    static const wchar_t* const where = L"thread_upload_file";
    // A worker that ends halfway through a packet, or without its reply, leaves the stream
    // out of step: the caller then drops the connection.
    const auto finish = [this](bool lostStream = false) {
        std::lock_guard<std::mutex> state(m_uploadMutex);
        m_bWorkerLostStream = lostStream;
        m_bWorkerEnded = true;
        m_cvUpload.notify_all();
    };
    std::FILE* f = std::fopen(wifilink::utf8Path(path).c_str(), "rb");
    if (!f)
    {
        // Nothing has been sent by this thread yet, so the stream is not reported as lost;
        // m_nUploadDone stays 0.
        finish();
        return;
    }
    const int fd = m_nSocket.load();
    const int replyWait = m_nReplyWaitMs;
    // The file is read a batch at a time and cut into chunks in place.
    std::vector<uint8_t> piece(kChunkBatchBytes);
    wifiBytes_S batch;
    // Each chunk carries 8 bytes besides its data: the four-byte packet head, the sub-command, a
    // two-byte index and the checksum. Reserving for them up front saves regrowing the buffer
    // while a batch is built.
    batch.reserve(kChunkBatchBytes / kWifiChunkBytes * (kWifiChunkBytes + 8));
    // Declared outside the loop because the numbering runs on from one batch to the next.
    uint16_t index = 0;
    uint64_t sentBytes = 0;
    bool sent = true;
    for (;;)
    {
        // Never more than announced, should the file have grown since.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - sentBytes));
        // A read shorter than the buffer ends the loop, so 100,000 bytes take two rounds, 65,536
        // and 34,464. A file of exactly 65,536 bytes fills the first round and needs a second,
        // where want is 0, nothing is read and the empty batch is not sent. A file that has shrunk
        // also ends early, and the device's final reply then decides the result.
        const size_t n = want > 0 ? std::fread(piece.data(), 1, want, f) : 0;
        sentBytes += n;
        batch.clear();
        for (size_t at = 0; at < n; at += kWifiChunkBytes)
            CWifiFrame::appendUploadChunk(batch, index++, piece.data() + at,
                                          std::min(kWifiChunkBytes, n - at));
        if (!batch.empty())
        {
            // The reply wait is counted anew for each batch, so it limits a stalled send and not
            // the length of the upload; the total is limited by uploadFile().
            sent = wifilink::sendAll(clock(), fd, batch.data(), batch.size(), clock().nowMs() + replyWait);
            if (!sent)
                break;
        }
        if (n < piece.size())
            break;
    }
    std::fclose(f);
    if (!sent)
    {
        log(L"[%s] send file: %s ... [fail]\n", where, path);
        finish(true);
        return;
    }
    // Sub-command 0x04 tells the device that the last chunk has gone out. Only now does it answer,
    // and status 3 in byte 4 means that the file arrived whole.
    if (!sendRequest(CWifiFrame::request(kWifiGroupQuery, 0x04)))
    {
        log(L"[%s] send completed cmd ... [fail]\n", where);
        finish(true);
        return;
    }
    wifiBytes_S reply;
    wifilink::CSocketSource source(clock(), fd, m_rx, clock().nowMs() + replyWait);
    if (!CWifiFrame::readPacket(source, reply, kWifiMaxReply))
    {
        log(L"[%s] retrieve data ... [fail]\n", where);
        finish(true);
        return;
    }
    // In the two failing branches a complete packet was still read, so the stream is in step and
    // finish() keeps the connection; only the result stays 0. Byte 1 can be read without a size
    // test because readPacket() succeeds only with a full head.
    if (reply[1] != kWifiGroupQuery)
        log(L"[%s] return wrong cmd type ... [err]\n", where);
    else if (reply.size() < 5 || reply[4] != 3)
        log(L"[%s] file upload maybe loss packet ... [fail]\n", where);
    else
    {
        log(L"[%s] send file ... [ok]\n", where);
        // The device gets its pause after the whole file before the next request, not the
        // caller.
        m_nQuietUntilMs = clock().nowMs() + kAfterUploadPauseMs;
        m_nUploadDone = 1;
    }
    finish();
}

// Asks the device to move its temp.bin, where the preceding upload was stored, to the path in
// field. The field is sent byte for byte, including its closing or padding NULs, so the caller
// chooses between the fixed and the NUL-ended form. Returns 1 only if the device answers with 1 in
// byte 5.
int CTcpSocketConnect::moveFile(const uint8_t* field, size_t length)
{
    static const wchar_t* const where = L"CTcpSocketConnect::moveFile";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const wifiBytes_S destination(field, field + length);
    std::string shown(destination.begin(), destination.end());
    // Cuts the copy for the log at the first NUL; a padded field would otherwise carry its zeros
    // along.
    shown.resize(std::char_traits<char>::length(shown.c_str()));
    log(L"[%s] move file to \"%S\"\n", where, shown.c_str());
    if (!sendRequest(CWifiFrame::moveRequest(destination)))
    {
        log(L"[%s] send cmd to move temp.bin ... [fail]\n", where);
        return 0;
    }
    wifiBytes_S reply;
    if (!receiveChecked(where, kWifiGroupFile, 1, reply))
        return 0;
    const bool moved = reply.size() >= 6 && reply[5] == 1;
    log(L"[%s] resp. of move file ... [%s]\n", where, moved ? L"ok" : L"fail");
    return moved ? 1 : 0;
}

// Each flag is both request and result: 1 asks for that image, and it is set to 0 once the image
// is uploaded. On a failure the failed image and those after it keep their 1, so a second call
// with the same variables continues from there. With nothing requested the result is 1 and the
// model name is not even checked.
int CTcpSocketConnect::uploadFirmwareFile(const CString& model, int& application, int& bootLoader, int& font)
{
    static const wchar_t* const where = L"CTcpSocketConnect::uploadFirmwareFile";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (application != 1 && bootLoader != 1 && font != 1)
        return 1;
    // The model name comes from the device and names a local folder.
    if (model.GetLength() <= 3 || !isPlainName(model, L"-_"))
    {
        log(L"[%s] model name \"%s\" ... [err]\n", where, model);
        return 0;
    }
    const CString folder = m_strWorkFolder + L"/" + model + L"/";
    // The file name is the model without its first three characters, which is why the length test
    // above demands more than three. A model "ABC123" gives the folder ABC123 and the files
    // 123.plv and 123.pbl; the font's name is the same for each model.
    const CString base = model.Mid(3);
    struct Image
    {
        // A reference to the caller's variable, so clearing it in the loop reaches the caller.
        int& flag;
        CString file;
        uint8_t kind;
        const wchar_t* failure;
    };
    Image images[] = {
        {application, base + L".plv", kUploadApplication, L"[%s] upload ap ... [fail]\n"},
        {bootLoader, base + L".pbl", kUploadBootLoader, L"[%s] upload bl ... [fail]\n"},
        {font, CString(L"FONT.PLV"), kUploadFont, L"[%s] upload font ... [fail]\n"},
    };
    for (Image& image : images)
    {
        if (image.flag != 1)
            continue;
        // No moveFile() follows here, unlike the track and name uploads: the upload kind alone
        // tells the device what the image is.
        if (!uploadFile(image.kind, folder + image.file))
        {
            log(plat::runtimeFormat(image.failure), where);
            return 0;
        }
        image.flag = 0;
    }
    return 1;
}

// Takes no lock itself. Its callers hold m_mutex across both steps, which matters because each
// upload lands in the same temp.bin and another one in between would be moved in its place. A
// failed upload sends no move request.
int CTcpSocketConnect::uploadAndMove(const CString& localPath, const wifiBytes_S& field, const wchar_t* where,
                                     const wchar_t* uploadFailure, const wchar_t* moveFailure)
{
    if (!uploadFile(kUploadOther, localPath))
    {
        log(plat::runtimeFormat(uploadFailure), where);
        return 0;
    }
    if (!moveFile(field.data(), field.size()))
    {
        log(plat::runtimeFormat(moveFailure), where);
        return 0;
    }
    return 1;
}

// Both device paths are built before the first transfer, so a tag that is too long for the field
// is refused with nothing sent. The .bin file goes first; if the .map file then fails, the result
// is 0 but the new .bin is already in place on the device.
int CTcpSocketConnect::uploadDevTrackFiles(const CString& trackTag)
{
    static const wchar_t* const where = L"CTcpSocketConnect::uploadDevTrackFiles";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    log(L"[%s] uploading track tag: \"%s\"\n", where, trackTag);
    wifiBytes_S binField, mapField;
    const std::string tag = narrow(trackTag);
    if (!isPlainName(trackTag, L"-_") ||
        !CWifiFrame::fixedMoveField("/C_BEACON/TRACKMAP/" + tag + ".bin", binField) ||
        !CWifiFrame::fixedMoveField("/C_BEACON/TRACKMAP/" + tag + ".map", mapField))
    {
        log(L"[%s] track tag ... [err]\n", where);
        return 0;
    }
    // Only the file name's extension differs: a folder may hold ".bin" anywhere in its path.
    const CString binPath = trackMapFolder() + L"/" + trackTag + L".bin";
    const CString mapPath = trackMapFolder() + L"/" + trackTag + L".map";
    if (!uploadAndMove(binPath, binField, where, L"[%s] upload bin file ... [fail]\n",
                       L"[%s] move bin file ... [fail]\n") ||
        !uploadAndMove(mapPath, mapField, where, L"[%s] upload map file ... [fail]\n",
                       L"[%s] move map file ... [fail]\n"))
        return 0;
    log(L"[%s] upload bin / map files ... [ok]\n", where);
    return 1;
}

// The local file is read under the path as given, and only the device's copy gets the upper-case
// name: "tracks/bcn12.bin" is stored as /C_BEACON/SHARED/BCN12.BIN.
int CTcpSocketConnect::uploadDevUserTrackFile(const CString& path)
{
    static const wchar_t* const where = L"CTcpSocketConnect::uploadDevUserTrackFile";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    log(L"[%s] uploading BCN BIN file:\"%s\"\n", where, path);
    CString deviceName;
    wifiBytes_S field;
    if (!userTrackDeviceName(path, deviceName) ||
        !CWifiFrame::fixedMoveField("/C_BEACON/SHARED/" + narrow(deviceName), field))
    {
        log(L"[%s] not a BCN<n>.BIN file ... [err]\n", where);
        return 0;
    }
    if (!uploadAndMove(path, field, where, L"[%s] upload BIN file ... [fail]\n",
                       L"[%s] move BIN file ... [fail]\n"))
        return 0;
    log(L"[%s] upload BIN file ... [ok]\n", where);
    return 1;
}

int CTcpSocketConnect::uploadDevTrackTblVerFiles()
{
    static const wchar_t* const where = L"CTcpSocketConnect::uploadDevTrackTblVerFiles";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    log(L"[%s] +++\n", where);
    struct TableFile
    {
        const wchar_t* name;
        const char* devicePath;
        const wchar_t* uploadFailure;
        const wchar_t* moveFailure;
    };
    static const TableFile files[] = {
        {L"table.tbl", "/C_BEACON/TRACKMAP/table.tbl", L"[%s] upload tbl file ... [fail]\n",
         L"[%s] move tbl file ... [fail]\n"},
        {L"Release.txt", "/C_BEACON/TRACKMAP/Release.txt", L"[%s] upload txt file ... [fail]\n",
         L"[%s] move txt file ... [fail]\n"},
        {L"UpdateList.csv", "/C_BEACON/TRACKMAP/UpdateList.csv", L"[%s] upload csv file ... [fail]\n",
         L"[%s] move csv file ... [fail]\n"},
    };
    // Sent in table order, stopping at the first failure, so UpdateList.csv reaches the device
    // only after the other two are in place. Files already moved are not taken back.
    for (const TableFile& file : files)
    {
        if (!uploadAndMove(trackMapFolder() + L"/" + file.name, CWifiFrame::nulMoveField(file.devicePath),
                           where, file.uploadFailure, file.moveFailure))
            return 0;
    }
    log(L"[%s] ---\n", where);
    return 1;
}

// Needs two steps: the upload stores the data, and sub-command 0x02 of the file group then makes
// the device use it. The result is 1 only if that second reply carries 1 in byte 5; the closing
// log line merely shows that a reply came.
int CTcpSocketConnect::uploadAgpsFile()
{
    static const wchar_t* const where = L"CTcpSocketConnect::uploadAgpsFile";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    log(L"[%s] +++\n", where);
    if (!uploadFile(kUploadAgps, m_strWorkFolder + L"/mgaoffline.ubx"))
    {
        log(L"[%s] upload file ... [fail]\n", where);
        return 0;
    }
    if (!sendRequest(CWifiFrame::request(kWifiGroupFile, 0x02)))
    {
        log(L"[%s] send cmd to execute AGPS ... [fail]\n", where);
        return 0;
    }
    wifiBytes_S reply;
    if (!receiveChecked(where, kWifiGroupFile, 2, reply))
        return 0;
    log(L"[%s] ---\n", where);
    return reply.size() >= 6 && reply[5] == 1 ? 1 : 0;
}

// The name travels as a small text file that is written locally, uploaded and then moved to
// /CONFIG/DeviceName.txt on the device.
int CTcpSocketConnect::modifyDevName(const CString& name)
{
    static const wchar_t* const where = L"CTcpSocketConnect::modifyDevName";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    log(L"[%s] new device name: \"%s\"\n", where, name);
    const CString workFile = m_strWorkFolder + L"/DeviceName.txt";
    const bool uploaded = CDeviceNameFile::write(workFile, name) && uploadFile(kUploadOther, workFile);
    // The work file goes either way: nothing of the device's name stays behind.
    std::remove(wifilink::utf8Path(workFile).c_str());
    if (!uploaded)
    {
        log(L"[%s] upload file ... [fail]\n", where);
        return 0;
    }
    const wifiBytes_S field = CWifiFrame::nulMoveField("/CONFIG/DeviceName.txt");
    const int moved = moveFile(field.data(), field.size());
    log(L"[%s] move file ... [%s]\n", where, moved ? L"ok" : L"fail");
    return moved;
}

// Fetches the BIN file, then the DAT file, and stops if the first fails. If only the DAT file
// fails, the BIN file stays on disk although the result is 0. Progress follows the BIN file alone.
int CTcpSocketConnect::downloadSessFiles(int raceKind, const CString& prefix, const CString& name,
                                         std::atomic<double>* progress)
{
    static const wchar_t* const where = L"CTcpSocketConnect::downloadSessFiles";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (raceKind < 0 || raceKind > 2)
    {
        log(L"[%s] wrong race type ... [err]\n", where);
        return 0;
    }
    // The name comes from the device and becomes part of a local path.
    if (!CWifiReplies::isSafeSessionName(name))
    {
        log(L"[%s] session name \"%s\" ... [err]\n", where, name);
        return 0;
    }
    // The firmware version selects the packet form for both files. The new form is acknowledged
    // with status 7 and the old one with 5, so the expected status has to match the request.
    const bool newForm = CWifiReplies::passesGate(firmwareVersion(), L"0.03.49");
    const uint8_t kindByte = CWifiFrame::raceKindByte(raceKind);
    const std::string narrowName = narrow(name);
    static const wchar_t* const binWhere = L"CTcpSocketConnect::downloadBinDat";
    const uint8_t expected = newForm ? 7 : 5;
    if (!downloadInto(binWhere, L"BIN", CWifiFrame::sessionFileRequest(newForm, kindByte, 1, narrowName),
                      expected, newForm, prefix + name + L".BIN", progress))
        return 0;
    return downloadInto(binWhere, L"DAT", CWifiFrame::sessionFileRequest(newForm, kindByte, 2, narrowName),
                        expected, newForm, prefix + name + L".DAT", nullptr);
}

int CTcpSocketConnect::downloadTrackUpdateList()
{
    static const wchar_t* const where = L"CTcpSocketConnect::downloadTrackUpdateList";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A request by path is always handled in the new form, with no look at the firmware version.
    return downloadInto(where, CString(), CWifiFrame::byPathRequest("/C_BEACON/TRACKMAP/UpdateList.csv"), {7},
                        true, m_strWorkFolder + L"/UpdateList.csv", nullptr);
}

// The exchange has a fixed order: request, acknowledgement with the packet count, go-ahead (0x04),
// data packets, status 3 from the device, completion (0x05). Returns 1 only when all of it
// succeeded. The caller must hold m_mutex, as both callers do.
int CTcpSocketConnect::downloadInto(const wchar_t* where, const CString& extension,
                                    const wifiBytes_S& request, uint8_t expectedStatus, bool newForm,
                                    const CString& localPath, std::atomic<double>* progress)
{
    // "[method][BIN]" for a session file, "[method]" for a file by path.
    CString tag;
    if (extension.IsEmpty())
        tag.Format(L"%s", where);
    else
        tag.Format(L"%s][%s", where, extension);
    // Cleared first, so that after a result of 0 a non-zero value means the local disk failed and
    // zero means the exchange did.
    m_nLocalWriteError = 0;
    if (!sendRequest(request))
    {
        log(plat::runtimeFormat(extension.IsEmpty() ? L"[%s] send cmd to download UpdateList.csv ... [fail]\n"
                                                    : L"[%s] send cmd download sess ... [fail]\n"),
            tag);
        return 0;
    }
    wifiBytes_S reply;
    if (!receive(reply))
    {
        log(L"[%s] retrieve data ... [fail]\n", tag);
        return 0;
    }
    if (reply[1] != kWifiGroupSession)
    {
        log(L"[%s] return wrong cmd type ... [err]\n", tag);
        return 0;
    }
    if (reply.size() >= 5 && reply[4] == 4)
    {
        log(L"[%s] file in device not found ... [err]\n", tag);
        return 0;
    }
    if (reply.size() < 5 || reply[4] != expectedStatus)
    {
        log(L"[%s] return wrong para ... [err]\n", tag);
        return 0;
    }
    // The count starts at byte 5 and takes four bytes in the new form, two in the old. If the
    // reply is too short to hold it, packets stays 0, which switches off the progress and the
    // count check below; the byte limit still applies.
    uint32_t packets = 0;
    if (newForm && reply.size() >= 9)
        packets = CWifiFrame::readU32(reply.data() + 5);
    else if (!newForm && reply.size() >= 7)
        packets = CWifiFrame::readU16(reply.data() + 5);

    if (!sendRequest(CWifiFrame::request(kWifiGroupSession, 0x04)))
    {
        log(plat::runtimeFormat(extension.IsEmpty() ? L"[%s] send cmd ok for downloading file ... [fail]\n"
                                                    : L"[%s] send cmd ok for downloading sess ... [fail]\n"),
            tag);
        return 0;
    }
    // Written under a working name and renamed once whole, so the file's own name never holds
    // a part of it; every failure removes the working file.
    const std::string finalPath = wifilink::utf8Path(localPath);
    const std::string partPath = finalPath + ".part";
    // A failure on this side is the disk's, not the logger's: its errno is kept for the message.
    const auto failLocal = [&](int err) {
        // Some failures leave errno at 0, and EIO then keeps the member non-zero. This helper does
        // not close the stream, so each caller has to do that before calling it.
        m_nLocalWriteError = err ? err : EIO;
        std::remove(partPath.c_str());
        log(L"[%s] write file ... [fail] %s\n", tag, CString(plat::utf8ToWide(std::strerror(m_nLocalWriteError))));
        return 0;
    };
    std::FILE* f = std::fopen(partPath.c_str(), "wb");
    if (!f)
        return failLocal(errno);
    // For failures of the exchange: it closes and removes the working file but leaves
    // m_nLocalWriteError at 0.
    const auto fail = [&](const wchar_t* text) {
        std::fclose(f);
        std::remove(partPath.c_str());
        log(plat::runtimeFormat(text), tag);
        return 0;
    };
    const uint8_t dataStatus = newForm ? 8 : 2;
    uint64_t bytes = 0;
    for (uint32_t received = 0;;)
    {
        if (!receive(reply, newForm ? kWifiMaxPacket : kWifiMaxPacket - 2))
            return fail(L"[%s] retrieving file data ... [fail]\n");
        const uint8_t status = reply.size() >= 5 ? reply[4] : 0;
        if (reply[1] == kWifiGroupSession && status == dataStatus)
        {
            const uint8_t* data = nullptr;
            size_t count = 0;
            CWifiReplies::packetData(reply, newForm, data, count);
            // A device that sends more than it announced, or more than any session holds, is
            // not followed to a full disk.
            bytes += count;
            // Tested before the write, so the excess never reaches the disk. With three packets
            // announced, a fourth data packet finds received at 3 and ends the download.
            if ((packets > 0 && received >= packets) || bytes > kWifiMaxDownloadBytes)
                return fail(L"[%s] more data than announced ... [err]\n");
            if (count > 0 && std::fwrite(data, 1, count, f) != count)
            {
                // Saved before fclose(), which may change errno.
                const int err = errno;
                std::fclose(f);
                return failLocal(err);
            }
            ++received;
            if (progress && packets > 0)
                *progress = std::min(1.0, static_cast<double>(received) / packets);
            continue;
        }
        if (reply[1] == kWifiGroupSession && status == 3)
        {
            // fclose() writes out what is still buffered, so a full disk may show only here. The
            // rename has to wait for it, or an incomplete file could take the final name.
            if (std::fclose(f) != 0)
                return failLocal(errno);
            std::error_code ec;
            std::filesystem::rename(partPath, finalPath, ec);
            if (ec)
                return failLocal(ec.value());
            log(L"[%s] receive completed notify from device ... [ok]\n", tag);
            // The file already has its final name at this point, so if this last command cannot be
            // sent, the result is 0 but the complete file remains.
            if (!sendRequest(CWifiFrame::request(kWifiGroupSession, 0x05)))
            {
                log(plat::runtimeFormat(extension.IsEmpty()
                                            ? L"[%s] send cmd complete for downloaded file ... [fail]\n"
                                            : L"[%s] send cmd complete for downloaded sess ... [fail]\n"),
                    tag);
                return 0;
            }
            return 1;
        }
        return fail(L"[%s] return wrong para ... [err]\n");
    }
}
