#pragma once

#include <QRect>

namespace rongfan::ui {

// Window positions and sizes are laid out in twips; the screen has 15 of them
// to a pixel.
inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel (halves away from zero).
constexpr int twips(int value) {
  return value >= 0 ? (value + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-value + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

// A rectangle given as left, top, width and height in twips.
inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twips(left), twips(top), twips(width), twips(height));
}

}  // namespace rongfan::ui
