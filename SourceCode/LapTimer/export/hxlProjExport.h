#pragma once
// The family of project exporters: a settings record and a base that holds the chosen lines,
// points of interest and photo files (none owned), and the KML member, which writes them with the
// styles of the open user project's document.

#include "zqString.h"

#include <vector>

class hxlLine_C;
class hxlPOI_C;
class utList_C;
class zqUserProject_C;

struct hxlExportSettings_S
{
    explicit hxlExportSettings_S(int exportMode) : mode(exportMode) {}

    int mode;               // 2 the HTML export, 1 the map page; 0 for the KML exports
    zqString_C outputPath;  // the file to write
    zqString_C filesFolder; // the KML exports: the photo prefix
    zqString_C iconPrefix;
    unsigned char reserved = 0;
    unsigned char chinaMap = 0;
    unsigned char encodedLines = 1;
};

class hxlProjExport_C
{
public:
    hxlProjExport_C(hxlExportSettings_S* settings, utList_C* lines, utList_C* pois, utList_C* photoFiles);
    virtual ~hxlProjExport_C() = default;
    hxlProjExport_C(const hxlProjExport_C&) = delete;
    hxlProjExport_C& operator=(const hxlProjExport_C&) = delete;

    virtual bool exportFile() = 0;

    // Null-terminated arrays of the lists, rebuilt on each call and owned by the exporter; the
    // lines sorted by start time, lines without a time range last.
    hxlPOI_C** poiArray();
    hxlLine_C** lineArray();

protected:
    hxlExportSettings_S* m_pSettings;
    utList_C* m_pLines;
    utList_C* m_pPOIs;
    utList_C* m_pPhotoFiles;
    std::vector<hxlPOI_C*> m_poiArray;
    std::vector<hxlLine_C*> m_lineArray;
};

class hxlProjExportKML_C : public hxlProjExport_C
{
public:
    hxlProjExportKML_C(zqUserProject_C* project, hxlExportSettings_S* settings, utList_C* lines, utList_C* pois,
                       utList_C* photoFiles);
    // The settings' output path, photo prefix and icon prefix; the styles of the project's document.
    bool exportFile() override;

private:
    zqUserProject_C* m_pProject;
};
