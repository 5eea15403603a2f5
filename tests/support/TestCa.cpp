/*
 * Makes a throwaway P-256 authority with OpenSSL and signs server certificates with it, all
 * written as PEM files into one folder. The constructor builds the self-signed root and keeps its
 * key and certificate for the object's life, because issue() signs with them. Both paths fill in
 * the certificate first and sign it last, since the signature covers the issuer name and the
 * extensions.
 */
#include "TestCa.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace testenv
{
namespace
{
EVP_PKEY* newKey()
{
    // P-256 keys are made in a moment; RSA would cost each test a noticeable wait.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("test key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    // "hash" derives the key identifier from the certificate's public key, so newCert() must have
    // set the key already.
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test certificate extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext() stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

X509* newCert(EVP_PKEY* key, const std::string& commonName, long serial)
{
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, which tolerates a slightly slow clock, until 30 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

// Writes the certificate when `cert` is given, otherwise `key`, unencrypted.
void writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("test certificate file");
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closed before the result is looked at, so the throw leaves no open file.
    std::fclose(f);
    if (!ok)
        throw std::runtime_error("test certificate write");
}

bool isIpAddress(const std::string& host)
{
    return host.find_first_not_of("0123456789.") == std::string::npos;
}
} // namespace

TestCa::TestCa(const std::string& folder) : m_strFolder(folder), m_strCaFile(folder + "/test-ca.pem")
{
    EVP_PKEY* key = newKey();
    X509* cert = newCert(key, "Lapmira Test Authority", 1);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert, cert, NID_subject_key_identifier, "hash");
    X509_sign(cert, key, EVP_sha256());
    m_pKey = key;
    m_pCert = cert;
    writePem(m_strCaFile, cert, nullptr);
}

TestCa::~TestCa()
{
    X509_free(static_cast<X509*>(m_pCert));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_pKey));
}

TestCertificate_S TestCa::issue(const std::string& name, const std::string& host, bool selfSigned)
{
    // Shared by every TestCa in the process: the first certificate issued gets 101, clear of the
    // authority's own 1.
    static long serial = 100;
    EVP_PKEY* key = newKey();
    X509* cert = newCert(key, host, ++serial);
    X509* issuer = selfSigned ? cert : static_cast<X509*>(m_pCert);
    EVP_PKEY* signer = selfSigned ? key : static_cast<EVP_PKEY*>(m_pKey);
    X509_set_issuer_name(cert, X509_get_subject_name(issuer));
    addExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
    addExtension(cert, issuer, NID_subject_alt_name, ((isIpAddress(host) ? "IP:" : "DNS:") + host).c_str());
    X509_sign(cert, signer, EVP_sha256());
    TestCertificate_S files{m_strFolder + "/" + name + ".pem", m_strFolder + "/" + name + "-key.pem"};
    writePem(files.certFile, cert, nullptr);
    writePem(files.keyFile, nullptr, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return files;
}
} // namespace testenv
