#pragma once
// Where the assisted-GPS (EPO) file of each vendor comes from: options under the program's
// options key, so the servers and the FTP login can be changed without a new build. The FTP
// login keeps the loggers' published defaults; it is never written to the debug log.

#include <string>

struct AgpsSource_S
{
    // Vendor type 3: an ftp:// address of the file.
    std::string ftpUrl;
    std::string ftpUser;
    std::string ftpPassword;
    // Vendor type 5: an https:// (or http://) address of the file.
    std::string httpUrl;
    // A file of trusted certificates for the download; empty: the system's.
    std::string caFile;
};

// The options as stored (defaults where a value is missing).
AgpsSource_S agpsSourceOptions();
void setAgpsSourceOptions(const AgpsSource_S& source);

// The address and login of the vendor's file; false for a vendor without a download source
// (or with no address configured).
bool agpsSourceFor(int vendorType, const AgpsSource_S& source, std::string& url, std::string& user,
                   std::string& password);

// Downloads url into localPath, which must not exist yet (it is created exclusively). Server
// certificates are checked. true when the whole file arrived; a partial file is removed.
bool fetchAgpsFile(const std::string& url, const std::string& user, const std::string& password,
                   const std::string& caFile, const std::string& localPath);
