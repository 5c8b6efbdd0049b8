// LoopbackHttpServer.h: a small HTTP/1.1 server on 127.0.0.1 (port 0, so the system picks a
// free one) for tests and benchmarks: one thread per connection, one request per connection,
// answers written byte for byte as a handler returns them, optionally over TLS.
#pragma once
#include <openssl/ssl.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest {
	std::string mMethod;
	std::string mTarget;   ///< path and query as sent
	std::string mHead;     ///< request line and header lines, CR LF kept
	std::string mBody;

	/// The value of the first header of that name (any case), or "<none>".
	std::string Header(const std::string& name) const;
	/// Every header line that starts with the name and a colon (any case), value trimmed.
	std::vector<std::string> Headers(const std::string& name) const;
};

struct LoopbackResponse {
	std::string mBytes;   ///< written as they are, then the connection is closed
	bool mSilent = false; ///< read the request, then say nothing until the client gives up
};

class LoopbackHttpServer {
public:
	using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

	/// Starts listening at once. With a TLS context (owned by the caller, kept alive while
	/// the server runs) every connection first does a TLS handshake.
	explicit LoopbackHttpServer(Handler handler, SSL_CTX* tls = nullptr);
	/// Stops: closes the listening socket and every open connection and joins the threads.
	~LoopbackHttpServer();
	LoopbackHttpServer(const LoopbackHttpServer&) = delete;
	LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

	uint16_t Port() const { return mPort; }
	/// "http://127.0.0.1:<port><path>" (https with TLS).
	std::string Url(const std::string& path) const;
	/// The requests served so far, in arrival order.
	std::vector<LoopbackRequest> Requests();
	size_t RequestCount();

	/// A complete response with Content-Length and "Connection: close"; extra header lines
	/// (each ending in CR LF) go after the status line.
	static std::string Response(int status, const std::string& reason, const std::string& extraHeaders,
	                            const std::string& body);
	/// A port on 127.0.0.1 that nothing listens on (bound, then closed again).
	static uint16_t ClosedPort();

private:
	Handler mHandler;
	SSL_CTX* mTls;
	int mListen = -1;
	int mWake[2] = {-1, -1};
	uint16_t mPort = 0;
	std::atomic<bool> mStopping{false};
	std::thread mAcceptThread;
	std::mutex mMutex;
	std::vector<std::thread> mConnections;
	std::set<int> mOpenSockets;
	std::vector<LoopbackRequest> mRequests;

	void AcceptLoop();
	void Serve(int socket);
};
