/*
 * Menu items and the main menu as plain components: an item stores its caption and child items,
 * while clicking or reparenting one throws.
 */
#include "Menus.h"

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
TMenuItem::~TMenuItem() = default;
void TMenuItem::SetCaption(const String& Value) { FCaption = Value; }
void TMenuItem::Click() { throw Exception("not implemented yet"); }
void TMenuItem::SetParentComponent(TComponent*) { throw Exception("not implemented yet"); }
// Appends in call order without checking for null or duplicates.
void TMenuItem::Add(TMenuItem* Item) { FItems.push_back(Item); }
const TClassInfo& TMenuItem::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TMenuItem>("TMenuItem", &TComponent::StaticClassInfo()).Build();
    return Info;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(nullptr) {}
TMainMenu::~TMainMenu() = default;
const TClassInfo& TMainMenu::StaticClassInfo() {
    // A form's Menu property accepts a component only if it casts to this class.
    static const TClassInfo Info = TClassBuilder<TMainMenu>("TMainMenu", &TComponent::StaticClassInfo()).Build();
    return Info;
}
