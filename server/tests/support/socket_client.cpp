/*
 * Gives tests WebSocket-over-TLS clients that share one event loop running on a background thread.
 * connect() splits the base URL into host and port and builds a BeastClient. Its open() connects
 * and completes the TLS and WebSocket handshakes from the caller's thread, then starts a read loop
 * on the client's strand. Received messages go into a mutex-guarded queue with their arrival time,
 * and next() takes them from there. Outgoing text is queued on the strand and written one message
 * at a time. The SocketClients destructor closes every socket, lets the loop drain and joins its
 * thread.
 */
#include <utility> // must precede Boost's headers under g++ 12

#include "support/socket_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tandril::server::test {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

class BeastClient : public SocketClients::Client, public std::enable_shared_from_this<BeastClient>
{
public:
    // The stream runs on its own strand, so the read loop, the write queue and shut() never run at
    // the same time; m_out is touched only on that strand and needs no lock.
    BeastClient(net::io_context &loop, ssl::context &tls) : m_ws(net::make_strand(loop), tls) {}

    void open(const std::string &host,
              const std::string &port,
              const std::string &bearer,
              const std::string &deviceId,
              const std::string &path)
    {
        tcp::resolver resolver(m_ws.get_executor());
        beast::get_lowest_layer(m_ws).connect(resolver.resolve(host, port));
        m_ws.next_layer().handshake(ssl::stream_base::client);
        // Each header is added only when its value is non-empty, so an empty bearer sends no
        // Authorization header at all.
        m_ws.set_option(websocket::stream_base::decorator([bearer, deviceId](websocket::request_type &request) {
            if (!bearer.empty())
                request.set(beast::http::field::authorization, "Bearer " + bearer);
            if (!deviceId.empty())
                request.set("X-Device-Id", deviceId);
        }));
        // The asynchronous handshake keeps the refusal's answer; the blocking one drops it.
        websocket::response_type response;
        std::promise<beast::error_code> done;
        m_ws.async_handshake(
            response, host + ":" + port, path, [&done](const beast::error_code &error) { done.set_value(error); });
        // Blocks until the loop thread runs the handshake handler, so open() must be called from a
        // thread other than the loop's own.
        const beast::error_code ec = done.get_future().get();
        // A refusal throws with the HTTP status of the kept response, e.g. "websocket refused:
        // 401".
        if (ec)
            throw std::runtime_error("websocket refused: " + std::to_string(response.result_int()));
        // 64 << 20 is 67,108,864 bytes, the largest single message a read accepts.
        m_ws.read_message_max(64 << 20);
        // shared_from_this() needs the client to be owned by a shared_ptr already, which connect()
        // does with make_shared.
        net::post(m_ws.get_executor(), [self = shared_from_this()] { self->readNext(); });
    }

    void send(const std::string &text) override
    {
        // Appends on the strand. A write starts only when the queue was empty before this push,
        // because a write already in flight starts the next one from its handler.
        net::post(m_ws.get_executor(), [self = shared_from_this(), text] {
            self->m_out.push_back(text);
            if (self->m_out.size() == 1)
                self->writeNext();
        });
    }

    std::optional<std::string> next(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_mutex);
        // Returns nothing on timeout. It also returns nothing once the connection has closed and
        // every message received before the close has been taken.
        if (!m_arrived.wait_for(lock, timeout, [this] { return !m_in.empty() || m_closed; }) || m_in.empty())
            return std::nullopt;
        auto [text, at] = std::move(m_in.front());
        m_in.pop_front();
        // Recorded only when a message is handed out, so lastArrival() refers to the message
        // returned last.
        m_lastArrival = at;
        return text;
    }

    std::chrono::steady_clock::time_point lastArrival() const override
    {
        std::lock_guard lock(m_mutex);
        return m_lastArrival;
    }

    void stopReading() override { m_stopReading = true; }

    bool closed() const override
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    void shut()
    {
        net::post(m_ws.get_executor(), [self = shared_from_this()] { beast::get_lowest_layer(self->m_ws).close(); });
    }

private:
    void readNext()
    {
        if (m_stopReading)
            return;
        // On any read error, including the one a shut() close causes, the client is marked closed
        // and waiters in next() wake at once instead of waiting out their timeout.
        m_ws.async_read(m_buffer, [self = shared_from_this()](const beast::error_code &ec, std::size_t) {
            std::lock_guard lock(self->m_mutex);
            if (ec) {
                self->m_closed = true;
                self->m_arrived.notify_all();
                return;
            }
            self->m_in.emplace_back(beast::buffers_to_string(self->m_buffer.data()), std::chrono::steady_clock::now());
            // Empties the buffer so the next message is not appended to this one.
            self->m_buffer.consume(self->m_buffer.size());
            self->m_arrived.notify_all();
            // Each read is re-posted rather than started here, and readNext checks the stop flag
            // first, so stopReading() halts the loop after the read in flight completes.
            net::post(self->m_ws.get_executor(), [self] { self->readNext(); });
        });
    }

    void writeNext()
    {
        m_ws.text(true);
        m_ws.async_write(net::buffer(m_out.front()),
                         [self = shared_from_this()](const beast::error_code &ec, std::size_t) {
                             // The finished message is popped only here, so the buffer passed to
                             // async_write stays alive for the whole write.
                             self->m_out.pop_front();
                             if (!ec && !self->m_out.empty())
                                 self->writeNext();
                         });
    }

    websocket::stream<beast::ssl_stream<beast::tcp_stream>> m_ws;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_out;
    std::atomic<bool> m_stopReading{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> m_in;
    std::chrono::steady_clock::time_point m_lastArrival;
    bool m_closed = false;
};

} // namespace

struct SocketClients::Impl
{
    net::io_context loop;
    ssl::context tls{ssl::context::tls_client};
    net::executor_work_guard<net::io_context::executor_type> work{net::make_work_guard(loop)};
    std::thread thread;
    std::vector<std::shared_ptr<BeastClient>> clients;

    Impl()
    {
        tls.set_verify_mode(ssl::verify_none); // the test server's certificate is self-signed
        thread = std::thread([this] { loop.run(); });
    }
};

SocketClients::SocketClients() : m_impl(std::make_unique<Impl>()) {}

SocketClients::~SocketClients()
{
    // Closing each socket ends its pending read. Resetting the work guard then lets run() return
    // once no handlers remain, so join() does not wait forever.
    for (const auto &client : m_impl->clients)
        client->shut();
    m_impl->work.reset();
    m_impl->thread.join();
}

std::shared_ptr<SocketClients::Client> SocketClients::connect(const std::string &baseUrl,
                                                              const std::string &bearer,
                                                              const std::string &deviceId,
                                                              const std::string &path)
{
    const std::string authority = baseUrl.substr(baseUrl.find("://") + 3);
    const auto colon = authority.rfind(':');
    auto client = std::make_shared<BeastClient>(m_impl->loop, m_impl->tls);
    client->open(authority.substr(0, colon), authority.substr(colon + 1), bearer, deviceId, path);
    m_impl->clients.push_back(client);
    return client;
}

} // namespace tandril::server::test
