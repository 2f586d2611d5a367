#include "FontMatch.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {
QString FamilyFor(const String& Name) {
    // fontconfig alone would pick DejaVu Sans for "MS Sans Serif", which is much wider.
    if (Name == "MS Sans Serif" || Name == "Arial") return QStringLiteral("Liberation Sans");
    return QString::fromStdString(Name);
}
}  // namespace

QFont FontFor(const TFont& Font) {
    QFont Result(FamilyFor(Font.Name()));
    Result.setPixelSize(std::max(1, std::abs(Font.Height())));
    Result.setBold(Font.Bold());
    Result.setStyleStrategy(QFont::NoAntialias);
    return Result;
}

}  // namespace platform
