// The update and report queries of CWebApiClient: product queries to the service and the two
// scripts of the maker's site. None carries a user or the client token.

#include "WebApiClient.h"

#include "HttpClient.h"
#include "PostMethod.h"
#include "RegistrySetting.h"

#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include <climits>
#include <cwchar>

namespace
{
using Fields = CWebApiClient::Fields;

// A script under a base address; an empty base (offline) sends nothing.
bool postTo(const std::wstring& base, const wchar_t* path, const Fields& fields, int timeout,
            std::wstring& text)
{
    // The base is tested before the path is joined to it, as a bare path is no address.
    return !base.empty() && postFields(base + path, fields, timeout, &text);
}

// Trailing slashes are cut because the script paths begin with one.
std::wstring makerSite()
{
    std::wstring address = CRegistrySetting::g_GetWebSiteAddress().str();
    while (!address.empty() && address.back() == L'/')
        address.pop_back();
    return address;
}

// Parses a version answer strictly: any syntax error fails it.
bool readVersionAnswer(const Fields& fields, ApiAnswer_S& answer)
{
    std::wstring text;
    if (!postTo(CWebApiClient::serviceAddress(), L"/API/queryProdUpdate.php", fields, 0, text))
        return false;
    // The "code" member is not read here, and neither is the root's type tested: a root that is no
    // object simply gives empty texts in the lookups that follow.
    zqJsonReader_C reader;
    answer.root.reset(reader.parseText(text.c_str(), text.size()));
    return reader.errorCount() == 0;
}

// The product code of a single-image lap timer ("VX-K3100P" -> "3100P"); empty for other models.
std::wstring singleImageProduct(const std::wstring& model)
{
    // The names must match exactly. The code is what follows the four characters of the prefix, so
    // "VX-K3100P2" gives "3100P2". queryDevFirmwareUpdate also uses an empty result to tell that
    // the model belongs to another family.
    const std::wstring prefix = L"VX-K";
    if (model == L"VX-K3100" || model == L"VX-K3100P" || model == L"VX-K3100P2")
        return model.substr(prefix.size());
    return {};
}
} // namespace

bool CWebApiClient::queryAppUpdate(std::wstring& version, std::wstring& checksum)
{
    ApiAnswer_S answer;
    if (!readVersionAnswer({{L"prod", L"LMPC"}}, answer))
        return false;
    // The outputs are written after a successful read, so a failed query leaves the caller's texts
    // as they were.
    version = answer.recordText("application", "ver");
    checksum = answer.recordText("application", "chksum");
    return true;
}

bool CWebApiClient::queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum,
                                           const std::wstring& model)
{
    // These two models have a track map under their own product code. "VX-K3100" is not among
    // them, although singleImageProduct knows it, and asks for the shared "DevTrackMap".
    const bool own = model == L"VX-K3100P" || model == L"VX-K3100P2";
    ApiAnswer_S answer;
    if (!readVersionAnswer({{L"prod", own ? singleImageProduct(model) : L"DevTrackMap"}}, answer))
        return false;
    if (own)
    {
        // A model's own answer holds a "trackmap" object with the version in "release"; in the
        // shared answer below, "trackmap" is itself the version text.
        version = answer.recordText("trackmap", "release");
        checksum = answer.recordText("trackmap", "chksum");
    }
    else
    {
        version = answer.text("trackmap");
        checksum = answer.text("trackmap_Chk");
    }
    return true;
}

// The model selects one of three queries, each with its own answer layout and its own output
// record. The other two records are not touched and may be null.
bool CWebApiClient::queryDevFirmwareUpdate(const std::wstring& model, FwVersionChecksum* singleFw,
                                           DevFwVersions* loggerFw, DevFwUpdateInfo* partsFw)
{
    ApiAnswer_S answer;
    const std::wstring product = singleImageProduct(model);
    if (!product.empty())
    {
        // The record is tested before the query, so a null one costs no exchange.
        if (!singleFw || !readVersionAnswer({{L"prod", product}}, answer))
            return false;
        singleFw->version = answer.recordText("FW", "ver");
        singleFw->checksum = answer.recordText("FW", "chksum");
        return true;
    }
    if (model == L"HB-7500RR")
    {
        if (!loggerFw || !readVersionAnswer({{L"prod", L"7500RR"}}, answer))
            return false;
        // This logger's answer names the application part "FW_", where the general answer further
        // down says "AP_"; both end in the ap members.
        loggerFw->blVersion = answer.text("BL_Ver");
        loggerFw->apVersion = answer.text("FW_Ver");
        loggerFw->beVersion = answer.text("BE_Ver");
        loggerFw->blChecksum = answer.text("BL_Chk");
        loggerFw->apChecksum = answer.text("FW_Chk");
        loggerFw->beChecksum = answer.text("BE_Chk");
        return true;
    }
    // Models not handled above share one product code and are told apart by the "model" field,
    // which carries the name unchanged.
    if (!partsFw || !readVersionAnswer({{L"prod", L"DevModel"}, {L"model", model}}, answer))
        return false;
    partsFw->blVersion = answer.text("BL_Ver");
    partsFw->apVersion = answer.text("AP_Ver");
    partsFw->fontVersion = answer.text("FONT_Ver");
    partsFw->blChecksum = answer.text("BL_Chk");
    partsFw->apChecksum = answer.text("AP_Chk");
    partsFw->fontChecksum = answer.text("FONT_Chk");
    return true;
}

int CWebApiClient::queryNewsCount(const std::wstring& locate)
{
    std::wstring text;
    if (!postTo(makerSite(), L"/ftp_folder/Lapmira/queryNewsCnt.php", {{L"locate", locate}}, 0, text))
        return 0;
    // A text that does not start with a number gives 0, the same as a failed query.
    const long count = std::wcstol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, the count is limited before the cast: 3000000000 becomes 2147483647
    // instead of wrapping to a negative number.
    return count > INT_MAX ? INT_MAX : count < INT_MIN ? INT_MIN : static_cast<int>(count);
}

void CWebApiClient::reportDeviceModel(const std::wstring& guid, const std::wstring& device)
{
    // postTo needs a place for the answer, but neither the text nor the result is used: a lost
    // report goes unnoticed by the caller.
    std::wstring text;
    postTo(makerSite(), L"/ftp_folder/Lapmira/UpdateDevModel.php", {{L"guid", guid}, {L"device", device}}, 0,
           text);
}

void CWebApiClient::reportDeviceCollect(const std::wstring& guid, const std::wstring& device)
{
    std::wstring text;
    // Goes through the service's product query script with its own "prod" value, and passes a
    // limit of 5 seconds.
    postTo(serviceAddress(), L"/API/queryProdUpdate.php",
           {{L"prod", L"LapmiraDeviceCollect"}, {L"guid", guid}, {L"device", device}}, 5, text);
}
