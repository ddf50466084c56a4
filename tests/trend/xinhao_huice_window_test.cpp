#include "trend/xinhao_huice_window.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <QXYSeries>
#include <algorithm>
#include <cmath>

#include "app/windows_qt.h"
#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "shell/program.h"
#include "support/window_test.h"
#include "trend/chart_layout.h"
#include "trend/chart_widget.h"
#include "trend/main_zhishu_window.h"
#include "trend/navigation.h"
#include "trend/track_record_report.h"
#include "ui/placeholder_edit.h"
#include "update/main_gengxin_window.h"

namespace rongfan::trend {
namespace {

class TrackRecordWindowTest : public test::WindowTest {
 protected:
  // The program as a guest sees it, with the built-in file: the main window
  // shown, then "信号回测" pressed in its period panel.
  void open(const std::string& host = "127.0.0.1:1") {
    ASSERT_TRUE(
        core::writeFileAtomically(dataDir() + "zhibiao.ini", *core::embeddedFile("zhibiao.ini")));
    makeProgram(configuration(host));
    app::registerProgramWindows(*program);
    program->LoginUser = "游客";
    main = program->windowAs<main_zhishu>("main_zhishu");
    main->show();
    main->Command25_Click();
    window = qobject_cast<xinhao_huice*>(program->existingWindow("xinhao_huice"));
    ASSERT_NE(window, nullptr);
  }

  // The table's rows as shown: kind, date, serial.
  std::vector<std::array<QString, 3>> rows() const {
    std::vector<std::array<QString, 3>> out;
    const QAbstractItemModel* m = window->episodeTable->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      out.push_back({m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                     m->index(r, 2).data().toString()});
    }
    return out;
  }

  main_zhishu* main = nullptr;
  xinhao_huice* window = nullptr;
};

TEST_F(TrackRecordWindowTest, OpensFromThePeriodPanelWithTheSummaryTableAndPlot) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("信号回测"));
  EXPECT_TRUE(window->noHindsightLabel->text().startsWith(QStringLiteral("无后见之明：")));

  // The new button takes the free place of the panel's last row.
  EXPECT_EQ(main->Command25->text(), QStringLiteral("信号回测"));
  EXPECT_EQ(main->Command25->parentWidget(), main->Frame9);
  for (QPushButton* other : main->Frame9->findChildren<QPushButton*>()) {
    if (other != main->Command25) {
      EXPECT_FALSE(other->geometry().intersects(main->Command25->geometry()))
          << other->text().toStdString();
    }
  }

  const TrackRecord& r = window->record();
  ASSERT_EQ(r.status, TrackStatus::Ok);
  // The summary: each kind, then the baselines, the months from the 131st.
  QTableWidget* summary = window->summaryTable;
  ASSERT_EQ(summary->rowCount(), 5);
  EXPECT_EQ(summary->verticalHeaderItem(3)->text(), QStringLiteral("基准：每个月"));
  EXPECT_EQ(summary->item(3, 0)->text(), QStringLiteral("38"));
  for (int row = 0; row < 5; ++row) {
    const KindSummary& s = r.summaries[static_cast<std::size_t>(row)];
    EXPECT_EQ(summary->item(row, 0)->text(), QString::number(s.entries));
    // A figure no episode has yet (the file ends too soon) shows as absent.
    for (int h = 0; h < 5; ++h) {
      EXPECT_EQ(summary->item(row, 1 + h)->text() == QStringLiteral("—"),
                s.forward[static_cast<std::size_t>(h)].count == 0);
    }
  }
  EXPECT_EQ(summary->item(1, 5)->text(), QStringLiteral("—"));  // bull signals of 2011 and 2012

  // One row per episode, by date; a marker for each in the plot, over the
  // monthly closes of the whole file.
  const auto shown = rows();
  ASSERT_EQ(shown.size(), r.episodes.size());
  ASSERT_FALSE(shown.empty());
  for (std::size_t x = 0; x < shown.size(); ++x) {
    EXPECT_EQ(shown[x][1].toStdString(), r.episodes[x].dateText);
  }
  const QList<QAbstractSeries*> series = window->chartView->chart()->series();
  ASSERT_EQ(series.size(), 4);
  EXPECT_EQ(static_cast<QXYSeries*>(series[0])->count(), 168);
  int markers = 0;
  for (int s = 1; s < 4; ++s) markers += static_cast<QScatterSeries*>(series[s])->count();
  EXPECT_EQ(markers, static_cast<int>(r.episodes.size()));

  // The mouse over a marker tells that episode's figures.
  for (int s = 1; s < 4; ++s) {
    auto* scatter = static_cast<QScatterSeries*>(series[s]);
    if (scatter->count() == 0) continue;
    const QPointF at = scatter->at(scatter->count() - 1);
    emit scatter->hovered(at, true);
    ASSERT_TRUE(QToolTip::isVisible()) << s;
    const QString tip = QToolTip::text();
    const auto same = std::find_if(r.episodes.begin(), r.episodes.end(), [&](const Episode& e) {
      return xinhao_huice::episodeText(e) == tip;
    });
    ASSERT_NE(same, r.episodes.end()) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromStdString(same->dateText))) << tip.toStdString();
    ASSERT_TRUE(same->close.has_value());
    EXPECT_NEAR(std::log10(*same->close), at.y(), 1e-9);  // the marker's own episode
  }
}

// A click on an episode moves the main window's charts there, as "信号1"
// does; sorting the table does not confuse which row is which.
TEST_F(TrackRecordWindowTest, ClickOnAnEpisodeMovesTheCharts) {
  ASSERT_NO_FATAL_FAILURE(open());
  window->episodeTable->sortByColumn(1, Qt::DescendingOrder);
  const auto shown = rows();
  const TrackRecord& r = window->record();
  bool month = false, week = false;
  for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
    const QString serial = shown[static_cast<std::size_t>(row)][2];
    const bool isWeek = serial.startsWith(QStringLiteral("周"));
    if ((isWeek && week) || (!isWeek && month)) continue;
    (isWeek ? week : month) = true;
    SCOPED_TRACE(serial.toStdString());
    main->hide();
    window->episodeTable_Click(row);
    EXPECT_TRUE(main->isVisible());
    const long n = serial.mid(1).toLong();
    if (isWeek) {
      EXPECT_EQ(main->Text3->text(), QString::number(n));
      EXPECT_EQ(main->Frame1->chart()->newest, n);
      EXPECT_EQ(main->Text4->text(), QString::number(r.period(Resolution::Week, n)->monthSerial));
    } else {
      EXPECT_EQ(main->Text4->text(), QString::number(n));
      EXPECT_EQ(main->Frame4->chart()->newest, n);
    }
    // The same mark the table names is at the charts' newest point.
    const PeriodChart& chart = *(isWeek ? main->Frame1 : main->Frame4)->chart();
    bool marked = false;
    for (const ChartMark& mark : chart.marks) marked |= mark.k == 130 && mark.shown;
    EXPECT_TRUE(marked);
    EXPECT_TRUE(main->Command9->isEnabled());
  }
  EXPECT_TRUE(month && week);
  EXPECT_TRUE(dialogs->boxes.empty());
}

// After a data update from the service the open window shows the new file,
// and its CSV is what the command line writes.
TEST_F(TrackRecordWindowTest, FollowsTheFileAfterAnUpdateAndSavesTheEpisodes) {
  ASSERT_TRUE(startService());
  ASSERT_NO_FATAL_FAILURE(open(serviceHost()));
  EXPECT_EQ(window->record().riqi, "2012-12-4");
  const std::size_t before = window->record().episodes.size();

  main->Timer3_Timer();
  program->windowAs<update::main_gengxin>("main_gengxin")->Timer1_Timer();
  ASSERT_EQ(main->Label8->text(), main_zhishu::kUpdateDone);
  const TrackRecord now = computeTrackRecord(dataDir() + "zhibiao.ini");
  EXPECT_NE(now.riqi, "2012-12-4");
  EXPECT_EQ(window->record().riqi, now.riqi);
  EXPECT_GT(window->record().episodes.size(), before);
  EXPECT_EQ(rows().size(), now.episodes.size());
  EXPECT_TRUE(window->fileLabel->text().contains(QString::fromStdString(now.riqi)));

  const QString csv = dataPath("episodes.csv");
  ASSERT_TRUE(window->saveCsv(csv));
  EXPECT_EQ(core::readFile(csv.toStdString()), trackRecordToCsv(now));
  EXPECT_FALSE(window->saveCsv(dataPath("no such folder/episodes.csv")));
  ASSERT_EQ(dialogs->messages().size(), 1);
  EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("无法保存")));
}

}  // namespace
}  // namespace rongfan::trend
