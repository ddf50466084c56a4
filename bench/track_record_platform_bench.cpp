// The whole track record of the longest file (from 1990: 428 months, 1808
// weeks), side by side with one redraw of the main window on the same file:
// the redraw's computation alone, and the redraw with the painting of the
// whole window offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include "core/data_dir.h"
#include "core/history.h"
#include "core/ini_store.h"
#include "support/guest_main_window.h"
#include "trend/chart_layout.h"
#include "trend/main_zhishu_window.h"
#include "trend/track_record.h"

namespace {

using namespace rongfan;

// What `rongfan-cli make-data --from data/sse_composite_daily.csv` makes:
// months and weeks from the first day of the history.
const std::string& longHistoryDir() {
  static QTemporaryDir tmp;
  static const std::string dir = [] {
    const auto bars = core::readDailyCsv(RONGFAN_DEFAULT_HISTORY);
    core::MakeOptions options;
    options.until = bars.back().date;
    options.firstMonth = bars.front().date;
    options.firstWeek = bars.front().date;
    const std::string d = core::withTrailingSeparator(tmp.path().toStdString());
    core::writeFileAtomically(d + "zhibiao.ini", core::makeIndicatorFile(bars, options));
    return d;
  }();
  return dir;
}

// From the file on disk: read, parsed, every window judged, every figure.
void BM_TrackRecordLongHistory(benchmark::State& state) {
  std::size_t episodes = 0;
  for (auto _ : state) {
    const trend::TrackRecord record = trend::computeTrackRecord(longHistoryDir() + "zhibiao.ini");
    episodes = record.episodes.size();
    benchmark::DoNotOptimize(record);
  }
  state.counters["episodes"] = static_cast<double>(episodes);
}

// One redraw's computation (262 records through the parsed-file cache).
void BM_RedrawComputationLongHistory(benchmark::State& state) {
  core::LocalStore store;
  store.DataDir = longHistoryDir();
  for (auto _ : state) {
    auto layout = trend::computeChartLayout(store, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(layout);
  }
}

// The main window's redraw (Command6_Click) and the painting of the window.
void BM_MainWindowRedrawLongHistory(benchmark::State& state) {
  bench::GuestMainWindow shown(longHistoryDir());
  trend::main_zhishu* main = shown.window;
  for (auto _ : state) {
    main->Command6_Click();
    QPixmap frame = main->grab();
    benchmark::DoNotOptimize(frame);
  }
}

}  // namespace

BENCHMARK(BM_TrackRecordLongHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawComputationLongHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowRedrawLongHistory)->Unit(benchmark::kMillisecond);
