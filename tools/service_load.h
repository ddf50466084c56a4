#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rongfan::tools {

// Concurrent clients, each sending its requests one after another over a
// kept-alive connection, as many desktop programs would at the same moment.
struct LoadOptions {
  std::string baseUrl;  // "http://127.0.0.1:8070" or https
  std::string caFile;   // for https: the CA to trust ("" : the system's)
  int clients = 50;
  int requestsPerClient = 200;
  // Taken in turn by each client; the default is a client's start-up mix.
  std::vector<std::string> paths = {"/blank.htm?111", "/dapan/1210zuixin_rq.asp",
                                    "/houtai/rongfan_ver.asp", "/gegu/gupiao_jihua_.asp"};
};

struct LoadResult {
  std::size_t requests = 0;
  std::size_t errors = 0;  // no answer, or a status other than 200
  std::string firstError;  // what the first error was
  double seconds = 0;      // wall time of the whole run
  double p50Ms = 0;        // latency percentiles of the answered requests
  double p99Ms = 0;
  double maxMs = 0;
};

LoadResult runLoad(const LoadOptions& options);

}  // namespace rongfan::tools
