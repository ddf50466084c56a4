/*
 * Keeps an optional extra set of trusted authorities read from a PEM file: trustCaBundle loads it,
 * hands the path to the curl transfers and keeps an OpenSSL store under a mutex;
 * verifiedByCaBundle checks a Qt certificate chain against that store alone.
 */
#include "platform/ca_bundle.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/curl_fetch.h"

namespace rongfan::platform {
namespace {

struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct ContextFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

std::mutex bundleMutex;
// Null when no bundle is set or none of its certificates loaded; replaced whole by trustCaBundle
// and read only under bundleMutex.
std::unique_ptr<X509_STORE, StoreFree> bundleStore;  // the bundle's authorities only

std::unique_ptr<X509, CertFree> fromQt(const QSslCertificate& certificate) {
  const QByteArray der = certificate.toDer();
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
  return std::unique_ptr<X509, CertFree>(d2i_X509(nullptr, &bytes, der.size()));
}

}  // namespace

bool trustCaBundle(const std::string& pemFile, std::string* error) {
  std::unique_ptr<X509_STORE, StoreFree> store;
  bool ok = true;
  if (!pemFile.empty()) {
    store.reset(X509_STORE_new());
    int added = 0;
    if (std::FILE* file = std::fopen(pemFile.c_str(), "r")) {
      while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        // The store takes its own reference, so each read copy is freed here; only certificates
        // the store accepted are counted.
        added += X509_STORE_add_cert(store.get(), certificate) == 1;
        X509_free(certificate);
      }
      std::fclose(file);
    }
    // An unopenable file, or one without a readable certificate, drops the store, leaving the
    // system authorities only.
    if (added == 0) {
      ok = false;
      store.reset();
      if (error) *error = pemFile + ": no certificate could be read";
    }
  }
  // Curl gets the path only when the store loaded, so transfers and browser pages trust the same
  // bundle.
  setCurlCaBundle(store ? pemFile : std::string());
  std::lock_guard lock(bundleMutex);
  bundleStore = std::move(store);
  return ok;
}

bool verifiedByCaBundle(const QList<QSslCertificate>& chain, const QString& host) {
  std::lock_guard lock(bundleMutex);
  if (!bundleStore || chain.isEmpty()) return false;
  const auto leaf = fromQt(chain.first());
  std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
  for (qsizetype i = 1; i < chain.size(); ++i) {
    // Intermediates that fail to parse are skipped; those pushed are owned by the stack and freed
    // with it.
    if (auto c = fromQt(chain[i])) sk_X509_push(intermediates.get(), c.release());
  }
  std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
  if (!leaf || !context ||
      X509_STORE_CTX_init(context.get(), bundleStore.get(), leaf.get(), intermediates.get()) != 1) {
    return false;
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  const QByteArray name = host.toUtf8();
  // A host that parses as an IP address is matched against the certificate's IP entries, any other
  // against its names.
  if (QHostAddress(host).isNull()) {
    X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<std::size_t>(name.size()));
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
  }
  return X509_verify_cert(context.get()) == 1;
}

}  // namespace rongfan::platform
