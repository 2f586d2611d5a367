#include "MenuKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>

namespace platform {

namespace {
constexpr const char* AltReachesProperty = "platformAltReaches";

// Qt's menu bar has a keyboard mode under a style that asks for Alt navigation (asked here
// whatever the desktop's theme says), but Fusion highlights an entry only while its menu is
// open: the keyboard's entry is highlighted the same way.
class TMenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_MenuBar_AltKeyNavigation) {
            const QVariant Reaches = Widget ? Widget->property(AltReachesProperty) : QVariant();
            return !Reaches.isValid() || Reaches.toBool();
        }
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        if (Element == CE_MenuBarItem && Widget && Widget->hasFocus() && (Option->state & State_Selected)) {
            if (const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option)) {
                QStyleOptionMenuItem Highlighted = *Item;
                Highlighted.state |= State_Sunken;
                QProxyStyle::drawControl(Element, &Highlighted, Painter, Widget);
                return;
            }
        }
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
    }
};

// The bar a menu's entry sits on.
QMenuBar* BarOf(const QMenu* Menu) {
    for (QObject* Holder : Menu->menuAction()->associatedObjects())
        if (auto* Bar = qobject_cast<QMenuBar*>(Holder)) return Bar;
    return nullptr;
}

// Left or Right out of a menu opened with the mouse lands on the bar, but Qt gives the focus
// back to the field: a command on the bar could then not be chosen with Return.
class TMenuKeyWatch : public QObject {
public:
    explicit TMenuKeyWatch(QMenu* Menu) : QObject(Menu), FMenu(Menu) { Menu->installEventFilter(this); }

protected:
    // The menu takes the key first, here and now, so the bar is back in keyboard mode before
    // the next key is read: a queued fix-up would lose a Return typed right after.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (FForwarding || Event->type() != QEvent::KeyPress) return false;
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key != Qt::Key_Left && Key != Qt::Key_Right) return false;
        const QPointer<TMenuKeyWatch> Self(this);
        FForwarding = true;
        QCoreApplication::sendEvent(Watched, Event);
        if (!Self) return true;
        FForwarding = false;
        KeepKeyboardOnBar();
        return true;
    }

private:
    void KeepKeyboardOnBar() {
        QMenuBar* Bar = BarOf(FMenu);
        if (!Bar || Bar->hasFocus()) return;
        const QAction* Entry = Bar->activeAction();
        if (Entry && !Entry->menu()) ToggleMenuKeyboardMode(Bar);
    }
    QMenu* FMenu;
    bool FForwarding = false;
};
}  // namespace

// What a lone Alt does, sent to the bar's window: Qt's bar switches its keyboard mode on the
// release of an Alt it saw pressed alone. An Alt key's own event reports the Alt modifier
// toggled, so the press is built without it.
void ToggleMenuKeyboardMode(QMenuBar* Bar) {
    QWidget* Window = Bar->window();
    QKeyEvent Press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(Window, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(Window, &Release);
}

void UseMenuRowFromKeyboard(QMenuBar* Row, QWidget* Frame) {
    auto* Style = new TMenuBarStyle;
    Style->setParent(Frame);
    Row->setStyle(Style);
}

void UseMenuFromKeyboard(QMenuBar* Bar, QWidget* Frame) {
    UseMenuRowFromKeyboard(Bar, Frame);
    auto* F10 = new QShortcut(QKeySequence(Qt::Key_F10), Frame);
    QObject::connect(F10, &QShortcut::activated, Bar, [Bar] {
        if (Bar->isVisible()) ToggleMenuKeyboardMode(Bar);
    });
}

void LetAltReach(QMenuBar* Bar, bool Reaches) { Bar->setProperty(AltReachesProperty, Reaches); }

void WatchMenuKeys(QMenu* Menu) { new TMenuKeyWatch(Menu); }

}  // namespace platform
