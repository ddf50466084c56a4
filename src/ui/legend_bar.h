#pragma once

// A one-line legend of the charts' signs, on the charts' own back colour so
// that the signs look as they do in the charts: each sign in its colour, then
// what it means.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace rongfan::ui {

class LegendBar : public QWidget {
  Q_OBJECT

 public:
  struct Entry {
    QString symbol;
    QColor colour;
    QString text;
  };

  explicit LegendBar(QWidget* parent = nullptr);

  void setEntries(const QString& heading, std::vector<Entry> entries);
  const std::vector<Entry>& entries() const { return entries_; }

  // Where entry i's sign and text are drawn, in pixels.
  QRect symbolRect(std::size_t i) const;
  QRect textRect(std::size_t i) const;
  // The width the whole line takes; wider than the bar means it is cut.
  int requiredWidth() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  QFont symbolFont() const;

  QString heading_;
  std::vector<Entry> entries_;
  QRect headingRect_;
  std::vector<QRect> symbolRects_;
  std::vector<QRect> textRects_;
  int required_ = 0;
};

}  // namespace rongfan::ui
