#pragma once
// Certificates made for one test: an authority of its own and server certificates it signs, so
// HTTPS tests run with every check on and show that a wrong authority or host name fails.

#include <string>

namespace testenv
{
struct TestCertificate_S
{
    std::string certFile;
    std::string keyFile;
};

class TestCa
{
public:
    // Writes the authority's certificate into `folder` (caFile()).
    explicit TestCa(const std::string& folder);
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    const std::string& caFile() const { return m_strCaFile; }
    // A server certificate for `host` (a DNS name, or an IP address as text) signed by this
    // authority; selfSigned: signed by its own key instead.
    TestCertificate_S issue(const std::string& name, const std::string& host, bool selfSigned = false);

private:
    std::string m_strFolder;
    std::string m_strCaFile;
    void* m_pKey = nullptr;  // EVP_PKEY
    void* m_pCert = nullptr; // X509
};
} // namespace testenv
