// LoopbackHttpServer.cpp: accepts one connection at a time; reads the head, then a body by
// Content-Length (answering "Expect: 100-continue"), records it and answers.
#include "LoopbackHttpServer.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Runs a small HTTP responder on its own thread while the test thread reads back what was
// received. The constructor binds the listener and starts Serve, which passes each accepted socket
// to Handle; Handle stores a Request and then replies. mRequests is shared by both threads and is
// touched only under mMutex, while mStop ends the loop.
bool SendAll(int fd, const std::string& text) {
	size_t sent = 0;
	while (sent < text.size()) {
		ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
		if (n <= 0) return false;
		sent += (size_t)n;
	}
	return true;
}

/// The value of a header (case-insensitive name) in a request head; empty when absent.
std::string HeaderValue(const std::string& head, const char* name) {
	size_t at = 0;
	size_t nameSize = strlen(name);
	while ((at = head.find("\r\n", at)) != std::string::npos) {
		at += 2;
		// The search starts after a line break, so the request line is never matched. The size
		// test keeps the colon's index in range, and the colon rejects longer names that merely
		// begin with this one.
		if (head.size() - at > nameSize && strncasecmp(head.c_str() + at, name, nameSize) == 0 &&
		    head[at + nameSize] == ':') {
			size_t start = head.find_first_not_of(' ', at + nameSize + 1);
			size_t end = head.find("\r\n", at);
			if (start == std::string::npos || start > end) return std::string();
			return head.substr(start, end - start);
		}
	}
	return std::string();
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::string responseBody) : mResponseBody(std::move(responseBody)) {
	mListener = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the system choose a free port; getsockname below reads back which one.
	address.sin_port = 0;
	if (bind(mListener, (sockaddr*)&address, sizeof(address)) != 0 || listen(mListener, 8) != 0) abort();
	socklen_t size = sizeof(address);
	getsockname(mListener, (sockaddr*)&address, &size);
	mPort = ntohs(address.sin_port);
	mThread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
	// Serve sees the flag after its current poll or connection. Joining before the close keeps the
	// listener valid while the thread still uses it.
	mStop = true;
	mThread.join();
	close(mListener);
}

std::string LoopbackHttpServer::Url() const {
	return "http://127.0.0.1:" + std::to_string(mPort) + "/";
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() {
	std::lock_guard<std::mutex> lock(mMutex);
	return mRequests;
}

void LoopbackHttpServer::Serve() {
	while (!mStop) {
		pollfd waiting { mListener, POLLIN, 0 };
		if (poll(&waiting, 1, 20) <= 0) continue;
		int connection = accept(mListener, nullptr, nullptr);
		if (connection < 0) continue;
		Handle(connection);
		close(connection);
	}
}

void LoopbackHttpServer::Handle(int connection) {
	std::string data;
	char buffer[4096];
	size_t headEnd;
	while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
		ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
		if (n <= 0) return;
		data.append(buffer, (size_t)n);
	}
	Request request;
	// The +2 keeps the last header's line break, which HeaderValue needs to find where that value
	// ends.
	request.mHead = data.substr(0, headEnd + 2);
	// One recv can bring body bytes along with the head; they are kept here and count towards
	// length.
	request.mBody = data.substr(headEnd + 4);
	size_t length = strtoul(HeaderValue(request.mHead, "Content-Length").c_str(), nullptr, 10);
	if (!HeaderValue(request.mHead, "Expect").empty()) SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
	while (request.mBody.size() < length) {
		ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
		if (n <= 0) break;
		request.mBody.append(buffer, (size_t)n);
	}
	{
		// Stored before the reply goes out, so a client holding its full answer will find its
		// request in Requests().
		std::lock_guard<std::mutex> lock(mMutex);
		mRequests.push_back(request);
	}
	SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
		std::to_string(mResponseBody.size()) + "\r\nConnection: close\r\n\r\n" + mResponseBody);
}
