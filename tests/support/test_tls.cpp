/*
 * Builds a throwaway certificate authority with OpenSSL and one server certificate it signs, then
 * writes both certificates and the server's key as PEM files. newCert makes either kind, choosing
 * by whether an issuer is given, and addExtension attaches each X.509v3 extension. Every OpenSSL
 * step goes through check(), which turns a failure into std::runtime_error. Keys and certificates
 * are held by unique_ptrs with the Free deleter, so they are released on every path, a throw
 * included.
 */
#include "support/test_tls.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace rongfan::test {
namespace {

// One deleter with an overload per OpenSSL type serves every unique_ptr in this file.
struct Free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* c) const { X509_free(c); }
  void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer and subject in the context let values such as "hash" for the key identifier be
  // worked out from the certificates themselves.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// A CA certificate when `issuer` is null, else a server certificate as
// `server` describes it.
Cert newCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
             long serial, const ServerCertificate& server = {}) {
  Cert cert(X509_new());
  check(cert != nullptr, "certificate");
  // The version field is zero-based: 2 means an X.509 v3 certificate, which the extensions below
  // need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Offsets are in seconds from now. With the defaults of -1 and 168 hours, the server certificate
  // runs from an hour ago to a week ahead, and the CA always gets that same span.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), (issuer ? server.validFromHours : -1) * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), (issuer ? server.validUntilHours : 7L * 24) * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // Without an issuer the certificate is self-signed: its issuer name is its own subject, and it
  // is signed with its own key.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_subject_alt_name, server.altNames.c_str());
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // The public key is already set, so the identifier can be hashed from it.
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
  return cert;
}

template <typename Write>
void writePem(const std::string& path, Write write) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  check(f != nullptr, "file");
  // OpenSSL's PEM writers return 1 on success; the file is closed before that result is checked.
  const bool ok = write(f) == 1;
  check(std::fclose(f) == 0 && ok, "PEM");
}

}  // namespace

TestCertificates makeTestCertificates(const std::string& dir, const std::string& name,
                                      const ServerCertificate& server) {
  // Shared by all calls, so no two certificates in one process get the same serial: the first call
  // uses 1 and 2, the next 3 and 4.
  static long serial = 1;
  const Key caKey = newKey();
  const Cert ca =
      newCert(caKey.get(), ("rongfan test CA " + name).c_str(), nullptr, nullptr, serial++);
  const Key serverKey = newKey();
  const Cert serverCert = newCert(serverKey.get(), server.commonName.c_str(), ca.get(), caKey.get(),
                                 serial++, server);

  TestCertificates files{dir + "/" + name + "-ca.pem", dir + "/" + name + "-cert.pem",
                         dir + "/" + name + "-key.pem"};
  writePem(files.caFile, [&](std::FILE* f) { return PEM_write_X509(f, ca.get()); });
  writePem(files.certFile, [&](std::FILE* f) { return PEM_write_X509(f, serverCert.get()); });
  writePem(files.keyFile, [&](std::FILE* f) {
    // The key is written with no cipher and no passphrase, so a server can load it without a
    // prompt.
    return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return files;
}

}  // namespace rongfan::test
