// LoopbackHttpServer.cpp: the listening loop, one request read per connection (plain or TLS)
// and the handler's answer written back.
#include "LoopbackHttpServer.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string Lower(std::string text) {
	// The cast matters: tolower is undefined for negative values other than EOF, which a plain
	// char above 0x7f can be.
	for (char& c : text) c = (char)std::tolower((unsigned char)c);
	return text;
}

std::string Trim(const std::string& text) {
	size_t begin = text.find_first_not_of(" \t\r\n");
	// Text that is all blanks leaves here; substr would throw with npos as its start.
	if (begin == std::string::npos) return "";
	size_t end = text.find_last_not_of(" \t\r\n");
	return text.substr(begin, end - begin + 1);
}

/// Reads and writes one connection, plain or through TLS.
class Channel {
	// Set to -1 when the handshake fails, which is what Usable tests. The channel does not close
	// the descriptor; Serve does.
	int mSocket;
	SSL* mSsl = nullptr;

public:
	// The TLS handshake happens here, on the connection's own thread, so a slow client does not
	// hold up AcceptLoop.
	Channel(int socket, SSL_CTX* tls) : mSocket(socket) {
		if (!tls) return;
		mSsl = SSL_new(tls);
		SSL_set_fd(mSsl, socket);
		if (SSL_accept(mSsl) != 1) {
			SSL_free(mSsl);
			mSsl = nullptr;
			mSocket = -1;  // handshake failed (the client refused our certificate)
		}
	}
	~Channel() {
		if (mSsl) {
			SSL_shutdown(mSsl);
			SSL_free(mSsl);
		}
	}
	bool Usable() const { return mSocket >= 0; }
	long Read(char* buffer, size_t size) {
		if (mSsl) return SSL_read(mSsl, buffer, (int)size);
		return recv(mSocket, buffer, size, 0);
	}
	bool WriteAll(const std::string& bytes) {
		size_t done = 0;
		// One call may take only part of the bytes, so the loop goes on from where the last one
		// stopped.
		while (done < bytes.size()) {
			long n = mSsl ? SSL_write(mSsl, bytes.data() + done, (int)(bytes.size() - done))
			              : send(mSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
			if (n <= 0) return false;
			done += (size_t)n;
		}
		return true;
	}
};

} // namespace

std::string LoopbackRequest::Header(const std::string& name) const {
	// The marker tells an absent header from one with an empty value; Serve compares against it
	// too.
	std::vector<std::string> values = Headers(name);
	return values.empty() ? "<none>" : values.front();
}

std::vector<std::string> LoopbackRequest::Headers(const std::string& name) const {
	std::vector<std::string> values;
	// The colon is part of the key, so asking for "Content" does not match "Content-Length".
	std::string key = Lower(name) + ":";
	// Starting at the first line break skips the request line.
	size_t lineStart = mHead.find("\r\n");
	while (lineStart != std::string::npos) {
		lineStart += 2;
		size_t lineEnd = mHead.find("\r\n", lineStart);
		if (lineEnd == std::string::npos) lineEnd = mHead.size();
		std::string line = mHead.substr(lineStart, lineEnd - lineStart);
		if (Lower(line.substr(0, key.size())) == key) values.push_back(Trim(line.substr(key.size())));
		lineStart = lineEnd < mHead.size() ? lineEnd : std::string::npos;
	}
	return values;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, SSL_CTX* tls) : mHandler(std::move(handler)), mTls(tls) {
	// SSL_write takes no flag like MSG_NOSIGNAL, so without this a client that hangs up early
	// could end the whole test process.
	signal(SIGPIPE, SIG_IGN);
	mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the system choose a free port; getsockname below reads back which one it was.
	address.sin_port = 0;
	socklen_t length = sizeof(address);
	if (mListen < 0 || bind(mListen, (sockaddr*)&address, sizeof(address)) != 0 || listen(mListen, 256) != 0 ||
	    getsockname(mListen, (sockaddr*)&address, &length) != 0 || pipe(mWake) != 0) {
		return;  // Port() stays 0: the test fails on its first request
	}
	mPort = ntohs(address.sin_port);
	mAcceptThread = std::thread([this] { AcceptLoop(); });
}

// The order matters. Once the accept thread is joined, no connection can be added. Shutting the
// sockets down then wakes threads blocked in a read. They are joined after the lock is released,
// because Serve takes mMutex before it ends and would otherwise wait forever.
LoopbackHttpServer::~LoopbackHttpServer() {
	mStopping = true;
	// AcceptLoop polls without a timeout, so the flag alone would not wake it; the byte in the
	// pipe does.
	if (mWake[1] >= 0) {
		char byte = 0;
		(void)!write(mWake[1], &byte, 1);
	}
	if (mAcceptThread.joinable()) mAcceptThread.join();
	std::vector<std::thread> connections;
	{
		std::lock_guard<std::mutex> lock(mMutex);
		for (int socket : mOpenSockets) shutdown(socket, SHUT_RDWR);
		connections.swap(mConnections);
	}
	for (std::thread& thread : connections) thread.join();
	if (mListen >= 0) close(mListen);
	for (int fd : mWake) {
		if (fd >= 0) close(fd);
	}
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
	return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() {
	std::lock_guard<std::mutex> lock(mMutex);
	return mRequests;
}

size_t LoopbackHttpServer::RequestCount() {
	std::lock_guard<std::mutex> lock(mMutex);
	return mRequests.size();
}

std::string LoopbackHttpServer::Response(int status, const std::string& reason, const std::string& extraHeaders,
                                         const std::string& body) {
	// extraHeaders goes in as it is, so each header in it must end with its own "\r\n".
	return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extraHeaders +
	       "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The socket is bound but never listens, and is closed before returning, so the port is one the
// system had just picked as free. The result is 0 on failure.
uint16_t LoopbackHttpServer::ClosedPort() {
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	uint16_t port = 0;
	if (fd >= 0 && bind(fd, (sockaddr*)&address, sizeof(address)) == 0 &&
	    getsockname(fd, (sockaddr*)&address, &length) == 0) {
		port = ntohs(address.sin_port);
	}
	if (fd >= 0) close(fd);
	return port;
}

void LoopbackHttpServer::AcceptLoop() {
	while (!mStopping) {
		pollfd fds[2] = {{mListen, POLLIN, 0}, {mWake[0], POLLIN, 0}};
		if (poll(fds, 2, -1) < 0) continue;
		if (mStopping || (fds[1].revents & POLLIN)) break;
		if (!(fds[0].revents & POLLIN)) continue;
		int socket = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
		if (socket < 0) continue;
		// The lock covers both the insert and the thread's start, so Serve cannot erase the socket
		// before it is registered.
		std::lock_guard<std::mutex> lock(mMutex);
		mOpenSockets.insert(socket);
		mConnections.emplace_back([this, socket] { Serve(socket); });
	}
}

void LoopbackHttpServer::Serve(int socket) {
	{
		// The inner block destroys the channel before the socket is closed below, so SSL_shutdown
		// still has an open descriptor to write to.
		Channel channel(socket, mTls);
		LoopbackRequest request;
		bool complete = false;
		if (channel.Usable()) {
			std::string bytes;
			char buffer[16384];
			size_t headEnd = std::string::npos;
			size_t bodyLength = 0;
			while (!mStopping) {
				if (headEnd == std::string::npos) {
					headEnd = bytes.find("\r\n\r\n");
					if (headEnd != std::string::npos) {
						// Keeps the line break of the last header but not the blank line. For "GET
						// / HTTP/1.1", "Content-Length: 5" and the body "hello", headEnd is 33 and
						// the request is complete at 33 + 4 + 5 = 42 bytes.
						request.mHead = bytes.substr(0, headEnd + 2);
						std::string length = request.Header("Content-Length");
						bodyLength = length == "<none>" ? 0 : std::strtoul(length.c_str(), nullptr, 10);
					}
				}
				// Tested before reading again: when the body came along with the head, another
				// read would block on a client that is waiting for its answer.
				if (headEnd != std::string::npos && bytes.size() >= headEnd + 4 + bodyLength) {
					request.mBody = bytes.substr(headEnd + 4, bodyLength);
					complete = true;
					break;
				}
				long n = channel.Read(buffer, sizeof(buffer));
				// Past 64 MiB, as on an error or early close, the request stays incomplete: the
				// handler is not called and nothing is sent back.
				if (n <= 0 || bytes.size() > (64u << 20)) break;
				bytes.append(buffer, (size_t)n);
			}
		}
		if (complete) {
			size_t methodEnd = request.mHead.find(' ');
			// For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters
			// from position 4.
			size_t targetEnd = request.mHead.find(' ', methodEnd + 1);
			request.mMethod = request.mHead.substr(0, methodEnd);
			request.mTarget = request.mHead.substr(methodEnd + 1, targetEnd - methodEnd - 1);
			// Runs without the lock and on this connection's thread, so handlers of several
			// connections can run at once and must guard what they share. The request is recorded
			// after the handler but before the answer is sent, so a client that has its answer
			// will find the request in Requests().
			LoopbackResponse response = mHandler(request);
			{
				std::lock_guard<std::mutex> lock(mMutex);
				mRequests.push_back(request);
			}
			if (response.mSilent) {
				char buffer[1024];
				while (channel.Read(buffer, sizeof(buffer)) > 0) {}  // until the client or the server's stop closes it
			} else {
				channel.WriteAll(response.mBytes);
			}
		}
	}
	// Erasing and closing under one lock keeps the destructor from shutting down a descriptor
	// number that has been closed and reused.
	std::lock_guard<std::mutex> lock(mMutex);
	mOpenSockets.erase(socket);
	close(socket);
}
