#pragma once

// Pieces the main window's source files share: the window's measures in
// twips and the helpers that lay out its controls. Only those files include
// this header.
#include <QPushButton>
#include <QString>
#include <string>

#include "ui/twips.h"

namespace rongfan::trend::zhishu {

using ui::twips;
using ui::twipsRect;

// Layout in twips.
inline constexpr int WindowWidth = 15350;
inline constexpr int ContainerWidth = 15300;
// The charts end at 9355; the legend line below them ends at the container's
// bottom.
inline constexpr int LegendTop = 9400;
inline constexpr int LegendHeight = 300;
inline constexpr int ContainerHeight = 9760;
inline constexpr int ButtonTop = 240;
inline constexpr int ButtonHeight = 735;

// Frame captions and the greeting.
inline const QString Greeting = QStringLiteral("欢迎您，");

// A command button at a place given in twips whose caption wraps inside the
// button, as the function buttons' two-language captions must.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height);

template <class W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

inline std::string toStd(const QString& text) { return text.toStdString(); }

}  // namespace rongfan::trend::zhishu
