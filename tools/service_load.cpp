/*
 * Runs an HTTP load test: one thread per client sends its GET requests one after another over a
 * single kept-alive connection and times each. Each thread keeps its latencies, error count and
 * first error locally, then merges them under a shared mutex once its loop ends. After every
 * thread is joined, the merged latencies are sorted and the percentiles and maximum are read from
 * them.
 */
#include "service_load.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace rongfan::tools {
namespace {

using Clock = std::chrono::steady_clock;

// Picks a rank by rounding p*(n-1) to the nearest index, so with n=200 and p=0.99 it takes index
// 197. The vector must already be sorted, and empty input gives 0.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

LoadResult runLoad(const LoadOptions& options) {
  std::mutex mutex;
  LoadResult result;
  std::vector<double> latencies;
  // Reserves enough room for every request to succeed, since only answered requests are stored.
  latencies.reserve(static_cast<std::size_t>(options.clients) *
                    static_cast<std::size_t>(options.requestsPerClient));

  auto client = [&](int number) {
    httplib::Client http(options.baseUrl);
    http.set_keep_alive(true);
    http.set_connection_timeout(10);
    http.set_read_timeout(30);
    if (!options.caFile.empty()) http.set_ca_cert_path(options.caFile.c_str());
    std::vector<double> mine;
    std::size_t errors = 0;
    std::string firstError;
    for (int i = 0; i < options.requestsPerClient; ++i) {
      const std::string& path =
          options.paths[static_cast<std::size_t>(number + i) % options.paths.size()];
      const auto start = Clock::now();
      const httplib::Result answer = http.Get(path);
      const std::chrono::duration<double, std::milli> took = Clock::now() - start;
      if (answer && answer->status == 200) {
        mine.push_back(took.count());
        continue;
      }
      ++errors;
      if (firstError.empty()) {
        firstError = path + ": " +
                     (answer ? "HTTP " + std::to_string(answer->status)
                             : httplib::to_string(answer.error()));
      }
    }
    // The lock is taken once per thread, after its timed loop, so the threads do not contend while
    // they are measuring.
    std::lock_guard lock(mutex);
    latencies.insert(latencies.end(), mine.begin(), mine.end());
    result.errors += errors;
    // When several threads have errors, thread finishing order decides which first error is kept.
    if (result.firstError.empty()) result.firstError = firstError;
  };

  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < options.clients; ++c) threads.emplace_back(client, c);
  for (std::thread& t : threads) t.join();
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::sort(latencies.begin(), latencies.end());
  // Failed requests are not in the latencies, so the total adds them back.
  result.requests = latencies.size() + result.errors;
  result.p50Ms = percentile(latencies, 0.50);
  result.p99Ms = percentile(latencies, 0.99);
  result.maxMs = latencies.empty() ? 0 : latencies.back();
  return result;
}

}  // namespace rongfan::tools
