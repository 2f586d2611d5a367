/*
 * Links menu items into a tree: a parent lists its items and each item points back at its parent.
 * SetParentComponent finds the parent's kind and leaves the linking to Add, and Click runs the
 * handler through DispatchEvent.
 */
#include "Menus.h"

#include "Dispatch.h"

namespace platform {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    // Items can outlive their parent; a stale FParent would make their own destructor erase from a
    // destroyed list.
    for (TMenuItem* Item : FItems) Item->FParent = nullptr;
    if (FParent) std::erase(FParent->FItems, this);
}

void TMenuItem::SetCaption(const String& Value) { FCaption = Value; }

void TMenuItem::Click() {
    DispatchEvent([this] {
        if (FOnClick) FOnClick(this);
    });
}

void TMenuItem::SetParentComponent(TComponent* Value) {
    if (auto* Menu = dynamic_cast<TMainMenu*>(Value))
        Menu->Items()->Add(this);
    else if (auto* Item = dynamic_cast<TMenuItem*>(Value))
        Item->Add(this);
    else
        throw EDescriptionError(Name() + " must be inside a main menu or a menu item");
}

void TMenuItem::Add(TMenuItem* Item) {
    // An item is in one list at a time, so adding A again to a parent holding A, B gives B, A.
    if (Item->FParent) std::erase(Item->FParent->FItems, Item);
    Item->FParent = this;
    FItems.push_back(Item);
}

const TClassInfo& TMenuItem::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TMenuItem>("TMenuItem", &TComponent::StaticClassInfo())
                                       .Str("Caption", &TMenuItem::SetCaption)
                                       .Notify("OnClick", &TMenuItem::SetOnClick)
                                       .Build();
    return Info;
}

static TClassRegistrar RegisterMenuItem(TMenuItem::StaticClassInfo());

// The root item has no owner; top-level items get it, not the menu, as FParent.
TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(nullptr) {}

TMainMenu::~TMainMenu() = default;

const TClassInfo& TMainMenu::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TMainMenu>("TMainMenu", &TComponent::StaticClassInfo()).Build();
    return Info;
}

static TClassRegistrar RegisterMainMenu(TMainMenu::StaticClassInfo());

}  // namespace platform
