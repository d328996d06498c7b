-- wrk script for POST /api/v1/auth/refresh. Refresh tokens rotate: every answer carries the token for the next
-- request, so each thread keeps a pool of live tokens, seeded from a file (one token a line).
-- Arguments: TOKEN_FILE TOKENS_PER_THREAD
local next_id = 0

function setup(thread)
    thread:set("id", next_id)
    next_id = next_id + 1
end

function init(args)
    local per_thread = tonumber(args[2])
    tokens = {}
    local i = 0
    for line in io.lines(args[1]) do
        if math.floor(i / per_thread) == id then
            table.insert(tokens, line)
        end
        i = i + 1
    end
end

function request()
    local token = table.remove(tokens, 1) or "pool-exhausted"
    return wrk.format("POST", "/api/v1/auth/refresh", { ["Content-Type"] = "application/json" },
        '{"refresh_token":"' .. token .. '"}')
end

function response(status, headers, body)
    local token = body:match('"refresh_token":"([^"]+)"')
    if status == 200 and token then
        table.insert(tokens, token)
    end
end
