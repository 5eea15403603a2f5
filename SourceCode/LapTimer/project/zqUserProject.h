#pragma once
// A project folder: the project file obuser.obx (name and language, UTF-16LE XML) and the
// project database obuser.poi. Creates or opens the folder and hands the database to the
// project document, which it owns.

#include "zqString.h"

#include <cstddef>
#include <memory>

class hxlDoc_C;
class hxlValueDef_C;
class utList_C;
class zqStrPool_C;

class userProjectExport_V;

class zqUserProject_C
{
public:
    enum State_E
    {
        stateNone = 0,
        stateOpen = 1,
        stateFailed = 2,
    };
    enum Error_E
    {
        errOpenInit = 8435,
        errCreateInit = 8436,
        errParse = 8950,
        errDatabase = 12531,
    };
    static constexpr size_t kPoolBlockBytes = 1024;

    zqUserProject_C();
    ~zqUserProject_C();
    zqUserProject_C(const zqUserProject_C&) = delete;
    zqUserProject_C& operator=(const zqUserProject_C&) = delete;

    // Null on failure: the code is kept as the last error and the object is spent (state 2).
    hxlDoc_C* open(const wchar_t* folder);
    hxlDoc_C* create(const wchar_t* folder, int language);
    bool isOpen() const;
    void reset();

    // The GPS-file exports of the open project through the exporter handed (see
    // UserProjectExport.h); false while it is not open or without an exporter (*err untouched
    // then), and false with the errno in *err when the write failed.
    bool exportKml(userProjectExport_V* exporter, const wchar_t* path, const wchar_t* photoPrefix,
                   const wchar_t* iconPrefix);
    bool exportTracksKml(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines, bool wayPoints,
                         bool levelFilter, bool timeStamps, int* err = nullptr);
    // Times are written unshifted (offset 0).
    bool exportGpx(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines, utList_C& pois,
                   hxlValueDef_C* descField, hxlValueDef_C* extField, int flavour, int asRoutes,
                   bool visibleOnly, int* err = nullptr);
    bool exportNmea(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines, int* err = nullptr);
    bool exportTrackPoints(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                           int* err = nullptr);
    bool exportPcx5(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines, int* err = nullptr);
    bool exportCsv(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines, int zoneMinutes,
                   int* err = nullptr);
    bool exportCsvRcr(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines, int zoneMinutes,
                      int* err = nullptr);

    int getState() const { return m_nState; }
    int getLanguage() const { return m_nLanguage; }
    int getLastError() const { return m_nLastError; }
    hxlDoc_C* getDoc() const { return m_pDoc.get(); }
    const zqString_C& getLog() const { return m_strLog; }
    const wchar_t* getProjectFilePath() const { return m_pProjectFile; }
    const wchar_t* getDbPath() const { return m_pDbPath; }

private:
    bool setPaths(const wchar_t* folder, int* error);
    bool writeProjectFile();
    bool generateDb();
    void dropDocument();

    int m_nState = stateNone;
    int m_nLanguage = 0;
    int m_nLastError = 0;
    // The pool holds the paths the document was opened with: it goes after the document.
    std::unique_ptr<zqStrPool_C> m_pPool;
    std::unique_ptr<hxlDoc_C> m_pDoc;
    const wchar_t* m_pProjectFile = nullptr;
    const wchar_t* m_pDbPath = nullptr;
    zqString_C m_strLog;
};
