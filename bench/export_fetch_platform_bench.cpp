// One fetch of the service's export (about 100 KB: January 1999 to the
// newest day of data/) through HttpTransfer from the reference service on
// 127.0.0.1, as the data update does it.
#include <benchmark/benchmark.h>

#include "platform/http_transfer.h"
#include "reference_service.h"

namespace {

using namespace rongfan;

void BM_FetchExport(benchmark::State& state) {
  service::ServiceOptions options;
  options.port = 0;
  service::ReferenceService svc(options);
  if (!svc.start()) {
    state.SkipWithError(svc.errorText().c_str());
    return;
  }
  platform::HttpTransfer inet;
  inet.setRequestTimeout(10);
  const std::string url = svc.baseUrl() + "/dapan/txt/zhibiao.htm";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string body = inet.openUrlBytes(url);
    bytes = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_FetchExport)->Unit(benchmark::kMicrosecond);
