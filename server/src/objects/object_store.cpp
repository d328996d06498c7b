/*
 * Keeps objects as pairs of files in one folder. <hash>.data holds the bytes, and <hash>.meta
 * holds the store time, size, MD5 ETag and content type, one per line. put writes the data before
 * the metadata, each through a temporary file renamed into place, and remove deletes the metadata
 * first, so a present metadata file follows a completed data write. get checks the data's length
 * against the metadata to catch a replacement in between. removeStoredBefore sweeps the folder by
 * the stored times in the metadata.
 */
#include "objects/object_store.h"

#include "accounts/secrets.h"
#include "tandril/sigv4/digest.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tandril::server {
namespace {

namespace fs = std::filesystem;

std::string md5Hex(const std::string &content)
{
    // EVP_Digest sets length to 16 for MD5, so the ETag is 32 lower-case hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0f];
    }
    return text;
}

// Writes a file owner-only and durably under a temporary name, then renames it into place.
void writeFile(const fs::path &path, const std::string &content)
{
    // A new id per write keeps concurrent puts of one key from sharing a temporary file. O_EXCL
    // fails rather than reuse an existing file, and mode 0600 limits access to the owner.
    const fs::path temporary = path.string() + ".tmp-" + secrets::newId();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary.string());
    std::size_t written = 0;
    // write may accept fewer bytes than asked, so this loops until all are written. A zero or
    // negative result deletes the temporary file and throws.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw std::runtime_error("cannot write " + temporary.string());
        }
        written += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    // The fsync above runs before this rename, so the final name only ever points at flushed
    // content. The rename replaces any earlier file under that name in one step.
    fs::rename(temporary, path);
}

} // namespace

ObjectStore::ObjectStore(fs::path folder) : m_folder(std::move(folder))
{
    fs::create_directories(m_folder);
    // replace sets exactly owner read, write and execute, dropping any group or other bits the
    // folder had.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace);
}

fs::path ObjectStore::base(const std::string &bucket, const std::string &key) const
{
    // For example, bucket "b" and key "x" map to sha256Hex("b/x"), to which callers append ".data"
    // or ".meta".
    return m_folder / sigv4::sha256Hex(bucket + "/" + key);
}

void ObjectStore::put(const std::string &bucket,
                      const std::string &key,
                      const std::string &content,
                      const std::string &contentType,
                      std::int64_t now)
{
    const fs::path at = base(bucket, key);
    // The content goes first: a metadata file always describes content that is complete.
    writeFile(at.string() + ".data", content);
    std::ostringstream meta;
    // The file has four lines, for example "100\n5\n<md5>\ntext/plain\n" for five bytes stored at
    // 100. The content type comes last because it may contain spaces.
    meta << now << "\n" << content.size() << "\n" << md5Hex(content) << "\n" << contentType << "\n";
    writeFile(at.string() + ".meta", meta.str());
}

std::optional<StoredObject> ObjectStore::readMeta(const fs::path &at) const
{
    std::ifstream in(at.string() + ".meta");
    if (!in)
        return std::nullopt;
    StoredObject object;
    std::string line;
    // The first three fields are read as whitespace-separated tokens, and a missing or non-numeric
    // one makes the object absent.
    if (!(in >> object.storedAt >> object.size >> object.etag))
        return std::nullopt;
    // Discards the rest of the ETag line, so the next getline reads the whole content-type line,
    // spaces included.
    std::getline(in, line);
    std::getline(in, object.contentType);
    return object;
}

std::optional<StoredObject> ObjectStore::head(const std::string &bucket, const std::string &key) const
{
    return readMeta(base(bucket, key));
}

std::optional<std::pair<StoredObject, std::string>> ObjectStore::get(const std::string &bucket,
                                                                     const std::string &key) const
{
    const fs::path at = base(bucket, key);
    auto object = readMeta(at);
    if (!object)
        return std::nullopt;
    std::ifstream in(at.string() + ".data", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.size() != object->size)
        return std::nullopt; // replaced while being read; the caller may ask again
    return std::make_pair(*object, std::move(content));
}

void ObjectStore::remove(const std::string &bucket, const std::string &key)
{
    const fs::path at = base(bucket, key);
    std::error_code ignored;
    // Metadata goes first, so lookups stop finding the object before its data is gone. Errors are
    // ignored, so removing an absent key does nothing.
    fs::remove(at.string() + ".meta", ignored);
    fs::remove(at.string() + ".data", ignored);
}

std::int64_t ObjectStore::removeStoredBefore(std::int64_t cutoff)
{
    std::int64_t removed = 0;
    std::error_code ec;
    // If the folder cannot be opened, ec is set, the loop sees no entries and the result is 0.
    for (const auto &entry : fs::directory_iterator(m_folder, ec)) {
        // Only metadata files count. A temporary such as "<hash>.meta.tmp-<id>" has the extension
        // ".tmp-<id>" and is skipped.
        if (entry.path().extension() != ".meta")
            continue;
        // stem drops ".meta" and leaves the hash base that readMeta and the ".data" name build on.
        // Unreadable metadata yields none, so that pair is kept.
        const fs::path at = entry.path().parent_path() / entry.path().stem();
        const auto object = readMeta(at);
        if (object && object->storedAt < cutoff) {
            std::error_code ignored;
            fs::remove(at.string() + ".meta", ignored);
            fs::remove(at.string() + ".data", ignored);
            ++removed;
        }
    }
    return removed;
}

} // namespace tandril::server
