#include "api/routes.h"
#include "http/http_error.h"
#include "http/json_body.h"
#include "http/metrics.h"
#include "store/database.h"

#include <nlohmann/json.hpp>

namespace tandril::server {

void addOperationRoutes(Router &router, Database &db, const Metrics &metrics)
{
    router.add("GET", "/healthz", [&db](const Request &, const PathParams &) {
        try {
            db.read([](Sql &sql) { sql.run("SELECT 1"); });
        } catch (const DatabaseError &) {
            throw HttpError(503, "The database is not reachable.");
        }
        return jsonResponse(200, {{"status", "ok"}});
    });

    router.add("GET", "/metrics", [&metrics](const Request &, const PathParams &) {
        Response response;
        response.contentType = "text/plain; version=0.0.4";
        response.body = metrics.render();
        return response;
    });
}

} // namespace tandril::server
