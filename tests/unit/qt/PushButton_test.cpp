// The push button's caption colour on Linux: the font's colour through the toolkit's palette.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include "Buttons.h"
#include "Forms.h"
#include "NativeWidget.h"

using namespace platform;

namespace {

TEST(PushButton, CaptionTakesTheFontsColour) {
    TForm Form(nullptr);
    auto* Button = new TBitBtn(&Form);
    Button->SetParent(&Form);
    Button->SetCaption("Снять");
    Button->Font().SetColor(clNavy);
    Button->FontChanged();
    EXPECT_EQ(WidgetOf<QPushButton>(Button)->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
}

}  // namespace
