/*
 * Measures and paints the text with one shared wrapping option, so heightForWidth predicts the
 * lines that paintEvent then draws. Both take QLabel's margin and frame width off the width the
 * text may use.
 */
#include "ui/wrap_label.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace rongfan::ui {
namespace {

QTextOption wrapping(Qt::Alignment alignment) {
  QTextOption option(alignment);
  // Breaks at word boundaries first, and inside a word only when that word alone overflows a line.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

}  // namespace

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

int WrapLabel::heightForWidth(int width) const {
  QTextLayout layout(text(), font());
  layout.setTextOption(wrapping(alignment()));
  // Kept at 1 or more, so margins and frame wider than the label still leave a positive line
  // width.
  const int lineWidth = std::max(1, width - 2 * margin() - 2 * frameWidth());
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    height += line.height();
  }
  layout.endLayout();
  // Rounds the summed line heights up, so three lines of 14.4 give 44 pixels, not 43, and the last
  // line is not clipped.
  return static_cast<int>(std::ceil(height)) + 2 * margin() + 2 * frameWidth();
}

void WrapLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(QRectF(contentsRect().adjusted(margin(), margin(), -margin(), -margin())),
                   text(), wrapping(alignment()));
}

}  // namespace rongfan::ui
