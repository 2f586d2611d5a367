#pragma once
// Layer-internal: the layer's rectangles (right and bottom exclusive) as Qt's and back.
#include <QRect>
#include "Graphics.h"

namespace platform {

inline QRect AsQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
inline TRect AsTRect(const QRect& R) { return Rect(R.left(), R.top(), R.left() + R.width(), R.top() + R.height()); }

}  // namespace platform
