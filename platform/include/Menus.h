#pragma once
// The menu bar and its items.
#include <vector>
#include "Classes.h"

namespace platform {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Runs OnClick through the application's dispatch point.
    void Click();
    // A parent given by the reader: a TMainMenu (top level) or a TMenuItem (submenu).
    void SetParentComponent(TComponent* Value) override;
    TMenuItem* Parent() const { return FParent; }
    const std::vector<TMenuItem*>& Items() const { return FItems; }
    void Add(TMenuItem* Item);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    String FCaption;
    TNotifyEvent FOnClick;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    // The root whose children are the menu bar's entries.
    TMenuItem* Items() { return &FItems; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    TMenuItem FItems;
};

}  // namespace platform
