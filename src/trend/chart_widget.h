#pragma once

// One chart frame of the main window: the frame itself (back colour, border,
// red caption) and everything a redraw puts into it, painted from the chart
// layout instead of hundreds of label and line controls. Positions are the
// layout's twips, relative to the frame's top-left corner.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "trend/chart_labels.h"
#include "trend/chart_layout.h"

namespace rongfan::trend {

class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  // A close chart shows the closes, the gridlines and the marks; an
  // indicator chart the indicator values and the level lines.
  enum class Kind { Close, Indicator };

  ChartWidget(Kind kind, const QString& caption, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  QString caption() const { return caption_; }
  void setCaption(const QString& caption);

  // The chart of one redraw; the two charts of a period share it.
  void setChart(std::shared_ptr<const PeriodChart> chart);
  bool hasChart() const { return chart_ != nullptr; }
  const PeriodChart* chart() const { return chart_.get(); }

  // The vertical cursor line, x in twips.
  int cursorX() const { return cursorX_; }
  void setCursorX(int xTwips);

  // Colour (0x00BBGGRR) of the buy marks "黄点坚决买入"; the window makes
  // them blink.
  int buyMarkColour() const { return buyMarkColour_; }
  void setBuyMarkColour(int colour);

  // Tooltip of dot k (0 to 130): the close or indicator text by kind; empty
  // before the first chart or for a k out of range.
  QString dotTooltip(int k) const;
  // What the tooltip at this point (twips) shows: a mark, else a dot, else
  // nothing.
  QString tooltipAt(QPoint twipsPos) const;
  // The dot under this point (twips), -1 when none.
  int dotAt(QPoint twipsPos) const;
  // Where dot k is drawn, in pixels; empty when it is not drawn.
  QRect dotRect(int k) const;

  // The levels of the gridlines and the years along the bottom edge, as
  // placed for the present chart; a label without a box shows no text.
  const std::vector<AxisLabel>& axisLabels() const { return axisLabels_; }
  // Where label i is drawn, in pixels; empty when it has no place.
  QRect axisLabelRect(std::size_t i) const;
  // Where mark i of the chart reacts to the mouse, in pixels, and where its
  // caption's ink lies (empty without a caption).
  QRect markRect(std::size_t i) const;
  QRect markInkRect(std::size_t i) const;
  // Where the frame's caption is drawn, in pixels.
  QRect captionRect() const;
  // The font of the axis labels: the program's own, small.
  static QFont axisFont();
  // Pixels the axis labels keep away from the dots and marks (none in the
  // main window; a picture that rings dots asks for room for its rings).
  void setLabelClearance(int pixels);

  // Windows colour value to QColor.
  static QColor colour(int bgr);

 signals:
  // The mouse moved over the frame; coordinates in twips.
  void mouseMoved(int xTwips, int yTwips, Qt::MouseButtons buttons);
  void mousePressed(int xTwips, int yTwips, Qt::MouseButtons buttons);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeAxisLabels();
  const ChartPoint* point(int k) const;
  int markColour(const ChartMark& mark) const;

  Kind kind_;
  QString caption_;
  std::shared_ptr<const PeriodChart> chart_;
  // Where each horizontal line was last placed: a chart whose closes cannot
  // be scaled leaves its gridlines where they were.
  std::vector<std::optional<double>> lineYs_;
  std::vector<AxisLabel> axisLabels_;
  int labelClearance_ = 0;
  int cursorX_ = 0;
  int buyMarkColour_ = Yellow;
};

}  // namespace rongfan::trend
