// HttpBench.cpp: 100 transfers in parallel through the URL manager against a loopback server,
// pumped as the frame update pumps them.
#include "LoopbackHttpServer.h"
#include <aku/AKU.h>
#include <services/http/KOVAHttpTaskCurl.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Each iteration starts 100 asynchronous requests to one in-process server, pumps the manager
// until its task count reaches zero, then checks the responses and drops the references. The
// server answers each path with the same 4096-byte body, so a transfer passes only with status 200
// and exactly that size.
static void BM_ParallelTransfers100(benchmark::State& state) {
	setenv("no_proxy", "*", 1);
	AKUNewContext();
	const std::string body(4096, 'x');
	LoopbackHttpServer server([&body](const LoopbackRequest&) {
		LoopbackResponse response;
		response.mBytes = LoopbackHttpServer::Response(200, "OK", "", body);
		return response;
	});
	KOVAUrlMgrCurl& manager = KOVAUrlMgrCurl::Get();
	for (auto _ : state) {
		std::vector<KOVAHttpTaskCurl*> tasks;
		for (int i = 0; i < 100; ++i) {
			auto* task = new KOVAHttpTaskCurl();
			// This reference keeps the task readable after the transfer ends, until DropRef below.
			task->AddRef();
			task->SetUrl(server.Url("/" + std::to_string(i)).c_str());
			task->PerformAsync();
			tasks.push_back(task);
		}
		while (manager.GetTaskCount() > 0) {
			manager.Process();
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		}
		for (KOVAHttpTaskCurl* task : tasks) {
			if (task->GetResponseCode() != 200 || task->GetSize() != body.size()) state.SkipWithError("transfer failed");
			task->DropRef();
		}
	}
	state.SetItemsProcessed((int64_t)state.iterations() * 100);
	AKUShutdown();
}
// Wall time, because CPU time would leave out the sleeps between pumps.
BENCHMARK(BM_ParallelTransfers100)->Unit(benchmark::kMillisecond)->UseRealTime();
