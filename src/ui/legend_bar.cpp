/*
 * Lays out and paints a one-line legend: layOut turns the heading, each bold sign and each text
 * into rectangles from left to right, and paintEvent and the rectangle queries use them; entries,
 * font and size changes redo the layout.
 */
#include "ui/legend_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace rongfan::ui {
namespace {

constexpr int Padding = 6;            // at both ends
constexpr int SymbolGap = 3;          // between a sign and its text
constexpr int EntryGap = 18;          // between two entries
const QColor Back(0xC0, 0xC0, 0xFF);  // the chart frames' &HFFC0C0
const QColor Ink(0x20, 0x20, 0x30);

}  // namespace

// The fill covers every pixel, so Qt need not clear the background first.
LegendBar::LegendBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void LegendBar::setEntries(const QString& heading, std::vector<Entry> entries) {
  heading_ = heading;
  entries_ = std::move(entries);
  layOut();
  update();
}

QFont LegendBar::symbolFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

void LegendBar::layOut() {
  const QFontMetrics text(font());
  const QFontMetrics symbol(symbolFont());
  const int h = height();
  int x = Padding;
  headingRect_ = QRect(x, 0, text.horizontalAdvance(heading_), h);
  x = headingRect_.right() + 1 + SymbolGap;
  symbolRects_.clear();
  textRects_.clear();
  for (const Entry& e : entries_) {
    symbolRects_.emplace_back(x, 0, symbol.horizontalAdvance(e.symbol), h);
    x = symbolRects_.back().right() + 1 + SymbolGap;
    textRects_.emplace_back(x, 0, text.horizontalAdvance(e.text), h);
    x = textRects_.back().right() + 1 + EntryGap;
  }
  // The last EntryGap has nothing after it, so it is taken back and the end padding added: heading
  // 40, sign 10 and text 30 give 6+40+3+10+3+30+6 = 98.
  required_ = x - EntryGap + Padding;
}

QRect LegendBar::symbolRect(std::size_t i) const {
  return i < symbolRects_.size() ? symbolRects_[i] : QRect();
}

QRect LegendBar::textRect(std::size_t i) const {
  return i < textRects_.size() ? textRects_[i] : QRect();
}

int LegendBar::requiredWidth() const { return required_; }

QSize LegendBar::sizeHint() const {
  // The bold font's height plus a four-pixel margin.
  return QSize(required_, QFontMetrics(symbolFont()).height() + 4);
}

void LegendBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Text widths depend on the font, so a new font needs new rectangles.
  if (event->type() == QEvent::FontChange) layOut();
}

void LegendBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every rectangle spans the full height, so each resize redoes them.
  layOut();
}

void LegendBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Back);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // Shrunk by one so the border's right and bottom lines stay inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip;
  painter.setPen(Ink);
  painter.drawText(headingRect_, flags, heading_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The sign takes the bold font and its own colour, the text the plain font and Ink.
    painter.setFont(symbolFont());
    painter.setPen(entries_[i].colour);
    painter.drawText(symbolRects_[i], flags, entries_[i].symbol);
    painter.setFont(font());
    painter.setPen(Ink);
    painter.drawText(textRects_[i], flags, entries_[i].text);
  }
}

}  // namespace rongfan::ui
