#include "ui/status_bar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace rongfan::ui {
namespace {

constexpr int TextMargin = 3;  // between the sunken edge and the text
constexpr int PanelGap = 2;    // between two panels

}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setTextFormat(Qt::PlainText);
  // The bar places the panels itself; a long text must not widen one.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

int StatusPanel::textWidth() const { return qMax(0, contentsRect().width() - 2 * TextMargin); }

QString StatusPanel::displayedText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, textWidth());
}

int StatusPanel::widthForText() const {
  return fontMetrics().horizontalAdvance(text()) + 2 * TextMargin + 2 * frameWidth() + 1;
}

bool StatusPanel::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const auto* help = static_cast<QHelpEvent*>(e);
    if (displayedText() != text()) {
      QToolTip::showText(help->globalPos(), text(), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QLabel::event(e);
}

void StatusPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(TextMargin, 0, -TextMargin, 0);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

void StatusPanel::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

// A click is a press and a release of the left button on the same panel.
void StatusPanel::mouseReleaseEvent(QMouseEvent* e) {
  const bool click =
      pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  e->accept();
  if (click) emit clicked();
}

PanelStatusBar::PanelStatusBar(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < PanelCount; ++i) {
    auto* p = new StatusPanel(this);
    p->setObjectName(QString("Panel%1").arg(i + 1));
    connect(p, &StatusPanel::clicked, this, [this, i] { emit panelClicked(i + 1); });
    panels_[static_cast<std::size_t>(i)] = p;
  }
  placePanels();
}

StatusPanel* PanelStatusBar::panel(int index) const {
  if (index < 1 || index > PanelCount) return nullptr;
  return panels_[static_cast<std::size_t>(index - 1)];
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
  StatusPanel* p = panel(index);
  if (!p || p->text() == text) return;
  p->setText(text);
  if (fit_) placePanels();
}

void PanelStatusBar::setFitToTexts(bool on) {
  fit_ = on;
  placePanels();
}

QString PanelStatusBar::panelText(int index) const {
  const StatusPanel* p = panel(index);
  return p ? p->text() : QString();
}

void PanelStatusBar::setPanelWidthsPercent(const std::array<int, PanelCount>& percents,
                                           int innerWidthPx) {
  percents_ = percents;
  innerWidth_ = qMax(0, innerWidthPx);
  placePanels();
}

QSize PanelStatusBar::sizeHint() const { return QSize(400, fontMetrics().height() + 10); }

void PanelStatusBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placePanels();
}

// Each panel starts where the percentages before it end, so rounding never
// adds up to a gap or an overlap at the right end.
void PanelStatusBar::placePanels() {
  const int total = innerWidth_ >= 0 ? innerWidth_ : width();
  std::array<int, PanelCount> widths{};
  int sum = 0;
  int left = 0;
  for (int i = 0; i < PanelCount; ++i) {
    sum += percents_[static_cast<std::size_t>(i)];
    const int right = qRound(total * sum / 100.0);
    widths[static_cast<std::size_t>(i)] = right - left;
    left = right;
  }
  if (fit_) {
    // What the short texts leave over goes to the long ones, in proportion
    // to what each lacks and each can give.
    std::array<int, PanelCount> need{};
    int lacking = 0;
    int spare = 0;
    for (std::size_t i = 0; i < PanelCount; ++i) {
      need[i] = panels_[i]->widthForText() + PanelGap;
      if (need[i] > widths[i]) lacking += need[i] - widths[i];
      if (need[i] < widths[i]) spare += widths[i] - need[i];
    }
    const int moved = qMin(lacking, spare);
    if (moved > 0) {
      for (std::size_t i = 0; i < PanelCount; ++i) {
        if (need[i] > widths[i]) {
          widths[i] += (need[i] - widths[i]) * moved / lacking;
        } else if (need[i] < widths[i]) {
          widths[i] -= (widths[i] - need[i]) * moved / spare;
        }
      }
      // The rounding leftover goes to the panel with the most room, so the
      // bar ends where it did.
      int given = 0;
      std::size_t roomiest = 0;
      for (std::size_t i = 0; i < PanelCount; ++i) {
        given += widths[i];
        if (widths[i] - need[i] > widths[roomiest] - need[roomiest]) roomiest = i;
      }
      widths[roomiest] += left - given;
    }
  }
  left = 0;
  for (std::size_t i = 0; i < PanelCount; ++i) {
    const int w = qMax(0, widths[i] - PanelGap);
    panels_[i]->setGeometry(left, 0, w, height());
    left += widths[i];
  }
}

}  // namespace rongfan::ui
