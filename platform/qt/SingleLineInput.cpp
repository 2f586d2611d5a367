#include "SingleLineInput.h"

#include <algorithm>

namespace platform {

namespace {
// Text before its first CR or LF, without control characters.
QString SingleLine(const QString& Text) {
    QString Result;
    for (const QChar C : Text) {
        if (C == u'\r' || C == u'\n') break;
        if (C.category() != QChar::Other_Control) Result += C;
    }
    return Result;
}
}  // namespace

// An insertion ends at the cursor; what follows the cursor is the earlier text's end, and the
// inserted part starts where the text before the cursor stops matching the earlier text.
QValidator::State TSingleLineValidator::validate(QString& Input, int& Position) const {
    const qsizetype Tail = Input.size() - Position;
    qsizetype Start = 0, End = Input.size();   // when there is no telling what came in, all of it
    if (Tail >= 0 && Tail <= FAccepted.size() && FAccepted.endsWith(QStringView(Input).right(Tail))) {
        End = Position;
        const qsizetype Limit = std::min<qsizetype>(End, FAccepted.size() - Tail);
        while (Start < Limit && Input[Start] == FAccepted[Start]) ++Start;
    }
    const QString Inserted = Input.mid(Start, End - Start);
    const QString Kept = SingleLine(Inserted);
    if (Kept.size() != Inserted.size()) {
        Input = Input.left(Start) + Kept + Input.mid(End);
        Position = int(Start + Kept.size());
    }
    FAccepted = Input;
    return Acceptable;
}

}  // namespace platform
