// LoopbackHttpServer.h: a tiny HTTP/1.1 server on 127.0.0.1 (a free port) for tests: it
// records every request (head and body) and answers each with one fixed response.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
	struct Request {
		std::string mHead;  ///< request line and headers
		std::string mBody;
	};

	/// Starts listening; the body is what every response carries.
	explicit LoopbackHttpServer(std::string responseBody = "hello");
	~LoopbackHttpServer();

	/// "http://127.0.0.1:<port>/"
	std::string Url() const;
	std::vector<Request> Requests();

private:
	void Serve();
	void Handle(int connection);

	int mListener = -1;
	int mPort = 0;
	std::string mResponseBody;
	std::atomic<bool> mStop { false };
	std::mutex mMutex;
	std::vector<Request> mRequests;
	std::thread mThread;
};
