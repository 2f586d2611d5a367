#include "ErrorBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include "QtConversions.h"

namespace platform {

namespace {
// Qt keeps a box within half its screen (500 pixels at most) while its text can wrap at spaces.
int HalfScreen() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? std::min(Screen->availableGeometry().width() / 2, 500) : 500;
}

// A word wider than Limit: the box's label wraps only at spaces, so the box would widen to
// Qt's hard limit and the word still run past its edge.
bool HasWordWiderThan(const QString& Text, const QFontMetrics& Metrics, int Limit) {
    static const QRegularExpression Word(QStringLiteral("\\S+"));
    for (auto It = Word.globalMatch(Text); It.hasNext();)
        if (Metrics.horizontalAdvance(It.next().captured()) > Limit) return true;
    return false;
}

// Lays Text out in lines of Width pixels, broken between words where it can and inside a word
// where it must, spaced as a label spaces its lines; returns the height taken.
int LayOut(QTextLayout& Layout, int Width) {
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(Option);
    const qreal Leading = QFontMetricsF(Layout.font()).leading();
    qreal Height = 0;
    Layout.beginLayout();
    for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
        Line.setLineWidth(Width);
        if (Line.lineNumber() > 0) Height += Leading;
        Line.setPosition(QPointF(0, Height));
        Height += Line.height();
    }
    Layout.endLayout();
    return static_cast<int>(std::ceil(Height));
}

// Text as a layout reads it: line breaks are line separators there.
QString LayoutText(QString Text) { return Text.replace(QLatin1Char('\n'), QChar::LineSeparator); }

// Draws the box's label with breaks inside long words, so its text stays the message itself:
// a screen reader reads it and a copy carries it as it is. The label is given the size of
// its wrapped text, which the box then fits itself around. A mouse selects in the lines as
// drawn here; the label keeps the selection, so its own copy commands go on working.
class TWrapAnywhere : public QObject {
public:
    explicit TWrapAnywhere(QLabel* Label) : QObject(Label), FLabel(Label) {
        setObjectName(Name());
        Label->installEventFilter(this);
    }
    static QString Name() { return QStringLiteral("WrapAnywhere"); }
    static TWrapAnywhere* Of(QLabel* Label) {
        return static_cast<TWrapAnywhere*>(Label->findChild<QObject*>(Name(), Qt::FindDirectChildrenOnly));
    }

    void Fit(const QString& Text, int Width) {
        QTextLayout Layout(LayoutText(Text), FLabel->font());
        FLabel->setFixedSize(Width, LayOut(Layout, Width));
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched != FLabel) return false;
        switch (Event->type()) {
        case QEvent::Paint:
            Paint();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            Select(*static_cast<QMouseEvent*>(Event));
            return true;
        case QEvent::MouseButtonDblClick:
            return true;   // the label would pick a word from lines of its own
        default:
            return false;
        }
    }

private:
    void Paint() {
        const QRect Area = FLabel->contentsRect();
        QTextLayout Layout(LayoutText(FLabel->text()), FLabel->font());
        LayOut(Layout, Area.width());
        QList<QTextLayout::FormatRange> Selection;
        if (FLabel->hasSelectedText()) {
            QTextLayout::FormatRange Range;
            Range.start = FLabel->selectionStart();
            Range.length = static_cast<int>(FLabel->selectedText().size());
            Range.format.setBackground(FLabel->palette().highlight());
            Range.format.setForeground(FLabel->palette().highlightedText());
            Selection << Range;
        }
        QPainter Painter(FLabel);
        Painter.setPen(FLabel->palette().color(FLabel->foregroundRole()));
        Layout.draw(&Painter, Area.topLeft(), Selection);
    }

    void Select(const QMouseEvent& Mouse) {
        const int At = PositionAt(Mouse.position() - FLabel->contentsRect().topLeft());
        if (Mouse.type() == QEvent::MouseButtonPress) {
            FAnchor = Mouse.button() == Qt::LeftButton ? At : -1;
            if (FAnchor >= 0) FLabel->setSelection(At, 0);
        } else if (FAnchor >= 0 && (Mouse.buttons() & Qt::LeftButton)) {
            FLabel->setSelection(std::min(FAnchor, At), std::abs(At - FAnchor));
        } else if (Mouse.type() == QEvent::MouseButtonRelease) {
            FAnchor = -1;
            QClipboard* Clipboard = QGuiApplication::clipboard();
            if (FLabel->hasSelectedText() && Clipboard->supportsSelection())
                Clipboard->setText(FLabel->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
                                   QClipboard::Selection);
        }
        FLabel->update();
    }

    // The position in the text under Point, in the lines as drawn.
    int PositionAt(QPointF Point) const {
        QTextLayout Layout(LayoutText(FLabel->text()), FLabel->font());
        LayOut(Layout, FLabel->contentsRect().width());
        const int Lines = Layout.lineCount();
        if (Lines == 0) return 0;
        int Index = 0;
        while (Index + 1 < Lines && Point.y() >= Layout.lineAt(Index + 1).y()) ++Index;
        return Layout.lineAt(Index).xToCursor(Point.x());
    }

    QLabel* FLabel;
    int FAnchor = -1;
};

// The width left to the label in a box of Width pixels: what the icon and the margins take
// is found by asking the box's layout with a label of a known width.
int LabelWidthInBox(QMessageBox& Box, QLabel& Label, int Width) {
    constexpr int Probe = 1000;
    Label.setFixedSize(Probe, 1);
    Box.layout()->invalidate();
    const int Around = Box.layout()->totalMinimumSize().width() - Probe;
    return std::max(Width - Around, Width / 2);
}
}  // namespace

void TErrorBox::Show(const String& Title, const String& Text) {
    QMessageBox Box(QMessageBox::Critical, ToQString(Title), QString(), QMessageBox::Ok);
    Box.setObjectName("ErrorBox");
    Box.setWindowModality(Qt::ApplicationModal);
    // A file name is no markup.
    Box.setTextFormat(Qt::PlainText);
    FBox = &Box;
    SetText(Text);
    Box.exec();
}

void TErrorBox::SetText(const String& Text) {
    if (!FBox) return;
    const QString Shown = ToQString(Text);
    auto* Label = FBox->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    TWrapAnywhere* Wrap = Label ? TWrapAnywhere::Of(Label) : nullptr;
    const int Half = HalfScreen();
    FBox->ensurePolished();   // the label's font is its own from here on
    if (Label && HasWordWiderThan(Shown, QFontMetrics(Label->font()), Half / 2)) {
        if (!Wrap) Wrap = new TWrapAnywhere(Label);
        Wrap->Fit(Shown, LabelWidthInBox(*FBox, *Label, Half));
    } else if (Wrap) {
        delete Wrap;
        Label->setMinimumSize(0, 0);
        Label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    FBox->setText(Shown);
}

bool MenuInUse() {
    if (qobject_cast<QMenu*>(QApplication::activePopupWidget())) return true;
    return qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

}  // namespace platform
