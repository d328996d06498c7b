/*
 * Completes a Config from the data folder before the server starts. prepareDataDir walks the
 * settings in a fixed order. For each one left empty, it derives a path inside the folder,
 * generates a file there or reads a value back from it. Each of these steps calls requireDataDir
 * first, so a missing folder is reported only for a setting that needs one. Generated secrets
 * share one owner-only secrets.conf: the token secret is written when the file is created, the
 * object-store keys are appended on first need, and later starts read the same values back.
 */
#include "config/data_dir.h"

#include "accounts/secrets.h"
#include "config/self_signed.h"
#include "tandril/base64url.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace tandril::server {
namespace {

namespace fs = std::filesystem;

void requireDataDir(const Config &config, const std::string &what)
{
    if (config.dataDir.empty())
        throw std::runtime_error("no " + what + " configured: set --data-dir (or the option itself, see --help)");
}

// The secrets file holds "token_secret = ..."; made once, readable by the owner only.
std::string tokenSecretFrom(const fs::path &file)
{
    // O_EXCL makes creation fail instead of overwriting if the file appears after the exists
    // check, and mode 0600 applies from the moment the file is created.
    if (!fs::exists(file)) {
        const std::string content = "token_secret = " + base64url::encode(secrets::randomBytes(32)) + "\n";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot create " + file.string());
        const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
        if (!written)
            throw std::runtime_error("cannot write " + file.string());
    }
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string prefix = "token_secret = ";
        // Only a line with a non-empty value after exactly "token_secret = " counts, and the rest
        // of that line is the secret.
        if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size())
            return line.substr(prefix.size());
    }
    throw std::runtime_error(file.string() + " holds no token_secret");
}

// A further secret kept in the same file: appended on first need, read back on every start.
std::string secretFrom(const fs::path &file, const std::string &name, const std::function<std::string()> &make)
{
    const std::string prefix = name + " = ";
    {
        // The file is read first, so a value written on an earlier start is reused instead of
        // replaced. A missing file simply yields no lines.
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size())
                return line.substr(prefix.size());
    }
    const std::string value = make();
    const std::string content = prefix + value + "\n";
    // O_APPEND adds the line after any existing ones, and O_CREAT with 0600 covers the case where
    // the file does not exist yet.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + file.string());
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + file.string());
    return value;
}

std::string newAccessKeyId()
{
    // Each random byte, taken modulo 32, picks one of these 32 characters; because 256 is a
    // multiple of 32, every character is equally likely. The result is "TK" followed by 18
    // characters, 20 in all.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string id = "TK";
    for (const char c : secrets::randomBytes(18))
        id += alphabet[static_cast<unsigned char>(c) % 32];
    return id;
}

} // namespace

void prepareDataDir(Config &config)
{
    if (!config.dataDir.empty()) {
        fs::create_directories(config.dataDir);
        // Replaces the folder's mode with owner read, write and search on every start, not only
        // when the folder is created.
        fs::permissions(config.dataDir, fs::perms::owner_all, fs::perm_options::replace);
    }
    const fs::path dir = config.dataDir;

    if (config.databaseUrl.empty()) {
        requireDataDir(config, "database");
        config.databaseUrl = "sqlite:" + (dir / "tandril.db").string();
    }
    // A certificate without its key, or a key without its certificate, is rejected before anything
    // is generated.
    if (config.tlsCert.empty() != config.tlsKey.empty())
        throw std::runtime_error("tls_cert and tls_key go together: set both or neither");
    if (config.tlsCert.empty()) {
        requireDataDir(config, "TLS certificate");
        fs::create_directories(dir / "tls");
        config.tlsCert = (dir / "tls" / "cert.pem").string();
        config.tlsKey = (dir / "tls" / "key.pem").string();
        // Both files are regenerated when either one is missing, since a key and its certificate
        // must be a matching pair.
        if (!fs::exists(config.tlsCert) || !fs::exists(config.tlsKey))
            writeSelfSignedCertificate(config.tlsCert, config.tlsKey);
    }
    if (config.tokenSecret.empty()) {
        requireDataDir(config, "token secret");
        config.tokenSecret = tokenSecretFrom(dir / "secrets.conf");
    }
    if (config.s3AccessKey.empty() != config.s3SecretKey.empty())
        throw std::runtime_error("s3_access_key and s3_secret_key go together: set both or neither");
    // Without a data folder and without objects_dir, objects_dir stays empty and the key step
    // below is skipped.
    if (config.objectsDir.empty() && !config.dataDir.empty())
        config.objectsDir = (dir / "objects").string();
    if (!config.objectsDir.empty() && config.s3AccessKey.empty()) {
        requireDataDir(config, "object store key");
        // The access key is resolved before the secret key, and each one is read back or appended
        // on its own.
        config.s3AccessKey = secretFrom(dir / "secrets.conf", "s3_access_key", newAccessKeyId);
        config.s3SecretKey = secretFrom(
            dir / "secrets.conf", "s3_secret_key", [] { return base64url::encode(secrets::randomBytes(30)); });
    }
    if (config.smtpUrl.empty() && config.mailOutbox.empty()) {
        requireDataDir(config, "mail delivery");
        config.mailOutbox = (dir / "mail-outbox.txt").string();
    }
}

} // namespace tandril::server
