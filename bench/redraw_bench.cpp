// One whole redraw computation (262 record reads, rules, layout, texts):
// through the parsed-file cache, re-reading the file at every read as the
// original platform did, and through the cache on the whole index history.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/history.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "trend/chart_layout.h"

namespace {

using namespace rongfan;
namespace fs = std::filesystem;

// Returns the folder with a trailing separator, the form DataDir is given in. The folder is left
// in place; a later call with the same name overwrites its zhibiao.ini.
std::string makeDir(const std::string& name, std::string_view bytes) {
  const fs::path dir = fs::temp_directory_path() / ("rongfan-bench-" + name);
  fs::create_directories(dir);
  core::writeFileAtomically((dir / "zhibiao.ini").string(), bytes);
  return core::withTrailingSeparator(dir.string());
}

// Both optionals are dereferenced unchecked: the file must hold this range and a serial that
// parses.
long newestSerial(core::LocalStore& store, const char* section, const char* key) {
  return *core::parseSerial(core::ReadSerialRange(store, section, key)->last);
}

// The newest month and week serials are read once, before the timed loop, so only
// computeChartLayout is measured; with reload true the cache re-reads the file at every record
// read.
void redraw(benchmark::State& state, const std::string& dir, bool reload) {
  core::LocalStore store;
  store.DataDir = dir;
  store.cache.setAlwaysReload(reload);
  const long month = newestSerial(store, "yue", "yN");
  const long week = newestSerial(store, "zhou", "ZN");
  for (auto _ : state) {
    auto layout = trend::computeChartLayout(store, month, week);
    benchmark::DoNotOptimize(layout);
  }
  state.counters["weeks"] = static_cast<double>(week);
}

void BM_RedrawCached(benchmark::State& state) {
  // This and BM_RedrawRereadEveryRead use the same "default" folder and file, so the two differ
  // only in reloading; the static writes it once per run.
  static const std::string dir = makeDir("default", *core::embeddedFile("zhibiao.ini"));
  redraw(state, dir, false);
}

void BM_RedrawRereadEveryRead(benchmark::State& state) {
  static const std::string dir = makeDir("default", *core::embeddedFile("zhibiao.ini"));
  redraw(state, dir, true);
}

void BM_RedrawCachedLongHistory(benchmark::State& state) {
  // Built once per run: months and weeks from the first day of the CSV history up to its last.
  static const std::string dir = [] {
    const auto bars = core::readDailyCsv(RONGFAN_SOURCE_DIR "/data/sse_composite_daily.csv");
    core::MakeOptions options;
    options.until = bars.back().date;
    options.firstMonth = bars.front().date;
    options.firstWeek = bars.front().date;
    return makeDir("long", core::makeIndicatorFile(bars, options));
  }();
  redraw(state, dir, false);
}

}  // namespace

BENCHMARK(BM_RedrawCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawRereadEveryRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawCachedLongHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
