#pragma once
// A test on the demo form, made from its description; a box still waiting at the end is
// answered, so the next test starts with none.
#include <gtest/gtest.h>

#include <memory>
#include "DemoForm.h"
#include "SurfaceInput.h"

class TDemoFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<platform::TDemoForm>(nullptr);
        Form->LoadFromDescription();
    }
    void TearDown() override { surface::AnswerErrorBoxes(); }
    std::unique_ptr<platform::TDemoForm> Form;
};
