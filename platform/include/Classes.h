#pragma once
// Components, ownership, events and the class registry behind window descriptions.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>
#include "SysUtils.h"

namespace platform {

struct TClassInfo;

class TObject {
public:
    virtual ~TObject() = default;
    virtual const TClassInfo& ClassInfo() const;
    String ClassName() const;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// What Notification reports of a component: the layer sends opRemove.
enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    virtual void SetName(const String& Value);
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(Index).get(); }
    // Direct owned component of that name, or nullptr.
    TComponent* FindComponent(const String& AName) const;
    // Destroys owned components, last created first.
    void DestroyComponents();
    // A link between two components that point at each other's: whichever is destroyed first
    // tells the other through Notification(..., opRemove), so no pointer to it is left behind.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // The reader hands each child the enclosing object: controls take it as their parent,
    // menu items as their parent menu or item.
    virtual void SetParentComponent(TComponent* Value) { (void)Value; }

protected:
    // Called once a description has been read into this component and its children.
    virtual void Loaded() {}
    virtual void Notification(TComponent* AComponent, TOperation Operation) { (void)AComponent, (void)Operation; }
    friend struct TDescriptionParser;

private:
    void InsertComponent(TComponent* Child);
    std::unique_ptr<TComponent> RemoveComponent(TComponent* Child);

    TComponent* FOwner = nullptr;
    String FName;
    std::vector<std::unique_ptr<TComponent>> FComponents;
    std::vector<TComponent*> FFreeNotifies;
};

// ---- Identifiers of values --------------------------------------------------------------

// One value of a kind (a colour, a position, a character set) and the identifier that names it.
struct TIdentMapEntry {
    int Value;
    const char* Name;
};
// The value Map gives Ident, or its identifier for Int; false when Map has none, the result then
// unchanged.
bool IdentToInt(const String& Ident, int& Int, std::span<const TIdentMapEntry> Map);
bool IntToIdent(int Int, String& Ident, std::span<const TIdentMapEntry> Map);

// ---- Stored properties and the class registry -------------------------------------------

// One value as written in a description.
struct TPropertyValue {
    enum TKind { Integer, Text, Identifier, Set, Resource };
    TKind Kind = Integer;
    int64_t Int = 0;
    String Str;                      // Text, Identifier, Resource name
    std::vector<String> Items;       // Set
    int Line = 0;
    String Property;                 // the property it was written for, for messages
};

class THandlerTable;
class TDescriptionReader;
struct TDescriptionParser;

// Setter of one stored property; throws EDescriptionError (via Reader.Fail) on a bad value.
using TPropertySetter = std::function<void(TComponent* Instance, const TPropertyValue& Value, TDescriptionReader& Reader)>;

struct TPropertyInfo {
    String Name;
    TPropertySetter Set;
};

struct TClassInfo {
    String Name;
    const TClassInfo* Parent = nullptr;
    std::function<TComponent*(TComponent* Owner)> Create;   // empty for abstract classes
    std::vector<TPropertyInfo> Properties;                   // in declared order
    // Searches this class first, then its ancestors: a derived class's property hides the base's.
    const TPropertyInfo* FindProperty(const String& PropName) const;
    bool InheritsFrom(const TClassInfo& Other) const;
};

class TClassRegistry {
public:
    static void Register(const TClassInfo& Info);
    static const TClassInfo* Find(const String& Name);
};

// Registers a class at static-initialisation time: `static TClassRegistrar reg(TImage::StaticClassInfo());`
struct TClassRegistrar {
    explicit TClassRegistrar(const TClassInfo& Info) { TClassRegistry::Register(Info); }
};

// Typed helpers for building a TClassInfo's property list.
template <class C>
class TClassBuilder {
public:
    TClassBuilder(const char* Name, const TClassInfo* Parent, bool Abstract = false) {
        FInfo.Name = Name;
        FInfo.Parent = Parent;
        if (!Abstract) FInfo.Create = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
    }
    TClassBuilder& Property(const char* Name, TPropertySetter Set) {
        FInfo.Properties.push_back({Name, std::move(Set)});
        return *this;
    }
    TClassBuilder& Int(const char* Name, void (C::*Setter)(int));
    TClassBuilder& Boolean(const char* Name, void (C::*Setter)(bool));
    TClassBuilder& Str(const char* Name, void (C::*Setter)(const String&));
    TClassBuilder& Notify(const char* Name, void (C::*Setter)(TNotifyEvent));
    TClassBuilder& Mouse(const char* Name, void (C::*Setter)(TMouseEvent));
    TClassInfo Build() { return std::move(FInfo); }

private:
    TClassInfo FInfo;
};

// ---- Handlers and the description reader -------------------------------------------------

// The handler methods of a form class, by name, for wiring `OnClick = BitBtn1Click`.
class THandlerTable {
public:
    template <class F>
    void Add(const String& Name, F* Form, void (F::*Method)(TObject*)) {
        FNotify[Name] = [Form, Method](TObject* Sender) { (Form->*Method)(Sender); };
    }
    template <class F>
    void Add(const String& Name, F* Form, void (F::*Method)(TObject*, TMouseButton, TShiftState, int, int)) {
        FMouse[Name] = [Form, Method](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) { (Form->*Method)(S, B, Sh, X, Y); };
    }
    const TNotifyEvent* FindNotify(const String& Name) const;
    const TMouseEvent* FindMouse(const String& Name) const;

private:
    std::map<String, TNotifyEvent> FNotify;
    std::map<String, TMouseEvent> FMouse;
};

// Reads a description into Root: `object Name: TClass`, `Property = value` lines, nested
// objects, `end`. Each child is created through the registry with Root as owner, named, given
// its parent (the enclosing object), then its properties are set in order. References to other
// components (`Menu = MainMenu1`) are resolved after the whole text is read. Any unknown class,
// property, value, handler or component stops loading with an EDescriptionError naming it and
// the line.
class TDescriptionReader {
public:
    TDescriptionReader(TComponent* Root, const THandlerTable& Handlers, const String& SourceName);
    void Read(const String& Text);

    // For property setters.
    [[noreturn]] void Fail(const TPropertyValue& Value, const String& What) const;
    TNotifyEvent Notify(const TPropertyValue& Value) const;
    TMouseEvent Mouse(const TPropertyValue& Value) const;
    // Calls Resolve with the named component once the whole description is read.
    void Reference(const TPropertyValue& Value, std::function<void(TComponent*)> Resolve);
    bool BoolValue(const TPropertyValue& Value) const;
    int IntValue(const TPropertyValue& Value) const;
    const String& TextValue(const TPropertyValue& Value) const;
    const String& IdentValue(const TPropertyValue& Value) const;

private:
    TComponent* FRoot;
    const THandlerTable& FHandlers;
    String FSource;
    std::vector<std::pair<TPropertyValue, std::function<void(TComponent*)>>> FFixups;
    friend struct TDescriptionParser;
};

// Binds a form field to its control after loading: throws EDescriptionError when the
// description has no component of that name or it is of another class.
template <class T>
void BindField(TComponent* Root, const String& Name, T*& Field) {
    TComponent* Found = Root->FindComponent(Name);
    if (!Found) throw EDescriptionError("No component named " + Name + " in " + Root->ClassName());
    Field = dynamic_cast<T*>(Found);
    if (!Field) throw EDescriptionError(Name + " in " + Root->ClassName() + " is a " + Found->ClassName());
}

// ---- Template definitions ------------------------------------------------------------------

template <class C>
TClassBuilder<C>& TClassBuilder<C>::Int(const char* Name, void (C::*Setter)(int)) {
    return Property(Name, [Setter](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
        (static_cast<C*>(I)->*Setter)(R.IntValue(V));
    });
}
template <class C>
TClassBuilder<C>& TClassBuilder<C>::Boolean(const char* Name, void (C::*Setter)(bool)) {
    return Property(Name, [Setter](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
        (static_cast<C*>(I)->*Setter)(R.BoolValue(V));
    });
}
template <class C>
TClassBuilder<C>& TClassBuilder<C>::Str(const char* Name, void (C::*Setter)(const String&)) {
    return Property(Name, [Setter](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
        (static_cast<C*>(I)->*Setter)(R.TextValue(V));
    });
}
template <class C>
TClassBuilder<C>& TClassBuilder<C>::Notify(const char* Name, void (C::*Setter)(TNotifyEvent)) {
    return Property(Name, [Setter](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
        (static_cast<C*>(I)->*Setter)(R.Notify(V));
    });
}
template <class C>
TClassBuilder<C>& TClassBuilder<C>::Mouse(const char* Name, void (C::*Setter)(TMouseEvent)) {
    return Property(Name, [Setter](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
        (static_cast<C*>(I)->*Setter)(R.Mouse(V));
    });
}

}  // namespace platform
