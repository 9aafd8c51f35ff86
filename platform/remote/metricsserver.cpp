#include "remote/metricsserver.h"

#include <microhttpd.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "remote/exposition.h"
#include "services/run/snapshot.h"

namespace velkor::plat {

struct MetricsRequest {
    static MHD_Result answer(MHD_Connection* c, unsigned status, const std::string& body, const char* type,
                             const char* allow = nullptr) {
        MHD_Response* r =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (!r) return MHD_NO;
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
        if (allow) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, allow);
        MHD_Result ok = MHD_queue_response(c, status, r);
        MHD_destroy_response(r);
        return ok;
    }

    // Every request is answered at its first call, on its headers alone: a
    // body, if any, is never read (the connection closes after the answer).
    static MHD_Result handle(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char*, size_t*, void**) {
        const MetricsServer& server = *static_cast<const MetricsServer*>(cls);
        const std::string_view m(method);
        const char* plain = "text/plain; charset=utf-8";
        if (std::string_view(url) != "/metrics")
            return answer(c, MHD_HTTP_NOT_FOUND, "not found: try /metrics\n", plain);
        if (m != "GET" && m != "HEAD")
            return answer(c, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n", plain, "GET, HEAD");
        const char* accept = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT);
        const Exposition format = exposition_for(accept ? accept : "");
        return answer(c, MHD_HTTP_OK, exposition(*server.board_.latest(), format), content_type(format));
    }
};

std::unique_ptr<MetricsServer> MetricsServer::start(int fd, const SnapshotBoard& board, std::string& error) {
    std::unique_ptr<MetricsServer> server(new MetricsServer(board));
    // The server's thread takes no signal: they are the run's to handle.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    server->daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &MetricsRequest::handle, server.get(),
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT, max_connections, MHD_OPTION_CONNECTION_TIMEOUT,
        idle_seconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, connection_memory,
        MHD_OPTION_END);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!server->daemon_) {
        error = "--metrics: the HTTP server did not start";
        close(fd);
        return nullptr;
    }
    return server;
}

void MetricsServer::stop() {
    if (!daemon_) return;
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;  // the daemon closes the socket it was given
}

MetricsServer::~MetricsServer() { stop(); }

}  // namespace velkor::plat
