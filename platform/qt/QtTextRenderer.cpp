/*
 * Measures and paints text, each call looking its font up with FontFor, and paints through a
 * QImage that wraps the pixel store.
 */
#include "QtTextRenderer.h"

#include <QFontMetrics>
#include <QPainter>

#include "FontMatch.h"
#include "QtConversions.h"

namespace platform {

int TQtTextRenderer::TextWidth(const TFont& Font, const String& Text) {
    return QFontMetrics(FontFor(Font)).horizontalAdvance(ToQString(Text));
}

int TQtTextRenderer::FontHeight(const TFont& Font) { return QFontMetrics(FontFor(Font)).height(); }

void TQtTextRenderer::DrawText(TPixelStore& Into, int X, int Y, const TFont& Font, TColor Rgb, const String& Text,
                               const TRect& Clip) {
    QImage Image = ImageOver(Into);
    const QFont QtFont = FontFor(Font);
    const QFontMetrics Metrics(QtFont, &Image);
    // Declared after Image so that it is destroyed first: a painter must end before its device
    // goes.
    QPainter Painter(&Image);
    Painter.setClipRect(QRect(Clip.Left, Clip.Top, Clip.Width(), Clip.Height()));
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    Painter.setFont(QtFont);
    Painter.setPen(QColorOf(Rgb));
    // drawText takes the baseline, while Y is the top of the text: Y 10 with an ascent of 12 draws
    // at 22.
    Painter.drawText(QPoint(X, Y + Metrics.ascent()), ToQString(Text));
}

TTextRenderer& TextRenderer() {
    static TQtTextRenderer Renderer;
    return Renderer;
}

}  // namespace platform
