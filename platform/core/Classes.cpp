// Components, their ownership, and the class registry window descriptions are read through.
#include "Classes.h"

#include <algorithm>

namespace platform {

// ---- TObject and TComponent ----------------------------------------------------------------

namespace {
const TClassInfo& ObjectClassInfo() {
    static const TClassInfo Info{"TObject", nullptr, {}, {}};
    return Info;
}
}  // namespace

const TClassInfo& TObject::ClassInfo() const { return ObjectClassInfo(); }

String TObject::ClassName() const { return ClassInfo().Name; }

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    while (!FFreeNotifies.empty()) {
        TComponent* Linked = FFreeNotifies.back();
        RemoveFreeNotification(Linked);
        Linked->Notification(this, opRemove);
    }
    DestroyComponents();
    // An owner destroying us has already taken us out of its list; anyone else deleting us
    // directly leaves us there, and the owner must let go without freeing us a second time.
    if (FOwner) FOwner->RemoveComponent(this).release();
}

void TComponent::SetName(const String& Value) { FName = Value; }

TComponent* TComponent::FindComponent(const String& AName) const {
    for (const auto& Child : FComponents)
        if (Child->Name() == AName) return Child.get();
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Take each one out before destroying it, so its destructor finds nothing to remove and
    // components it destroys in turn see a consistent list.
    while (!FComponents.empty()) {
        std::unique_ptr<TComponent> Last = std::move(FComponents.back());
        FComponents.pop_back();
        Last.reset();
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end()) return;
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    std::erase(FFreeNotifies, AComponent);
    std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::InsertComponent(TComponent* Child) {
    FComponents.emplace_back(Child);
    Child->FOwner = this;
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* Child) {
    auto Found = std::find_if(FComponents.begin(), FComponents.end(),
                              [Child](const auto& Held) { return Held.get() == Child; });
    if (Found == FComponents.end()) return nullptr;
    std::unique_ptr<TComponent> Removed = std::move(*Found);
    FComponents.erase(Found);
    return Removed;
}

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TComponent>("TComponent", &ObjectClassInfo()).Build();
    return Info;
}

// ---- Identifiers of values ----------------------------------------------------------------

bool IdentToInt(const String& Ident, int& Int, std::span<const TIdentMapEntry> Map) {
    for (const TIdentMapEntry& Entry : Map) {
        if (Ident != Entry.Name) continue;
        Int = Entry.Value;
        return true;
    }
    return false;
}

bool IntToIdent(int Int, String& Ident, std::span<const TIdentMapEntry> Map) {
    for (const TIdentMapEntry& Entry : Map) {
        if (Int != Entry.Value) continue;
        Ident = Entry.Name;
        return true;
    }
    return false;
}

// ---- Class information and the registry ---------------------------------------------------

const TPropertyInfo* TClassInfo::FindProperty(const String& PropName) const {
    for (const TClassInfo* Class = this; Class; Class = Class->Parent)
        for (const TPropertyInfo& Property : Class->Properties)
            if (Property.Name == PropName) return &Property;
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    for (const TClassInfo* Class = this; Class; Class = Class->Parent)
        if (Class == &Other) return true;
    return false;
}

namespace {
// Function-local so registrars in any translation unit may run first.
std::map<String, const TClassInfo*>& Registry() {
    static std::map<String, const TClassInfo*> Classes;
    return Classes;
}
}  // namespace

void TClassRegistry::Register(const TClassInfo& Info) { Registry()[Info.Name] = &Info; }

const TClassInfo* TClassRegistry::Find(const String& Name) {
    auto Found = Registry().find(Name);
    return Found == Registry().end() ? nullptr : Found->second;
}

}  // namespace platform
