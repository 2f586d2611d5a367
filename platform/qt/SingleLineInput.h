#pragma once
// Layer-internal: what a single-line edit lets in.
#include <QValidator>

namespace platform {

// However text arrives (typed, pasted, dropped, set), a single-line edit keeps of the inserted
// text only what comes before its first line break (CR or LF), and no control character, NUL
// included. The text before and after the insertion stays as it was.
class TSingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& Input, int& Position) const override;

private:
    // The text last let in: what lies before and after the cursor tells the inserted part.
    mutable QString FAccepted;
};

}  // namespace platform
