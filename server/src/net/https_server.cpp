// The one translation unit that speaks HTTP and TLS through Boost.Beast; everything above it works on Request and
// Response.
#include <utility> // must precede Boost's awaitable header under g++ 12

#include "net/https_server.h"

#include "http/metrics.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace tandril::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Stream = beast::ssl_stream<beast::tcp_stream>;
using Clock = std::chrono::steady_clock;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

Request toRequest(const http::request<http::string_body> &in, const std::string &remote)
{
    Request request;
    request.method = std::string(in.method_string());
    const std::string_view target = in.target();
    const auto question = target.find('?');
    request.rawPath = std::string(target.substr(0, question));
    request.path = percentDecoded(request.rawPath, false);
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const auto eq = pair.find('=');
            request.query.emplace_back(percentDecoded(pair.substr(0, eq), true),
                                       eq == std::string_view::npos ? std::string()
                                                                    : percentDecoded(pair.substr(eq + 1), true));
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    request.authorization = std::string(in[http::field::authorization]);
    for (const auto &field : in) {
        std::string name(field.name_string());
        for (char &c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    request.body = in.body();
    request.remoteAddress = remote;
    return request;
}

http::response<http::string_body> toWire(const Response &response, unsigned version, bool keepAlive)
{
    http::response<http::string_body> out{static_cast<http::status>(response.status), version};
    out.set(http::field::server, "tandril-server");
    if (!response.contentType.empty())
        out.set(http::field::content_type, response.contentType);
    for (const auto &[name, value] : response.headers)
        out.set(name, value);
    out.keep_alive(keepAlive);
    if (response.headLength) {
        out.content_length(*response.headLength);
    } else {
        out.body() = response.body;
        out.prepare_payload();
    }
    return out;
}

bool isParseError(const beast::error_code &ec)
{
    return ec && &ec.category() == &beast::error_code(http::error::bad_target).category();
}

Response plainRefusal(int status, const std::string &message)
{
    Response response;
    response.status = status;
    response.body = "{\"message\":\"" + message + "\"}";
    return response;
}

// A websocket and its outgoing queue. Everything here runs on the connection's strand; send and close post to it.
class SocketConnection : public SocketPeer, public std::enable_shared_from_this<SocketConnection>
{
public:
    SocketConnection(Stream stream, std::size_t queueLimit) : ws(std::move(stream)), m_queueLimit(queueLimit) {}

    websocket::stream<Stream> ws;

    void send(std::string text) override
    {
        net::post(ws.get_executor(),
                  [self = shared_from_this(), text = std::move(text)]() mutable { self->enqueue(std::move(text)); });
    }

    void close() override
    {
        net::post(ws.get_executor(), [self = shared_from_this()] { self->drop(); });
    }

    // Ends the connection at once: the pending read and write complete with an error.
    void drop()
    {
        if (m_dropped)
            return;
        m_dropped = true;
        // The message being written stays until its write completes: the write still reads from it.
        m_queue.erase(m_writing ? std::next(m_queue.begin()) : m_queue.begin(), m_queue.end());
        beast::get_lowest_layer(ws).cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    }

    void start() // after the handshake: messages queued meanwhile go out now
    {
        m_open = true;
        if (!m_queue.empty())
            writeNext();
    }

private:
    void enqueue(std::string text)
    {
        if (m_dropped)
            return;
        // A reader that keeps falling behind would hold memory and stall the others' deliveries: drop it.
        if (m_queue.size() >= m_queueLimit) {
            drop();
            return;
        }
        m_queue.push_back(std::move(text));
        if (m_open && !m_writing)
            writeNext();
    }

    void writeNext()
    {
        m_writing = true;
        ws.text(true);
        ws.async_write(net::buffer(m_queue.front()),
                       [self = shared_from_this()](const beast::error_code &ec, std::size_t) {
                           self->m_writing = false;
                           if (ec) {
                               self->drop();
                               return;
                           }
                           if (!self->m_queue.empty())
                               self->m_queue.pop_front();
                           if (!self->m_queue.empty() && !self->m_dropped)
                               self->writeNext();
                       });
    }

    std::size_t m_queueLimit;
    std::deque<std::string> m_queue;
    bool m_open = false;
    bool m_writing = false; // one write in flight at most
    bool m_dropped = false;
};

} // namespace

struct HttpsServer::Impl
{
    // A connection as shutdown sees it: its strand and, while it waits for a request, a way to close it.
    struct Connection
    {
        Stream *stream = nullptr;
        bool idle = false; // read and written on the connection's strand only
        net::any_io_executor executor;
    };

    HttpsSettings settings;
    std::function<Response(const Request &)> handler;
    Metrics &metrics;
    RequestObserver observer;
    SocketOpener socketOpener;

    // One event loop per thread: a connection stays on the loop that accepted it, so its handlers never wake
    // another thread. Its strand keeps them in order all the same.
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    std::size_t nextLoop = 0;
    ssl::context tls{ssl::context::tls_server};
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    std::atomic<bool> draining{false};
    bool running = false;

    std::mutex connectionsMutex;
    std::list<std::shared_ptr<Connection>> connections;

    Impl(HttpsSettings s, std::function<Response(const Request &)> h, Metrics &m, RequestObserver o)
        : settings(std::move(s)), handler(std::move(h)), metrics(m), observer(std::move(o))
    {}

    void loadCertificate()
    {
        tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        tls.use_certificate_chain_file(settings.certificateFile);
        tls.use_private_key_file(settings.privateKeyFile, ssl::context::pem);
    }

    net::awaitable<void> acceptLoop()
    {
        for (;;) {
            beast::error_code ec;
            auto &loop = *loops[nextLoop++ % loops.size()]; // only this coroutine touches nextLoop
            const auto strand = net::make_strand(loop);
            tcp::socket socket = co_await acceptor->async_accept(strand, net::redirect_error(net::use_awaitable, ec));
            if (ec == net::error::operation_aborted || draining)
                co_return;
            if (ec) {
                // Out of descriptors or similar: pause briefly instead of spinning.
                net::steady_timer pause(acceptor->get_executor(), std::chrono::milliseconds(50));
                co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
                continue;
            }
            auto executor = socket.get_executor();
            net::co_spawn(executor, serve(std::move(socket)), net::detached);
        }
    }

    net::awaitable<void> serve(tcp::socket socket)
    {
        beast::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        const std::string remote = ec ? std::string() : endpoint.address().to_string();
        // Pushes are small and unprompted: without this each waits for the client's delayed ACK of the one before.
        socket.set_option(tcp::no_delay(true), ec);
        Stream stream(beast::tcp_stream(std::move(socket)), tls);

        auto self = std::make_shared<Connection>(Connection{&stream, false, stream.get_executor()});
        std::list<std::shared_ptr<Connection>>::iterator entry;
        {
            std::lock_guard lock(connectionsMutex);
            entry = connections.insert(connections.end(), self);
        }
        metrics.connectionOpened();

        try {
            co_await converse(stream, *self, remote);
        } catch (const std::exception &) {
            // A broken connection ends only itself.
        }

        self->stream = nullptr; // on the strand: a close posted from now on finds nothing to close
        metrics.connectionClosed();
        std::lock_guard lock(connectionsMutex);
        connections.erase(entry);
    }

    // Awaited operations take named locals, never temporaries: g++ 12 mishandles temporaries that live across a
    // suspension inside an awaited expression.
    net::awaitable<void> converse(Stream &stream, Connection &self, std::string remote)
    {
        beast::error_code ec;
        beast::get_lowest_layer(stream).expires_after(settings.readTimeout);
        co_await stream.async_handshake(ssl::stream_base::server, net::redirect_error(net::use_awaitable, ec));
        if (ec)
            co_return;

        beast::flat_buffer buffer;
        for (;;) {
            self.idle = true;
            if (draining)
                break;
            http::request_parser<http::string_body> parser;
            parser.body_limit(settings.bodyLimit);
            beast::get_lowest_layer(stream).expires_after(settings.readTimeout);
            co_await http::async_read_header(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
            self.idle = false;
            if (!ec)
                parser.body_limit(bodyLimitFor(parser.get().target()));
            if (!ec && parser.get()[http::field::expect] == "100-continue") {
                http::response<http::empty_body> proceed{http::status::continue_, parser.get().version()};
                co_await http::async_write(stream, proceed, net::redirect_error(net::use_awaitable, ec));
            }
            if (!ec)
                co_await http::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));

            if (ec == http::error::body_limit) {
                Response refusal = plainRefusal(413, "The request body is too large.");
                co_await answer(stream, std::move(refusal), 11, false, ec);
                if (!ec)
                    co_await discardRemainingInput(stream);
                break;
            }
            if (ec && !isParseError(ec))
                break; // the peer went away, was too slow, or the server is shutting down
            if (ec == http::error::end_of_stream || ec == http::error::partial_message)
                break;
            if (ec) {
                Response refusal = plainRefusal(400, "Malformed HTTP request.");
                co_await answer(stream, std::move(refusal), 11, false, ec);
                break;
            }

            if (socketOpener && websocket::is_upgrade(parser.get()) &&
                parser.get().target().substr(0, parser.get().target().find('?')) == settings.socketPath) {
                http::request<http::string_body> upgrade = parser.release();
                co_await serveSocket(std::move(stream), self, std::move(upgrade), std::move(remote));
                co_return;
            }

            const auto started = Clock::now();
            const Request request = toRequest(parser.get(), remote);
            Response response = handler(request);
            // Counted before the answer leaves, so whoever got the answer also sees it in the log and metrics.
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            metrics.requestFinished(response.status, seconds);
            if (observer)
                observer(request, response.status, seconds);
            const bool keepAlive = parser.get().keep_alive() && !draining;
            const unsigned version = parser.get().version();
            co_await answer(stream, std::move(response), version, keepAlive, ec);
            if (ec || !keepAlive)
                break;
        }

        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
        co_await stream.async_shutdown(net::redirect_error(net::use_awaitable, ec));
    }

    // After refusing a body that is still arriving: reads and drops what the client keeps sending, for a bounded
    // time and amount, before the connection closes. Closing with unread input resets the connection, and a
    // client still sending would lose the refusal it has not read yet.
    net::awaitable<void> discardRemainingInput(Stream &stream)
    {
        constexpr auto lingerTime = std::chrono::seconds(2);
        constexpr std::size_t lingerBytes = 16 * 1024 * 1024;
        std::array<char, 16 * 1024> sink;
        std::size_t discarded = 0;
        beast::error_code ec;
        beast::get_lowest_layer(stream).expires_after(lingerTime);
        while (!ec && !draining && discarded < lingerBytes)
            discarded +=
                co_await stream.async_read_some(net::buffer(sink), net::redirect_error(net::use_awaitable, ec));
    }

    std::size_t bodyLimitFor(std::string_view target) const
    {
        for (const auto &[prefix, limit] : settings.largerBodies)
            if (target.substr(0, prefix.size()) == prefix)
                return limit;
        return settings.bodyLimit;
    }

    // The rest of a connection that asked for a websocket: the opener's decision, the handshake, then messages
    // until either side ends it. Counts as idle throughout, so a shutdown closes it.
    net::awaitable<void>
    serveSocket(Stream stream, Connection &self, http::request<http::string_body> upgrade, std::string remote)
    {
        const Request request = toRequest(upgrade, remote);
        const auto started = Clock::now();
        auto connection = std::make_shared<SocketConnection>(std::move(stream), settings.socketQueueLimit);
        Response refusal;
        std::unique_ptr<SocketSession> session = socketOpener(request, connection, refusal);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        metrics.requestFinished(session ? 101 : refusal.status, seconds);
        if (observer)
            observer(request, session ? 101 : refusal.status, seconds);
        beast::error_code ec;
        if (!session) {
            const unsigned version = upgrade.version();
            co_await answer(connection->ws.next_layer(), std::move(refusal), version, false, ec);
            co_return;
        }

        auto &ws = connection->ws;
        self.stream = &ws.next_layer();
        self.idle = true;
        beast::get_lowest_layer(ws).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = settings.readTimeout;
        timeouts.idle_timeout = settings.socketIdleTimeout;
        timeouts.keep_alive_pings = true;
        ws.set_option(timeouts);
        ws.read_message_max(settings.socketMessageLimit);
        co_await ws.async_accept(upgrade, net::redirect_error(net::use_awaitable, ec));
        if (!ec && !draining) {
            connection->start();
            beast::flat_buffer buffer;
            for (;;) {
                co_await ws.async_read(buffer, net::redirect_error(net::use_awaitable, ec));
                if (ec || draining)
                    break;
                if (ws.got_text())
                    session->received(beast::buffers_to_string(buffer.data()));
                buffer.consume(buffer.size());
            }
        }
        connection->drop();
        session->closed();
    }

    net::awaitable<void>
    answer(Stream &stream, Response response, unsigned version, bool keepAlive, beast::error_code &ec)
    {
        auto wire = toWire(response, version, keepAlive);
        beast::get_lowest_layer(stream).expires_after(settings.readTimeout);
        co_await http::async_write(stream, wire, net::redirect_error(net::use_awaitable, ec));
    }

    std::size_t connectionCount()
    {
        std::lock_guard lock(connectionsMutex);
        return connections.size();
    }

    // Closes every connection that waits for its next request; busy ones close after their answer.
    void closeIdleConnections()
    {
        std::lock_guard lock(connectionsMutex);
        for (const auto &connection : connections) {
            // The connection's state is read on its strand, where its coroutine also runs.
            net::post(connection->executor, [connection] {
                if (connection->stream && connection->idle)
                    beast::get_lowest_layer(*connection->stream).cancel();
            });
        }
    }
};

HttpsServer::HttpsServer(HttpsSettings settings,
                         std::function<Response(const Request &)> handler,
                         Metrics &metrics,
                         RequestObserver observer)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(handler), metrics, std::move(observer)))
{}

HttpsServer::~HttpsServer()
{
    stop();
}

void HttpsServer::setSocketOpener(SocketOpener opener)
{
    m_impl->socketOpener = std::move(opener);
}

std::string HttpsServer::start()
{
    Impl &s = *m_impl;
    s.loadCertificate();
    for (int i = 0; i < std::max(1, s.settings.threads); ++i) {
        s.loops.push_back(std::make_unique<net::io_context>(1));
        s.keepRunning.push_back(net::make_work_guard(*s.loops.back()));
    }
    const tcp::endpoint endpoint(net::ip::make_address(s.settings.host), s.settings.port);
    s.acceptor.emplace(*s.loops.front());
    s.acceptor->open(endpoint.protocol());
    s.acceptor->set_option(net::socket_base::reuse_address(true));
    s.acceptor->bind(endpoint);
    s.acceptor->listen(net::socket_base::max_listen_connections);
    net::co_spawn(s.acceptor->get_executor(), s.acceptLoop(), net::detached);

    for (auto &loop : s.loops)
        s.threads.emplace_back([&loop] { loop->run(); });
    s.running = true;

    const auto bound = s.acceptor->local_endpoint();
    const std::string host =
        bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    return host + ":" + std::to_string(bound.port());
}

void HttpsServer::stop()
{
    Impl &s = *m_impl;
    if (!s.running)
        return;
    s.running = false;
    s.draining = true;
    net::post(s.acceptor->get_executor(), [&s] {
        beast::error_code ignored;
        s.acceptor->close(ignored);
    });
    s.keepRunning.clear();
    s.closeIdleConnections();

    const auto deadline = Clock::now() + s.settings.shutdownGrace;
    while (s.connectionCount() > 0 && Clock::now() < deadline) {
        // A connection that turned idle after the first sweep closes on this one.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.closeIdleConnections();
    }
    for (auto &loop : s.loops)
        loop->stop();
    for (std::thread &thread : s.threads)
        thread.join();
    s.threads.clear();
}

} // namespace tandril::server
