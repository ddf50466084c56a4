/*
 * Displays the track record of zhibiao.ini in the data directory in three views. A summary table
 * gives medians per signal kind beside the month and week baselines, a logarithmic chart of
 * monthly closes carries a marker for each episode, and a sortable table lists the episodes.
 * recompute rebuilds record_ and then refills all three views from it. It runs at construction, on
 * each non-spontaneous show, and when the main window's Label8 reports the finished update. Chart
 * markers, through markers_, and table rows, through EpisodeRole, both resolve to indices into
 * record_.episodes. showEpisode then asks the main window to move to the week showing that
 * episode.
 */
#include "trend/xinhao_huice_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "platform/dialogs.h"
#include "shell/program.h"
#include "trend/track_record_report.h"
#include "ui/program_icon.h"
#include "ui/signal_label.h"
#include "ui/window_key.h"

namespace rongfan::trend {
namespace {

// The chart's own colours: the frames' light blue, blue closes, red and
// yellow signals; red for a rise and green for a fall, as quotes show them.
const QColor FrameBack(0xC0, 0xC0, 0xFF);
const QColor CloseBlue(0, 0, 0xFF);
const QColor SignalRed(0xFF, 0, 0);
const QColor SignalYellow(0xFF, 0xFF, 0);
const QColor Rise(0xD0, 0, 0);
const QColor Fall(0, 0x80, 0);

// Tooltips for the last two columns of both the summary and the episode table.
const QString DrawdownTip =
    QStringLiteral("其后12个月（52周）的最低收盘相对信号收盘的涨跌：买入者其间坐过的最深回撤");
const QString FromBottomTip =
    QStringLiteral("信号收盘比前后12个月（52周）的最低收盘高多少；0 即恰在底部");

// The episode index sits on each row's first item, so it survives sorting by the proxy. SortRole
// holds numeric keys, so dates, serials and figures sort by value rather than as text.
constexpr int EpisodeRole = Qt::UserRole + 1;  // index into record().episodes
constexpr int SortRole = Qt::UserRole;

// The five headers follow the order of MonthHorizons and WeekHorizons, one column each, in both
// tables.
const char* const ForwardHeaders[] = {"1月/4周", "3月/13周", "6月/26周", "12月/52周", "24月/104周"};

QString kindName(SignalKind kind) {
  switch (kind) {
    case SignalKind::Attention:
      return QStringLiteral("关注");
    case SignalKind::Bull:
      return QStringLiteral("牛↑");
    case SignalKind::Buy:
      return QStringLiteral("黄点坚决买入");
  }
  return {};
}

// A missing figure shows as an em dash, the sign the file label explains.
QString percent(const std::optional<double>& v) {
  return v ? QString::fromStdString(percentText(*v)) : QStringLiteral("—");
}

// Labels of the logarithmic close axis: 1, 2, 3 and 5 times the powers of
// ten between the lowest and the highest close.
QList<double> closeLabels(double low, double high) {
  QList<double> labels;
  for (double decade = std::pow(10.0, std::floor(std::log10(low))); decade <= high; decade *= 10) {
    for (const double step : {1.0, 2.0, 3.0, 5.0}) {
      const double v = step * decade;
      if (v >= low && v <= high) labels << v;
    }
  }
  return labels;
}

QString serialText(Resolution r, long serial) {
  return (r == Resolution::Month ? QStringLiteral("月%1") : QStringLiteral("周%1")).arg(serial);
}

QString lengthText(const Episode& e) {
  return QString::number(e.periods()) +
         (e.resolution() == Resolution::Month ? QStringLiteral("个月") : QStringLiteral("周"));
}

// Dates are placed at noon of their day; the chart's x axis counts milliseconds since the epoch.
QDateTime when(const core::Date& d) {
  return QDateTime(QDate(d.year, d.month, d.day), QTime(12, 0));
}

// Read-only, with its sort key in SortRole.
QStandardItem* textItem(const QString& text, const QVariant& sortKey) {
  auto* item = new QStandardItem(text);
  item->setData(sortKey, SortRole);
  item->setEditable(false);
  return item;
}

// A figure: its text, red when above 0 and green below; absent figures sort
// as no value.
QStandardItem* figureItem(const std::optional<double>& v) {
  QStandardItem* item = textItem(percent(v), v ? QVariant(*v) : QVariant());
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Exactly 0 keeps the default colour.
  if (v && *v > 0) item->setForeground(Rise);
  if (v && *v < 0) item->setForeground(Fall);
  return item;
}

// With only ItemIsEnabled the cell can be neither selected nor edited.
QTableWidgetItem* summaryItem(const QString& text, const QString& tip = {}) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (!tip.isEmpty()) item->setToolTip(tip);
  return item;
}

QGroupBox* frame(const QString& caption, QWidget* parent) {
  auto* box = new QGroupBox(caption, parent);
  box->setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
  return box;
}

}  // namespace

xinhao_huice::xinhao_huice(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("xinhao_huice"));
  setWindowTitle(kCaption);
  setWindowIcon(ui::programIcon());
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1180, 900);

  auto* layout = new QVBoxLayout(this);
  noHindsightLabel = new QLabel(kNoHindsight, this);
  noHindsightLabel->setObjectName(QStringLiteral("noHindsightLabel"));
  noHindsightLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  fileLabel = new QLabel(this);
  fileLabel->setObjectName(QStringLiteral("fileLabel"));
  fileLabel->setWordWrap(true);
  layout->addWidget(noHindsightLabel);
  layout->addWidget(fileLabel);

  QGroupBox* summaryFrame = frame(QStringLiteral("各类信号与任意时点买入相比（中位数）"), this);
  auto* summaryLayout = new QVBoxLayout(summaryFrame);
  summaryTable = new QTableWidget(5, 9, summaryFrame);
  summaryTable->setObjectName(QStringLiteral("summaryTable"));
  QStringList summaryHeaders{QStringLiteral("次数/期数")};
  for (const char* h : ForwardHeaders) summaryHeaders << QString::fromUtf8(h);
  summaryHeaders << QStringLiteral("12月/52周上涨占比") << QStringLiteral("其后一年最低")
                 << QStringLiteral("距底部");
  summaryTable->setHorizontalHeaderLabels(summaryHeaders);
  summaryTable->setVerticalHeaderLabels(
      {QStringLiteral("关注（月线）"), QStringLiteral("牛↑（月线）"),
       QStringLiteral("黄点坚决买入（周线）"), QStringLiteral("基准：每个月"),
       QStringLiteral("基准：每一周")});
  summaryTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  summaryTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  summaryTable->setSelectionMode(QAbstractItemView::NoSelection);
  summaryTable->setFocusPolicy(Qt::NoFocus);
  summaryTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  summaryTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The table's height is fixed to the header plus the five rows plus both frame edges. With
  // scroll bars off, all five rows stay visible and none is cut off.
  summaryTable->resizeRowsToContents();
  int summaryHeight = summaryTable->horizontalHeader()->sizeHint().height();
  for (int row = 0; row < 5; ++row) summaryHeight += summaryTable->rowHeight(row);
  summaryTable->setFixedHeight(summaryHeight + 2 * summaryTable->frameWidth());
  summaryLayout->addWidget(summaryTable);
  layout->addWidget(summaryFrame);

  QGroupBox* chartFrame = frame(QStringLiteral("上证指数月线（对数坐标）与历次信号"), this);
  auto* chartLayout = new QVBoxLayout(chartFrame);
  chartView = new QChartView(new QChart(), chartFrame);
  chartView->setObjectName(QStringLiteral("chartView"));
  chartView->setRenderHint(QPainter::Antialiasing);
  chartView->setMinimumHeight(330);
  // The filter lets eventFilter answer tooltip requests over the chart.
  chartView->viewport()->installEventFilter(this);
  chartLayout->addWidget(chartView);
  // The chart takes 3 parts of the spare height and the episode table 2.
  layout->addWidget(chartFrame, 3);

  QGroupBox* episodeFrame =
      frame(QStringLiteral("历次信号（连续发出算一次；点击一行，主窗口的图表移到该时点）"), this);
  auto* episodeLayout = new QVBoxLayout(episodeFrame);
  episodeModel_ = new QStandardItemModel(this);
  episodeSort_ = new QSortFilterProxyModel(this);
  episodeSort_->setSourceModel(episodeModel_);
  episodeSort_->setSortRole(SortRole);
  episodeTable = new QTableView(episodeFrame);
  episodeTable->setObjectName(QStringLiteral("episodeTable"));
  episodeTable->setModel(episodeSort_);
  episodeTable->setSortingEnabled(true);
  episodeTable->sortByColumn(1, Qt::AscendingOrder);  // by date
  episodeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  episodeTable->setSelectionMode(QAbstractItemView::SingleSelection);
  episodeTable->verticalHeader()->hide();
  episodeTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // The clicked row is a row of the sorting proxy; episodeTable_Click maps it back through
  // EpisodeRole.
  connect(episodeTable, &QTableView::clicked, this,
          [this](const QModelIndex& index) { episodeTable_Click(index.row()); });
  episodeLayout->addWidget(episodeTable);
  layout->addWidget(episodeFrame, 2);

  auto* buttons = new QHBoxLayout();
  statusLabel = new QLabel(this);
  statusLabel->setObjectName(QStringLiteral("statusLabel"));
  saveButton = new QPushButton(QStringLiteral("保存为CSV"), this);
  saveButton->setObjectName(QStringLiteral("saveButton"));
  closeButton = new QPushButton(QStringLiteral("关闭"), this);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  connect(saveButton, &QPushButton::clicked, this, &xinhao_huice::saveButton_Click);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  ui::onKey(this, Qt::Key_Escape, [this] { close(); });
  buttons->addWidget(statusLabel, 1);
  buttons->addWidget(saveButton);
  buttons->addWidget(closeButton);
  layout->addLayout(buttons);

  followUpdates();
  recompute();
}

xinhao_huice::~xinhao_huice() = default;

// The data update tells the main window through its Label8; this window
// listens there too.
void xinhao_huice::followUpdates() {
  // Without the main window or its Label8, nothing is connected, and the window refreshes only on
  // its next show.
  QWidget* main = program_.existingWindow("main_zhishu");
  auto* label8 = main ? main->findChild<ui::SignalLabel*>(QStringLiteral("Label8")) : nullptr;
  if (label8 == nullptr) return;
  connect(label8, &ui::SignalLabel::changed, this, [this](const QString& text) {
    if (text == QStringLiteral("更新完成")) recompute();
  });
}

void xinhao_huice::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The file may have changed while the window was hidden (a repair, a
  // released built-in file).
  if (!event->spontaneous()) recompute();
}

void xinhao_huice::recompute() {
  // The record is replaced before anything is drawn, because every fill below reads record_.
  record_ = computeTrackRecord(program_.DataDir() + "zhibiao.ini");
  const TrackRecord& r = record_;
  statusLabel->clear();
  if (r.status != TrackStatus::Ok) {
    fileLabel->setText(r.error
                           ? QString::fromStdString(r.error->chinese())
                           : QStringLiteral("数据文件 %1 中没有可用的月线或周线记录，无法回测。")
                                 .arg(QString::fromStdString(program_.DataDir() + "zhibiao.ini")));
  } else {
    QString text =
        QStringLiteral("数据截至 %1：月线 %2 个月，周线 %3 周。从第131个月、第131周起判定")
            .arg(QString::fromStdString(r.riqi))
            .arg(r.months.size())
            .arg(r.weeks.size());
    if (r.unjudgedWeeks > 0) {
      text += QStringLiteral("（其中 %1 周所在月份之前不足131个月，主窗口无法画出，不判定）")
                  .arg(r.unjudgedWeeks);
    }
    text +=
        QStringLiteral("。最新一期尚未结束，不作任何收益的终点；缺少的数值不作估计，显示为“—”。");
    fileLabel->setText(text);
  }
  // The fills run after a failed read too, so every view shows the newly read record and nothing
  // from an earlier one remains.
  fillSummary();
  fillEpisodes();
  fillChart();
}

void xinhao_huice::fillSummary() {
  summaryTable->clearContents();
  summaryTable->horizontalHeaderItem(7)->setToolTip(DrawdownTip);
  summaryTable->horizontalHeaderItem(8)->setToolTip(FromBottomTip);
  // The five rows are fixed in the order of the vertical headers: attention, bull, buy, month
  // baseline, week baseline. The record's summaries are taken in that order, and any beyond five
  // are ignored. Columns are the entry count, five medians, the 12-month share above zero,
  // drawdown and distance from the bottom.
  for (int row = 0; row < static_cast<int>(record_.summaries.size()) && row < 5; ++row) {
    const KindSummary& s = record_.summaries[static_cast<std::size_t>(row)];
    summaryTable->setItem(row, 0, summaryItem(QString::number(s.entries)));
    const auto tip = [&](const FigureSummary& f) {
      // Each cell's tooltip shows how many of its entries have that figure at all, since a median
      // may rest on fewer than all of them.
      return QStringLiteral("%1 个中有 %2 个已有此值").arg(s.entries).arg(f.count);
    };
    for (int h = 0; h < 5; ++h) {
      const FigureSummary& f = s.forward[static_cast<std::size_t>(h)];
      summaryTable->setItem(row, 1 + h, summaryItem(percent(f.median), tip(f)));
    }
    const FigureSummary& year = s.forward[YearHorizon];
    summaryTable->setItem(
        row, 6,
        summaryItem(year.positiveShare
                        ? QString::number(std::lround(*year.positiveShare * 100)) + "%"
                        : QStringLiteral("—"),
                    tip(year)));
    summaryTable->setItem(row, 7, summaryItem(percent(s.drawdown.median), tip(s.drawdown)));
    summaryTable->setItem(row, 8, summaryItem(percent(s.fromBottom.median), tip(s.fromBottom)));
  }
}

void xinhao_huice::fillEpisodes() {
  // clear also drops the header labels, so they are set again on every fill.
  episodeModel_->clear();
  QStringList headers{QStringLiteral("信号"), QStringLiteral("日期"), QStringLiteral("序号"),
                      QStringLiteral("持续"), QStringLiteral("收盘")};
  for (const char* h : ForwardHeaders) headers << QString::fromUtf8(h);
  headers << QStringLiteral("其后一年最低") << QStringLiteral("距底部");
  episodeModel_->setHorizontalHeaderLabels(headers);
  const int last = static_cast<int>(headers.size()) - 1;
  episodeModel_->setHeaderData(last - 1, Qt::Horizontal, DrawdownTip, Qt::ToolTipRole);
  episodeModel_->setHeaderData(last, Qt::Horizontal, FromBottomTip, Qt::ToolTipRole);
  for (std::size_t x = 0; x < record_.episodes.size(); ++x) {
    const Episode& e = record_.episodes[x];
    QList<QStandardItem*> row;
    QStandardItem* kind = textItem(kindName(e.kind), static_cast<int>(e.kind));
    kind->setData(static_cast<qulonglong>(x), EpisodeRole);
    kind->setToolTip(episodeText(e));
    if (e.kind == SignalKind::Attention) {
      kind->setForeground(SignalRed);
    } else {
      kind->setBackground(SignalYellow);
    }
    row << kind;
    // The date is packed into one sortable number: 2007-10-16 gives 20071016. A missing date is 0
    // and sorts first.
    const long dateKey = e.date ? 10000L * e.date->year + 100L * e.date->month + e.date->day : 0;
    row << textItem(QString::fromStdString(e.dateText), QVariant::fromValue(dateKey));
    row << textItem(serialText(e.resolution(), e.firstSerial), QVariant::fromValue(e.firstSerial));
    row << textItem(lengthText(e), QVariant::fromValue(e.periods()));
    row << textItem(e.close ? QString::number(*e.close, 'f', 2) : QStringLiteral("—"),
                    e.close ? QVariant(*e.close) : QVariant());
    for (const auto& f : e.outcome.forward) row << figureItem(f);
    row << figureItem(e.outcome.drawdown) << figureItem(e.outcome.fromBottom);
    episodeModel_->appendRow(row);
  }
}

void xinhao_huice::fillChart() {
  QChart* chart = chartView->chart();
  // Old axes are removed and deleted by hand, so repeated fills do not pile up axes.
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  // The stored series pointers belong to the series just removed, so the map and the hover state
  // are cleared with them.
  markers_.clear();
  hoveredEpisode_.reset();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->setPlotAreaBackgroundBrush(FrameBack);
  chart->setPlotAreaBackgroundVisible(true);
  chart->legend()->setAlignment(Qt::AlignTop);
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

  auto* closes = new QLineSeries(chart);
  closes->setName(QStringLiteral("上证月线收盘"));
  closes->setPen(QPen(CloseBlue, 1.5));
  double low = 0, high = 0;
  int firstYear = 0, lastYear = 0;
  for (const TrackPeriod& m : record_.months) {
    // Closes that are missing or not above zero are skipped, since the curve plots log10 of the
    // close. low stays 0 until the first usable close sets it.
    if (!m.date || !m.close || *m.close <= 0) continue;
    if (firstYear == 0) firstYear = m.date->year;
    lastYear = m.date->year;
    closes->append(static_cast<qreal>(when(*m.date).toMSecsSinceEpoch()), std::log10(*m.close));
    low = low == 0 ? *m.close : std::min(low, *m.close);
    high = std::max(high, *m.close);
  }
  chart->addSeries(closes);

  struct Kind {
    SignalKind kind;
    QScatterSeries::MarkerShape shape;
    QColor fill;
    QColor border;
    qreal size;
  };
  // Largest first, so that a smaller marker on the same month stays visible.
  const Kind kinds[] = {
      {SignalKind::Buy, QScatterSeries::MarkerShapeStar, SignalYellow, QColor(0x80, 0x60, 0), 17},
      {SignalKind::Bull, QScatterSeries::MarkerShapeTriangle, SignalYellow, SignalRed, 13},
      {SignalKind::Attention, QScatterSeries::MarkerShapeCircle, SignalRed, SignalRed, 9},
  };
  for (const Kind& k : kinds) {
    auto* series = new QScatterSeries(chart);
    series->setName(kindName(k.kind));
    series->setMarkerShape(k.shape);
    series->setMarkerSize(k.size);
    series->setColor(k.fill);
    series->setBorderColor(k.border);
    // Collected in the same order as the points appended, so the i-th point of the series is
    // episode episodes[i].
    std::vector<std::size_t> episodes;
    for (std::size_t x = 0; x < record_.episodes.size(); ++x) {
      const Episode& e = record_.episodes[x];
      if (e.kind != k.kind || !e.date || !e.close || *e.close <= 0) continue;
      series->append(static_cast<qreal>(when(*e.date).toMSecsSinceEpoch()), std::log10(*e.close));
      episodes.push_back(x);
      // The range also takes episode closes, since weekly buy closes may lie outside the monthly
      // ones.
      low = std::min(low, *e.close);
      high = std::max(high, *e.close);
    }
    chart->addSeries(series);
    connect(series, &QScatterSeries::hovered, this, [this, series](const QPointF& p, bool on) {
      hoveredEpisode_ = on ? episodeAt(series, p) : std::nullopt;
      showMarkerTip(QCursor::pos());
    });
    connect(series, &QScatterSeries::clicked, this, [this, series](const QPointF& p) {
      if (const auto episode = episodeAt(series, p)) showEpisode(*episode);
    });
    markers_.emplace_back(series, std::move(episodes));
  }

  // A label at the start of every year (or every 2nd, 5th...): the axis
  // counts milliseconds, and years are not all of one length.
  auto* x = new QCategoryAxis(chart);
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  if (firstYear > 0) {
    int step = 1;
    for (const int s : {1, 2, 5, 10, 20}) {
      step = s;
      // The smallest of 1, 2, 5, 10 and 20 giving at most 14 labels is chosen. Example for 1990 to
      // 2024: 35 years, where 35/1 and 35/2 are too many and 35/5 = 7, so the step is 5. If even
      // 20 gives more than 14 labels, the step stays 20.
      if ((lastYear + 1 - firstYear) / s <= 14) break;
    }
    const auto yearStart = [](int year) {
      return static_cast<qreal>(QDateTime(QDate(year, 1, 1), QTime(0, 0)).toMSecsSinceEpoch());
    };
    // The span is rounded up to whole steps: 1990 + ceil(35 / 5) * 5 = 2025. The axis then ends at
    // the start of 2025 and covers all of 2024.
    const int lastLabel = firstYear + ((lastYear + 1 - firstYear + step - 1) / step) * step;
    for (int year = firstYear; year <= lastLabel; year += step) {
      x->append(QString::number(year), yearStart(year));
    }
    x->setRange(yearStart(firstYear), yearStart(lastLabel));
  }
  chart->addAxis(x, Qt::AlignBottom);
  // The closes are plotted as their logarithms, labelled with round closes,
  // so that equal rises look equal in 1995 and in 2015.
  auto* y = new QCategoryAxis(chart);
  y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  if (high > 0) {
    // 15 % of room below the lowest and above the highest close keeps the markers inside the plot.
    y->setRange(std::log10(low * 0.85), std::log10(high * 1.15));
    for (const double v : closeLabels(low * 0.85, high * 1.15)) {
      y->append(QString::number(v), std::log10(v));
    }
  }
  chart->addAxis(y, Qt::AlignLeft);
  // Each series, curve and markers alike, is attached to both axes.
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
}

std::optional<std::size_t> xinhao_huice::episodeAt(const QScatterSeries* series,
                                                   const QPointF& point) const {
  for (const auto& [s, episodes] : markers_) {
    if (s != series) continue;
    const QList<QPointF> points = s->points();
    for (int i = 0; i < points.size(); ++i) {
      // Markers are matched by exact point equality against the hovered or clicked point that the
      // series reports.
      if (points[i] == point) return episodes[static_cast<std::size_t>(i)];
    }
  }
  return std::nullopt;
}

void xinhao_huice::showMarkerTip(const QPoint& at) {
  // The index is checked against the current record, since a recompute may leave fewer episodes.
  if (hoveredEpisode_ && *hoveredEpisode_ < record_.episodes.size()) {
    QToolTip::showText(at, episodeText(record_.episodes[*hoveredEpisode_]), chartView);
  } else {
    QToolTip::hideText();
  }
}

// The chart's scene answers the view's tooltip event itself and, having no
// tooltip of its own, would hide the marker's at once.
bool xinhao_huice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chartView->viewport() && event->type() == QEvent::ToolTip) {
    showMarkerTip(static_cast<QHelpEvent*>(event)->globalPos());
    // Returning true keeps the scene from hiding the marker's tooltip again.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QString xinhao_huice::episodeText(const Episode& e) {
  const bool month = e.resolution() == Resolution::Month;
  QString text = kindName(e.kind) + QStringLiteral("  ") + QString::fromStdString(e.dateText) +
                 QStringLiteral("（") + serialText(e.resolution(), e.firstSerial);
  if (e.periods() > 1) text += QStringLiteral("起，连续") + lengthText(e);
  text += QStringLiteral("）\n收盘 ") +
          (e.close ? QString::number(*e.close, 'f', 2) : QStringLiteral("—"));
  // Horizons and their unit follow the episode's resolution: months for attention and bull, weeks
  // for buy.
  const std::array<int, 5>& horizons = month ? MonthHorizons : WeekHorizons;
  for (std::size_t h = 0; h < horizons.size(); ++h) {
    text += QStringLiteral("\n%1%2后：%3")
                .arg(horizons[h])
                .arg(month ? QStringLiteral("个月") : QStringLiteral("周"))
                .arg(percent(e.outcome.forward[h]));
  }
  text += QStringLiteral("\n其后一年最低收盘：") + percent(e.outcome.drawdown) +
          QStringLiteral("\n距前后一年最低收盘：") + percent(e.outcome.fromBottom);
  return text;
}

void xinhao_huice::episodeTable_Click(int row) {
  // The row belongs to the proxy, in display order. EpisodeRole on its first column gives the
  // episode index however the table is sorted.
  const QModelIndex index = episodeSort_->index(row, 0);
  if (!index.isValid()) return;
  showEpisode(static_cast<std::size_t>(index.data(EpisodeRole).toULongLong()));
}

void xinhao_huice::showEpisode(std::size_t index) {
  if (index >= record_.episodes.size()) return;
  const Episode& e = record_.episodes[index];
  // A month episode is shown at the last week dated in its month. When no week can be drawn there,
  // only the status line reports it.
  const auto week = weekShowing(record_, e.resolution(), e.firstSerial);
  QWidget* main = program_.window("main_zhishu");
  if (!week || main == nullptr) {
    statusLabel->setText(
        QStringLiteral("主窗口无法显示 %1。").arg(QString::fromStdString(e.dateText)));
    return;
  }
  statusLabel->setText(QStringLiteral("主窗口已移到 %1（%2）。")
                           .arg(QString::fromStdString(e.dateText), kindName(e.kind)));
  // The main window moves as its stored signals do and comes forward.
  QMetaObject::invokeMethod(main, "showWeek", Qt::DirectConnection,
                            Q_ARG(qlonglong, static_cast<qlonglong>(*week)));
}

void xinhao_huice::saveButton_Click() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("保存历次信号"),
      QString::fromStdString(program_.DataDir()) + QStringLiteral("xinhao_huice.csv"),
      QStringLiteral("CSV 文件 (*.csv)"));
  // A cancelled dialog returns an empty path, and nothing is written.
  if (!path.isEmpty()) saveCsv(path);
}

bool xinhao_huice::saveCsv(const QString& path) {
  // All or nothing: a file that cannot be finished leaves the old one.
  QSaveFile file(path);
  const QByteArray bytes = QByteArray::fromStdString(trackRecordToCsv(record_));
  // A short write counts as a failure as well. commit is reached only after the full write, and an
  // uncommitted QSaveFile discards its temporary file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    program_.dialogs().message(
        QStringLiteral("无法保存 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
  }
  statusLabel->setText(QStringLiteral("已保存到 %1。").arg(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace rongfan::trend
