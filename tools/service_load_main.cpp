// rongfan-service-load: concurrent clients against a running service, with
// the latency percentiles of their answers. Figures: docs/performance.md.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "service_load.h"

int main(int argc, char** argv) {
  rongfan::tools::LoadOptions options;
  bool pathsGiven = false;
  // Arguments are read left to right. A flag with no value after it, an unknown dash argument or a
  // second bare argument clears baseUrl, which sends the program to the usage message.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--clients" && hasValue) {
      // atoi gives 0 for non-numeric text, which the check below rejects.
      options.clients = std::atoi(argv[++i]);
    } else if (arg == "--requests" && hasValue) {
      options.requestsPerClient = std::atoi(argv[++i]);
    } else if (arg == "--path" && hasValue) {
      // The first --path replaces the default mix, and later ones add to it.
      if (!pathsGiven) options.paths.clear();
      pathsGiven = true;
      options.paths.emplace_back(argv[++i]);
    } else if (arg == "--ca" && hasValue) {
      options.caFile = argv[++i];
    } else if (options.baseUrl.empty() && arg.rfind("-", 0) != 0) {
      options.baseUrl = arg;
    } else {
      options.baseUrl.clear();
      break;
    }
  }
  if (options.baseUrl.empty() || options.clients < 1 || options.requestsPerClient < 1) {
    std::fputs(
        "usage: rongfan-service-load URL [--clients N] [--requests N] [--path P]... [--ca FILE]\n",
        stderr);
    return 2;
  }
  const rongfan::tools::LoadResult r = rongfan::tools::runLoad(options);
  // The rate divides all requests by wall time, so 10000 requests in 4 s prints 2500.
  std::printf("%d clients x %d requests: %zu requests, %zu errors, %.2f s, %.0f requests/s\n",
              options.clients, options.requestsPerClient, r.requests, r.errors, r.seconds,
              static_cast<double>(r.requests) / r.seconds);
  std::printf("latency ms: p50 %.2f  p99 %.2f  max %.2f\n", r.p50Ms, r.p99Ms, r.maxMs);
  if (r.errors > 0) std::printf("first error: %s\n", r.firstError.c_str());
  // Exit code 2 means bad usage, 1 means some request failed, and 0 means every request was
  // answered with status 200.
  return r.errors == 0 ? 0 : 1;
}
