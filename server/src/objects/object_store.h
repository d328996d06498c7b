#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tandril::server {

struct StoredObject
{
    std::string contentType;
    std::int64_t storedAt = 0; // Unix seconds
    std::uint64_t size = 0;
    std::string etag; // hex MD5 of the content, as S3 gives it for whole uploads
};

// Objects on local disk, one data file and one metadata file each, named after a hash of bucket and key so that
// no key can name a path outside the folder. A write lands in a temporary file first and is renamed into place.
class ObjectStore
{
public:
    explicit ObjectStore(std::filesystem::path folder);

    void put(const std::string &bucket,
             const std::string &key,
             const std::string &content,
             const std::string &contentType,
             std::int64_t now);
    std::optional<StoredObject> head(const std::string &bucket, const std::string &key) const;
    // The object and its content, or none.
    std::optional<std::pair<StoredObject, std::string>> get(const std::string &bucket, const std::string &key) const;
    void remove(const std::string &bucket, const std::string &key);

    // Removes objects stored before cutoff; returns how many.
    std::int64_t removeStoredBefore(std::int64_t cutoff);

private:
    std::filesystem::path base(const std::string &bucket, const std::string &key) const;
    std::optional<StoredObject> readMeta(const std::filesystem::path &base) const;

    std::filesystem::path m_folder;
};

} // namespace tandril::server
