#include "config/self_signed.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace tandril::server {
namespace {

// A unique_ptr whose deleter is the library's free function, held as a compile-time constant, so
// the pointer carries no deleter state of its own.
template <typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("generating the certificate failed: ") + what);
}

// Opens path for writing with the given mode from the start, so a key is never readable by others.
FILE *createFile(const std::string &path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    FILE *file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        throw std::runtime_error("cannot write " + path);
    }
    return file;
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, as suits a self-signed certificate.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

} // namespace

void writeSelfSignedCertificate(const std::string &certificateFile, const std::string &keyFile)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");

    Owned<X509, X509_free> cert(X509_new());
    check(cert != nullptr, "certificate");
    // The version value 2 selects X.509 v3, which the extensions added below need.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the 16-byte serial positive without its DER encoding needing an
    // extra leading zero byte.
    serial[0] &= 0x7F;
    Owned<BIGNUM, BN_free> serialNumber(BN_bin2bn(serial, sizeof serial, nullptr));
    check(BN_to_ASN1_INTEGER(serialNumber.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");
    // The certificate is valid from an hour in the past, so a client whose clock is slightly
    // behind already accepts it. It stays valid for ten years of 365 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("tandril-server"), -1, -1, 0);
    // Setting the issuer to the subject name makes the certificate self-issued, and it is then
    // signed with its own key.
    check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    FILE *keyOut = createFile(keyFile, 0600);
    const bool keyWritten = PEM_write_PrivateKey(keyOut, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // The file is closed before the result is checked, so a failed write still releases the
    // handle.
    check(std::fclose(keyOut) == 0 && keyWritten, "writing the key");
    FILE *certOut = createFile(certificateFile, 0644);
    const bool certWritten = PEM_write_X509(certOut, cert.get()) == 1;
    check(std::fclose(certOut) == 0 && certWritten, "writing the certificate");
}

} // namespace tandril::server
