#pragma once

#include <QPixmap>
#include <QSize>

namespace rongfan::webviews {

// The program's logo, drawn for the size asked: a banyan tree whose crown
// rises like an index curve, with the name beside it, in red and gold.
QPixmap rongfanLogo(QSize size);

}  // namespace rongfan::webviews
