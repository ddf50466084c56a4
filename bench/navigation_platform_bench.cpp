// One navigation step of the main window (Command7_Click: back one month,
// with its redraw) followed by painting the whole window offscreen, as the
// user sees it after a click.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include "app/windows_qt.h"
#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "shell/program.h"
#include "trend/main_zhishu_window.h"

namespace {

using namespace rongfan;

void BM_NavigationStepWithPainting(benchmark::State& state) {
  QTemporaryDir tmp;
  const std::string dir = core::withTrailingSeparator(tmp.path().toStdString());
  core::writeFileAtomically(dir + "zhibiao.ini", *core::embeddedFile("zhibiao.ini"));
  shell::Configuration config;
  config.DataDir = dir;
  config.ServiceHost = "127.0.0.1:1";  // nothing is fetched here
  shell::Program program(config);
  app::registerProgramWindows(program);
  program.LoginUser = "游客";
  auto* main = program.windowAs<trend::main_zhishu>("main_zhishu");
  main->show();
  QApplication::processEvents();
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
