#pragma once

// "信号回测": how every signal the charts gave would have turned out. The
// summary of each signal kind beside buying at any period, a plot of the
// monthly closes of the whole file with the signals marked, and the table of
// episodes; a click on an episode moves the main window's charts there. The
// window follows the data file: it computes afresh when shown and after every
// finished data update.
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "trend/track_record.h"

class QChart;
class QChartView;
class QLabel;
class QPoint;
class QPointF;
class QPushButton;
class QScatterSeries;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTableWidget;

namespace rongfan::shell {
class Program;
}

namespace rongfan::trend {

class xinhao_huice : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("信号回测");
  static inline const QString kNoHindsight = QStringLiteral(
      "无后见之明：每个信号都是该月（周）收盘当天主窗口会画出的标记，只用到那天及以前的数据"
      "（周线所配的月线与主窗口一样取该月最终数据）；收益从该收盘价算起。");

  explicit xinhao_huice(shell::Program& program, QWidget* parent = nullptr);
  ~xinhao_huice() override;

  QLabel* noHindsightLabel;
  QLabel* fileLabel;  // the file, what was judged, or why nothing could be
  QTableWidget* summaryTable;
  QChartView* chartView;
  QTableView* episodeTable;  // sortable; a click moves the main window
  QLabel* statusLabel;       // what the last click did
  QPushButton* saveButton;   // "保存为CSV"
  QPushButton* closeButton;  // "关闭"

  const TrackRecord& record() const { return record_; }

  // Reads the data file again and shows what it gives.
  void recompute();

  // An episode by its row in the table as shown (after any sorting): the
  // main window's charts move to that period and it comes forward.
  void episodeTable_Click(int row);

  // "保存为CSV": asks where, then saveCsv.
  void saveButton_Click();
  // The episodes and summaries as rongfan-cli track-record --csv writes them;
  // false, after a message, when the file cannot be written.
  bool saveCsv(const QString& path);

  // The tooltip of an episode's marker in the plot.
  static QString episodeText(const Episode& e);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillSummary();
  void fillEpisodes();
  void fillChart();
  void showEpisode(std::size_t index);
  // The episode of a marker in the plot.
  std::optional<std::size_t> episodeAt(const QScatterSeries* series, const QPointF& point) const;
  void showMarkerTip(const QPoint& at);
  void followUpdates();

  shell::Program& program_;
  TrackRecord record_;
  QStandardItemModel* episodeModel_;
  QSortFilterProxyModel* episodeSort_;
  // Per marker series, the episode of each point in point order.
  std::vector<std::pair<QScatterSeries*, std::vector<std::size_t>>> markers_;
  std::optional<std::size_t> hoveredEpisode_;  // the marker under the mouse
};

}  // namespace rongfan::trend
