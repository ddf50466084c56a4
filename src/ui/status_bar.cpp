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
  if (StatusPanel* p = panel(index)) p->setText(text);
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
  int sum = 0;
  int left = 0;
  for (int i = 0; i < PanelCount; ++i) {
    sum += percents_[static_cast<std::size_t>(i)];
    const int right = qRound(total * sum / 100.0);
    const int w = qMax(0, right - left - PanelGap);
    panels_[static_cast<std::size_t>(i)]->setGeometry(left, 0, w, height());
    left = right;
  }
}

}  // namespace rongfan::ui
