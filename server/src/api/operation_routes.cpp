/*
 * Registers the operational endpoints and the update manifest. These are a health check that
 * touches the database, a metrics page rendered from Metrics, and a manifest file served straight
 * from disk.
 */
#include "api/routes.h"
#include "http/http_error.h"
#include "http/json_body.h"
#include "http/metrics.h"
#include "store/database.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace tandril::server {

void addOperationRoutes(Router &router, Database &db, const Metrics &metrics)
{
    router.add("GET", "/healthz", [&db](const Request &, const PathParams &) {
        try {
            // A trivial query through a read connection; only a DatabaseError becomes 503, and any
            // other exception propagates unchanged.
            db.read([](Sql &sql) { sql.run("SELECT 1"); });
        } catch (const DatabaseError &) {
            throw HttpError(503, "The database is not reachable.");
        }
        return jsonResponse(200, {{"status", "ok"}});
    });

    router.add("GET", "/metrics", [&metrics](const Request &, const PathParams &) {
        Response response;
        // The Prometheus text exposition content type, with its format version.
        response.contentType = "text/plain; version=0.0.4";
        response.body = metrics.render();
        return response;
    });
}

void addManifestRoute(Router &router, const std::string &manifestFile)
{
    router.add("GET", "/manifest.json", [manifestFile](const Request &, const PathParams &) {
        // Read on every request, so that publishing a build is replacing the file.
        std::ifstream in(manifestFile, std::ios::binary);
        // An empty path is caught explicitly, and a file that cannot be opened also gives 404.
        if (manifestFile.empty() || !in)
            throw HttpError(404, "No update manifest is published.");
        Response response;
        response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Because the file can change between requests, clients are told to revalidate instead of
        // reusing a cached copy.
        response.headers.emplace_back("Cache-Control", "no-cache");
        return response;
    });
}

} // namespace tandril::server
