// The menu bar's rows on Linux: a bar too wide for its window wraps onto rows of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <memory>
#include "DemoFormTest.h"
#include "LayerAccess.h"
#include "SurfaceInput.h"
#include "Widgets.h"
#include "ClientSurface.h"

using namespace platform;

namespace {

class DemoForm : public TDemoFormTest {
protected:
    QWidget* Frame() { return QtWindow(*Form).Frame.get(); }
};

// A bar too wide for its window goes on to a second row, below the first and above the client
// area; a rebuilt menu and a smaller font arrange the same entries again.
TEST_F(DemoForm, MenuBarTooWideForTheWindowWrapsOntoASecondRow) {
    const auto Rows = [this] {
        std::vector<QMenuBar*> Shown;
        for (QMenuBar* Row : Frame()->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
            if (!Row->isHidden()) Shown.push_back(Row);
        return Shown;
    };
    const auto Captions = [](QMenuBar* Row) {
        QStringList Texts;
        for (const QAction* Entry : Row->actions()) Texts << Entry->text();
        return Texts;
    };
    QFont Large = Frame()->font();
    Large.setPixelSize(28);
    Frame()->setFont(Large);
    for (int Round = 0; Round < 2; ++Round) {
        TLayerAccess::RealignClient(*Form);
        const std::vector<QMenuBar*> Wrapped = Rows();
        ASSERT_EQ(Wrapped.size(), 2u) << "round " << Round;
        EXPECT_EQ(Captions(Wrapped[0]), QStringList{QString::fromUtf8("Файл")});
        EXPECT_EQ(Captions(Wrapped[1]), QStringList{QString::fromUtf8("Справка")});
        EXPECT_EQ(Wrapped[1]->y(), Wrapped[0]->height());
        EXPECT_EQ(QtWindow(*Form).Surface->geometry(), QRect(0, Wrapped[0]->height() + Wrapped[1]->height(), 160, 115));
        EXPECT_EQ(Form->ClientWidth(), 160);
        for (QMenuBar* Row : Wrapped) EXPECT_LE(Row->sizeHint().width(), 160) << "no entry in a \"»\" menu";
        Form->SetMenu(Form->Menu());   // the menu built again
    }
    Frame()->setFont(QFont());
    TLayerAccess::RealignClient(*Form);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Captions(Rows()[0]), (QStringList{QString::fromUtf8("Файл"), QString::fromUtf8("Справка")}));
}

}  // namespace
