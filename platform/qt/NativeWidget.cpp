#include "NativeWidget.h"

#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include "FontMatch.h"
#include "QtConversions.h"
#include "Widgets.h"

namespace platform {

namespace {
// Qt 6.4 blits monochrome glyphs into 5-6-5 pixels with rows half a scan line apart (each
// second row lands far to the right), and the layer's fonts have no antialiasing. Drawn into
// a 32-bit pixmap first, a widget's text comes out right and is then put on the window.
class TFullColourDrawing : public QGraphicsEffect {
protected:
    void draw(QPainter* Painter) override {
        QPoint Offset;
        const QPixmap Drawn = sourcePixmap(Qt::DeviceCoordinates, &Offset, QGraphicsEffect::NoPad);
        Painter->save();
        Painter->setWorldTransform(QTransform());
        Painter->drawPixmap(Offset, Drawn);
        Painter->restore();
    }
};

constexpr const char* ControlProperty = "platformControl";

// Every colour a control is drawn with comes from the layer's own scheme, as its text colour
// does from its font: a desktop theme's dark field behind the window's black text would leave
// the text unreadable, and the window around the fields is the description's, not the theme's.
void UseLayerColours(QPalette& Palette) {
    const struct {
        QPalette::ColorRole Role;
        TColor Color;
    } Roles[] = {
        {QPalette::Window, clBtnFace},          {QPalette::Button, clBtnFace},
        {QPalette::Base, clWindow},             {QPalette::AlternateBase, clWindow},
        {QPalette::Highlight, clHighlight},     {QPalette::HighlightedText, clHighlightText},
        {QPalette::Light, clBtnHighlight},      {QPalette::Midlight, cl3DLight},
        {QPalette::Mid, clBtnShadow},           {QPalette::Dark, clBtnShadow},
        {QPalette::Shadow, cl3DDkShadow},       {QPalette::PlaceholderText, clGrayText},
    };
    for (const auto& [Role, Color] : Roles) Palette.setColor(Role, QColorOf(Color));
    // Disabled text is grey on the same background, as the classic scheme draws it.
    for (const QPalette::ColorRole Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        Palette.setColor(QPalette::Disabled, Role, QColorOf(clGrayText));
}
}  // namespace

TWidgetHolder::TWidgetHolder(QWidget* AWidget, TControl& Control) : Widget(AWidget) {
    Widget->setProperty(ControlProperty, QVariant::fromValue(static_cast<void*>(&Control)));
}

TControl* TWidgetHolder::ControlOf(const QObject* Widget) {
    return Widget ? static_cast<TControl*>(Widget->property(ControlProperty).value<void*>()) : nullptr;
}

void PlaceWidget(QWidget* Widget, const TControl& Control) {
    if (!Widget) return;
    QWidget* Container = ContainerOf(Control.Parent());
    if (Widget->parentWidget() != Container) Widget->setParent(Container);
    Widget->setGeometry(Control.Left(), Control.Top(), Control.Width(), Control.Height());
    Widget->setVisible(Container && Control.Visible());
}

void SetWidgetFont(QWidget* Widget, const TFont& Font) {
    if (!Widget) return;
    Widget->setFont(FontFor(Font));
    QPalette Palette = Widget->palette();
    const QColor Color = QColorOf(Font.Color());
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
        Palette.setColor(Group, QPalette::WindowText, Color);
        Palette.setColor(Group, QPalette::Text, Color);
        Palette.setColor(Group, QPalette::ButtonText, Color);
    }
    UseLayerColours(Palette);
    Widget->setPalette(Palette);
}

void KeepTextReadable(QWidget* Widget) {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (Widget && Screen && Screen->depth() == 16) Widget->setGraphicsEffect(new TFullColourDrawing);
}

}  // namespace platform
