#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>

namespace rongfan::ui {

// One panel of the status bar: a sunken frame whose text is cut with "…" when
// the panel is too narrow. text() stays the whole text; the cut one shows as
// the tooltip.
class StatusPanel : public QLabel {
  Q_OBJECT

 public:
  explicit StatusPanel(QWidget* parent = nullptr);

  // What the panel shows at its present width.
  QString displayedText() const;
  // The width that shows the whole text, frame and margins included.
  int widthForText() const;

 signals:
  void clicked();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int textWidth() const;
  bool pressed_ = false;
};

// The main window's status bar: five panels side by side, numbered 1 to 5 as
// the window's code numbers them ("Panel1" ... "Panel5"). Their widths are set
// as percentages of a width the window gives; until then they share the bar's
// own width in the same way.
class PanelStatusBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int PanelCount = 5;
  static constexpr std::array<int, PanelCount> DefaultPercents{18, 30, 26, 17, 9};

  explicit PanelStatusBar(QWidget* parent = nullptr);

  // Indexes outside 1 to 5 are ignored (set) or give "" (read).
  void setPanelText(int index, const QString& text);
  QString panelText(int index) const;
  StatusPanel* panel(int index) const;

  // Panel i gets percents[i] % of innerWidthPx, rounded; the widths stay when
  // the bar is resized later, as the window sizes them only at load.
  void setPanelWidthsPercent(const std::array<int, PanelCount>& percents, int innerWidthPx);

  // With fitting on, a panel whose text is wider than its share borrows what
  // panels with shorter texts leave unused, at every change of a text; the
  // order and the total stay, and a panel that still cannot show its whole
  // text cuts it and shows it whole as its tooltip.
  void setFitToTexts(bool on);

  QSize sizeHint() const override;

 signals:
  void panelClicked(int index);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placePanels();

  std::array<StatusPanel*, PanelCount> panels_{};
  std::array<int, PanelCount> percents_ = DefaultPercents;
  int innerWidth_ = -1;  // -1: follow the bar's width
  bool fit_ = false;
};

}  // namespace rongfan::ui
