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

#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace tandril::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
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
    request.path = percentDecoded(target.substr(0, question), false);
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
    out.body() = response.body;
    out.keep_alive(keepAlive);
    out.prepare_payload();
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
            tcp::socket socket =
                co_await acceptor->async_accept(net::make_strand(loop), net::redirect_error(net::use_awaitable, ec));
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

    net::awaitable<void> converse(Stream &stream, Connection &self, const std::string &remote)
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
            if (!ec && parser.get()[http::field::expect] == "100-continue") {
                http::response<http::empty_body> proceed{http::status::continue_, parser.get().version()};
                co_await http::async_write(stream, proceed, net::redirect_error(net::use_awaitable, ec));
            }
            if (!ec)
                co_await http::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));

            if (ec == http::error::body_limit) {
                co_await answer(stream, plainRefusal(413, "The request body is too large."), 11, false, ec);
                break;
            }
            if (ec && !isParseError(ec))
                break; // the peer went away, was too slow, or the server is shutting down
            if (ec == http::error::end_of_stream || ec == http::error::partial_message)
                break;
            if (ec) {
                co_await answer(stream, plainRefusal(400, "Malformed HTTP request."), 11, false, ec);
                break;
            }

            const auto started = Clock::now();
            const Request request = toRequest(parser.get(), remote);
            const Response response = handler(request);
            // Counted before the answer leaves, so whoever got the answer also sees it in the log and metrics.
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            metrics.requestFinished(response.status, seconds);
            if (observer)
                observer(request, response.status, seconds);
            const bool keepAlive = parser.get().keep_alive() && !draining;
            co_await answer(stream, response, parser.get().version(), keepAlive, ec);
            if (ec || !keepAlive)
                break;
        }

        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
        co_await stream.async_shutdown(net::redirect_error(net::use_awaitable, ec));
    }

    net::awaitable<void>
    answer(Stream &stream, const Response &response, unsigned version, bool keepAlive, beast::error_code &ec)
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
