// One navigation step of the main window (Command7_Click: back one month,
// with its redraw) followed by painting the whole window offscreen, as the
// user sees it after a click.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "support/guest_main_window.h"
#include "trend/main_zhishu_window.h"

namespace {

using namespace rongfan;

void BM_NavigationStepWithPainting(benchmark::State& state) {
  QTemporaryDir tmp;
  const std::string dir = core::withTrailingSeparator(tmp.path().toStdString());
  core::writeFileAtomically(dir + "zhibiao.ini", *core::embeddedFile("zhibiao.ini"));
  bench::GuestMainWindow shown(dir);
  trend::main_zhishu* main = shown.window;
  bool back = true;
  for (auto _ : state) {
    // Back and forward in turn, so that every step moves and redraws.
    if (back) {
      main->Command7_Click();
    } else {
      main->Command8_Click();
    }
    back = !back;
    QPixmap frame = main->grab();
    benchmark::DoNotOptimize(frame);
  }
}

}  // namespace

BENCHMARK(BM_NavigationStepWithPainting)->Unit(benchmark::kMillisecond);
