// Components and ownership, class information, embedded resources and the description reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes.h"
#include "Resources.h"

using namespace platform;

namespace {

// ---- Ownership ------------------------------------------------------------------------------

// Writes its name into a shared log when destroyed.
class TTracked : public TComponent {
public:
    // The log is held by reference, so it has to outlive every object that writes to it. In these
    // tests it is declared before the owner and therefore destroyed after it.
    TTracked(TComponent* AOwner, const String& AName, std::vector<String>& ALog) : TComponent(AOwner), FLog(ALog) {
        SetName(AName);
    }
    // Runs before the base destructor, so the name can still be read. It also puts an object's own
    // entry ahead of those of the components it owns, which go later in its destruction.
    ~TTracked() override { FLog.push_back(Name()); }

private:
    std::vector<String>& FLog;
};

TEST(Ownership, OwnerDestroysItsComponentsLastCreatedFirst) {
    std::vector<String> Log;
    {
        // The inner block ends the owner's life before the log is compared. The components need no
        // delete of their own: the owner deletes them, and B in turn deletes B1 before the owner
        // goes on to A.
        TTracked Owner(nullptr, "Owner", Log);
        new TTracked(&Owner, "A", Log);
        auto* B = new TTracked(&Owner, "B", Log);
        new TTracked(B, "B1", Log);
        new TTracked(&Owner, "C", Log);
        // B1 belongs to B, so only A, B and C count here.
        EXPECT_EQ(Owner.ComponentCount(), 3);
        EXPECT_EQ(B->Owner(), &Owner);
    }
    // Each destructor's own body runs before its components go.
    EXPECT_EQ(Log, (std::vector<String>{"Owner", "C", "B", "B1", "A"}));
}

// Deleting B closes the gap and keeps the order of the rest: C moves from index 2 to index 1. The
// later DestroyComponents then meets only C and A, so B is logged once.
TEST(Ownership, DeletingAComponentTakesItOutOfItsOwner) {
    std::vector<String> Log;
    TTracked Owner(nullptr, "Owner", Log);
    new TTracked(&Owner, "A", Log);
    auto* B = new TTracked(&Owner, "B", Log);
    new TTracked(&Owner, "C", Log);
    delete B;
    ASSERT_EQ(Owner.ComponentCount(), 2);
    EXPECT_EQ(Owner.Components(0)->Name(), "A");
    EXPECT_EQ(Owner.Components(1)->Name(), "C");
    EXPECT_EQ(Owner.FindComponent("B"), nullptr);
    // Empties the owner without ending it, which is why "Owner" is not in the log compared below.
    Owner.DestroyComponents();
    EXPECT_EQ(Owner.ComponentCount(), 0);
    EXPECT_EQ(Log, (std::vector<String>{"B", "C", "A"}));
}

// Destroys a sibling from its own destructor, as a control may do with one it manages.
class TSiblingKiller : public TComponent {
public:
    TSiblingKiller(TComponent* AOwner, TComponent* AVictim) : TComponent(AOwner), FVictim(AVictim) {}
    ~TSiblingKiller() override { delete FVictim; }

private:
    TComponent* FVictim;
};

// The owner goes from the last component to the first: "Last" is logged, then the killer's
// destructor deletes Victim, which leaves the owner's list in the middle of the walk. Victim must
// appear exactly once; a walk over a list fixed beforehand would come to it again after it was
// gone. The killer itself logs nothing.
TEST(Ownership, ComponentDestroyingASiblingDuringDestroyComponents) {
    std::vector<String> Log;
    TComponent Owner(nullptr);
    auto* Victim = new TTracked(&Owner, "Victim", Log);
    // The victim is created before its killer, so with destruction running backwards it still
    // exists when the killer deletes it.
    new TSiblingKiller(&Owner, Victim);
    new TTracked(&Owner, "Last", Log);
    Owner.DestroyComponents();
    EXPECT_EQ(Owner.ComponentCount(), 0);
    EXPECT_EQ(Log, (std::vector<String>{"Last", "Victim"}));
}

// The lookup compares case and does not descend: "Inner" belongs to Child, so the owner does not
// find it even though it owns Child.
TEST(Ownership, FindComponentLooksOnlyAtDirectComponentsByExactName) {
    TComponent Owner(nullptr);
    auto* Child = new TComponent(&Owner);
    Child->SetName("Edit1");
    (new TComponent(Child))->SetName("Inner");
    EXPECT_EQ(Owner.FindComponent("Edit1"), Child);
    EXPECT_EQ(Owner.FindComponent("edit1"), nullptr);
    EXPECT_EQ(Owner.FindComponent("Inner"), nullptr);
    EXPECT_EQ(Owner.FindComponent(""), nullptr);
}

// ---- Embedded resources ---------------------------------------------------------------------

TEST(Resources, SeveralTablesAddUpAndMissingNamesFail) {
    // Static storage keeps the bytes and the tables valid after the test returns. Nothing here
    // takes the registration back.
    static const unsigned char First[] = {1, 2, 3};
    static const unsigned char Second[] = {9};
    static const TResourceEntry TableA[] = {{"h2-first.bin", First, sizeof First}};
    static const TResourceEntry TableB[] = {{"h2-second.bin", Second, sizeof Second}};
    // Both names must be found after both calls, so the second table adds to the first instead of
    // replacing it.
    RegisterResources(TableA, 1);
    RegisterResources(TableB, 1);
    ASSERT_TRUE(HasResource("h2-first.bin"));
    ASSERT_TRUE(HasResource("h2-second.bin"));
    EXPECT_EQ(FindResource("h2-first.bin").size(), 3u);
    EXPECT_EQ(FindResource("h2-second.bin")[0], 9);
    EXPECT_TRUE(HasResource("TForm1")) << "the program's own table is registered too";
    EXPECT_FALSE(HasResource("h2-missing.bin"));
    try {
        // FAIL is reached only if the lookup returns normally. A failure of another type than
        // EDescriptionError would pass the handler below and fail the test as well.
        FindResource("h2-missing.bin");
        FAIL() << "no failure for a missing resource";
    } catch (const EDescriptionError& E) {
        EXPECT_EQ(E.Message(), "No resource named h2-missing.bin");
    }
}

// ---- Test classes for descriptions ----------------------------------------------------------

class TTestRoot;

// Records what the reader did to it, in order, in its root's log.
class TTestItem : public TComponent {
public:
    explicit TTestItem(TComponent* AOwner);
    void SetName(const String& Value) override;
    void SetParentComponent(TComponent* Value) override;
    void SetCaption(const String& Value);
    void SetLeft(int Value);
    void SetVisible(bool Value);
    // The two handler setters and SetVisible leave no entry in the log, so they do not show up in
    // the expected order of calls.
    void SetOnClick(TNotifyEvent Value) { OnClick = std::move(Value); }
    void SetOnMouseDown(TMouseEvent Value) { OnMouseDown = std::move(Value); }

    // The enclosing object in the description, which can differ from the owner: Item2 is owned by
    // the root but has Item1 as its parent.
    TComponent* ParentComponent = nullptr;
    String Caption;
    int Left = 0;
    bool Visible = true;
    String Color;
    // Starts with a marker entry so that a set read as empty can be told from one that was never
    // assigned.
    std::vector<String> Style{"unset"};
    String Picture;
    String FontName;
    // Stays null while the text is being read, since references are filled in afterwards.
    TComponent* Buddy = nullptr;
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;

    static const TClassInfo& StaticClassInfo();
    // The static function gives the information without an object, as registration needs. This
    // override gives the class of the actual object when it is asked through a base reference.
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Loaded() override;
    void Note(const String& Entry);
};

// Same as its base, but its own Caption hides the base's.
class TTestDerived : public TTestItem {
public:
    using TTestItem::TTestItem;
    // Goes through the inherited setter, so the change is logged as "Caption" too. Reading "loud"
    // stores "loud!", which shows that the derived property was the one used.
    void SetShout(const String& Value) { SetCaption(Value + "!"); }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TTestRoot : public TComponent {
public:
    explicit TTestRoot(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    void SetCaption(const String& Value) { Caption = Value; Log.push_back("Root.Caption"); }
    void SetCount(int Value) { Count = Value; }
    void Ping(TObject* Sender) { Pinged.push_back(Sender); }
    // Keeps the button and the position as plain numbers and drops the shift state, so a right
    // click at 3, 4 leaves {int(mbRight), 3, 4}.
    void Press(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
        (void)Sender;
        Pressed = {int(Button), X, Y};
    }

    // Shared by the root and the items it owns, so the entries show the order of calls across all
    // of them.
    std::vector<String> Log;
    String Caption;
    int Count = 0;
    TComponent* Target = nullptr;
    std::vector<TObject*> Pinged;
    std::vector<int> Pressed;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Loaded() override { Log.push_back("Root loaded"); }
};

// No name has been set yet, so the entry reads " created" with a leading space. The base
// constructor has to receive the owner first, because Note finds the log through it.
TTestItem::TTestItem(TComponent* AOwner) : TComponent(AOwner) { Note("created"); }
// The base stores the name before the note is written, so the entry already carries the new name.
void TTestItem::SetName(const String& Value) {
    TComponent::SetName(Value);
    Note("named");
}
// The parent must not be null, and it must already have its name, because the entry quotes it.
void TTestItem::SetParentComponent(TComponent* Value) {
    ParentComponent = Value;
    Note("parent " + Value->Name());
}
void TTestItem::SetCaption(const String& Value) {
    Caption = Value;
    Note("Caption");
}
void TTestItem::SetLeft(int Value) {
    Left = Value;
    Note("Left");
}
void TTestItem::SetVisible(bool Value) { Visible = Value; }
void TTestItem::Loaded() { Note("loaded"); }
// With no owner, or an owner that is not a TTestRoot, the cast gives null and nothing is recorded.
// That allows an item to be created on its own, as the class information test does.
void TTestItem::Note(const String& Entry) {
    if (auto* Root = dynamic_cast<TTestRoot*>(Owner())) Root->Log.push_back(Name() + " " + Entry);
}

// The setter applies its own rule on top of the reader's check for an identifier. Fail throws, so
// a refused value is never stored: "Navy" ends as "Unknown colour Navy at test.form:3", with the
// reader supplying the place. The cast relies on this setter being listed only for TTestItem,
// whose derived classes inherit it.
void SetColorIdent(TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
    const String& Ident = R.IdentValue(V);
    if (!Ident.starts_with("cl")) R.Fail(V, "Unknown colour " + Ident);
    static_cast<TTestItem*>(I)->Color = Ident;
}

// Replaces the whole list, so "[ ]" leaves it empty. Member names are taken as they come, without
// a check against known ones.
void SetStyleSet(TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
    if (V.Kind != TPropertyValue::Set) R.Fail(V, "Bad value for " + V.Property);
    static_cast<TTestItem*>(I)->Style = V.Items;
}

// Stores the resource's name, not its bytes. Nothing is looked up here, so the name need not exist
// among the registered resources.
void SetPictureResource(TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
    if (V.Kind != TPropertyValue::Resource) R.Fail(V, "Bad value for " + V.Property);
    static_cast<TTestItem*>(I)->Picture = V.Str;
}

// The dotted name is a single key in the property table; no separate font object is involved.
void SetFontName(TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
    static_cast<TTestItem*>(I)->FontName = R.TextValue(V);
}

// The component may be declared further down, so the setter only leaves a callback for the reader
// to run after the whole text. It captures the item's pointer by value because the setter has
// returned by then.
void SetBuddy(TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
    R.Reference(V, [I](TComponent* Found) { static_cast<TTestItem*>(I)->Buddy = Found; });
}

// Built on the first call and the same object from then on. The registrars can therefore use it
// during static initialisation, and the tests can compare classes by address.
const TClassInfo& TTestItem::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TTestItem>("TTestItem", &TComponent::StaticClassInfo())
                                       .Str("Caption", &TTestItem::SetCaption)
                                       .Int("Left", &TTestItem::SetLeft)
                                       .Boolean("Visible", &TTestItem::SetVisible)
                                       .Property("Color", SetColorIdent)
                                       .Property("Style", SetStyleSet)
                                       .Property("Picture", SetPictureResource)
                                       .Property("Font.Name", SetFontName)
                                       .Property("Buddy", SetBuddy)
                                       .Notify("OnClick", &TTestItem::SetOnClick)
                                       .Mouse("OnMouseDown", &TTestItem::SetOnMouseDown)
                                       .Build();
    return Info;
}

// Lists only what differs from the base. Other properties, such as Left, are reached through the
// base's information.
const TClassInfo& TTestDerived::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TTestDerived>("TTestDerived", &TTestItem::StaticClassInfo())
                                       .Str("Caption", &TTestDerived::SetShout)
                                       .Build();
    return Info;
}

// The root is made by the caller and the reader only fills it, so it works with creation switched
// off by the last argument and without a registrar.
const TClassInfo& TTestRoot::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TTestRoot>("TTestRoot", &TComponent::StaticClassInfo(), true)
            .Str("Caption", &TTestRoot::SetCaption)
            .Int("Count", &TTestRoot::SetCount)
            .Property("Target",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          R.Reference(V, [I](TComponent* Found) { static_cast<TTestRoot*>(I)->Target = Found; });
                      })
            .Build();
    return Info;
}

// Registered under its own name but marked as not creatable. The reader thus finds it and answers
// "cannot be created", where a name it does not find gives "Unknown class".
const TClassInfo& AbstractClassInfo() {
    static const TClassInfo Info = TClassBuilder<TComponent>("TTestAbstract", &TComponent::StaticClassInfo(), true).Build();
    return Info;
}

// Objects at namespace scope, so the classes are registered during static initialisation and the
// reader can find them by name when the tests run.
const TClassRegistrar ItemRegistrar(TTestItem::StaticClassInfo());
const TClassRegistrar DerivedRegistrar(TTestDerived::StaticClassInfo());
const TClassRegistrar AbstractRegistrar(AbstractClassInfo());

// ---- Class information ----------------------------------------------------------------------

TEST(ClassInfo, NamesAncestryAndPropertyLookup) {
    TTestDerived Derived(nullptr);
    EXPECT_EQ(Derived.ClassName(), "TTestDerived");
    EXPECT_EQ(TComponent(nullptr).ClassName(), "TComponent");
    const TClassInfo& Info = Derived.ClassInfo();
    EXPECT_TRUE(Info.InheritsFrom(TTestItem::StaticClassInfo()));
    EXPECT_TRUE(Info.InheritsFrom(TComponent::StaticClassInfo()));
    // A class counts as inheriting from itself.
    EXPECT_TRUE(Info.InheritsFrom(Info));
    EXPECT_FALSE(TTestItem::StaticClassInfo().InheritsFrom(Info));
    EXPECT_FALSE(Info.InheritsFrom(TTestRoot::StaticClassInfo()));

    // The derived Caption hides the base's; Left comes from the base.
    EXPECT_EQ(Info.FindProperty("Caption"), &Info.Properties[0]);
    // The same address is expected, so the lookup returns the base's own entry and not a copy of
    // it.
    EXPECT_EQ(Info.FindProperty("Left"), TTestItem::StaticClassInfo().FindProperty("Left"));
    EXPECT_NE(Info.FindProperty("Left"), nullptr);
    EXPECT_EQ(Info.FindProperty("left"), nullptr);
    EXPECT_EQ(Info.FindProperty("Nope"), nullptr);
}

TEST(ClassRegistry, FindsRegisteredClassesByName) {
    EXPECT_EQ(TClassRegistry::Find("TTestItem"), &TTestItem::StaticClassInfo());
    EXPECT_EQ(TClassRegistry::Find("TTimer"), TClassRegistry::Find("TTimer"));
    ASSERT_NE(TClassRegistry::Find("TTimer"), nullptr) << "the layer's own classes register themselves";
    EXPECT_EQ(TClassRegistry::Find("TTimer")->Name, "TTimer");
    EXPECT_EQ(TClassRegistry::Find("TNope"), nullptr);
}

// ---- The description reader -----------------------------------------------------------------

class Reader : public ::testing::Test {
protected:
    // The table files a method under a name together with the object to call it on. The signature
    // counts as well: RootPress is a mouse handler, so naming it for OnClick is reported as an
    // unknown handler.
    Reader() {
        Handlers.Add("RootPing", &Root, &TTestRoot::Ping);
        Handlers.Add("RootPress", &Root, &TTestRoot::Press);
    }
    // The last constructor argument is the source name that messages quote before the line number,
    // as in "test.form:3".
    void Read(const String& Text) { TDescriptionReader(&Root, Handlers, "test.form").Read(Text); }
    // Gives null for a missing name as well as for a component of another class; a TTestDerived
    // passes as a TTestItem.
    TTestItem* Item(const String& Name) { return dynamic_cast<TTestItem*>(Root.FindComponent(Name)); }

    // A new fixture is made for each test, so the root starts with no components and an empty log.
    // It is declared before the handler table that points to it and so outlives it.
    TTestRoot Root;
    THandlerTable Handlers;
};

// In a raw literal the backslashes reach the reader unchanged, so the reader itself has to resolve
// the escapes in the caption. Target and Buddy both name Item2 ahead of its declaration, and the
// two Left values are the limits of a 32-bit integer.
const char* const GoodDescription = R"(# The test window.
// Another comment style.

object Root: TTestRoot
  Caption = "Скриншот \"q\" \\ end"
  Count = -11
  Target = Item2
  object Item1: TTestItem
    Left = 2147483647
    Visible = false
    Color = clGradientActiveCaption
    Style = [biSystemMenu,biMinimize ,  biMaximize]
    Font.Name = "MS Sans Serif"
    Picture = resource "background.jpg"
    OnClick = RootPing
    OnMouseDown = RootPress
    Buddy = Item2
    object Item2: TTestItem
      Style = [ ]
      Left = -2147483648
    end
  end
  object Item3: TTestDerived
    Caption = "loud"
  end
end
)";

TEST_F(Reader, GoodDescriptionSetsEverything) {
    Read(GoodDescription);
    EXPECT_EQ(Root.Name(), "Root");
    EXPECT_EQ(Root.Caption, "Скриншот \"q\" \\ end");
    EXPECT_EQ(Root.Count, -11);
    ASSERT_EQ(Root.ComponentCount(), 3);

    TTestItem* Item1 = Item("Item1");
    TTestItem* Item2 = Item("Item2");
    auto* Item3 = dynamic_cast<TTestDerived*>(Root.FindComponent("Item3"));
    // Stops the test here if one is missing, since the pointers are dereferenced below.
    ASSERT_TRUE(Item1 && Item2 && Item3);
    EXPECT_EQ(Item2->Owner(), &Root) << "every object is owned by the root";
    EXPECT_EQ(Item1->ParentComponent, &Root);
    EXPECT_EQ(Item2->ParentComponent, Item1) << "the parent is the enclosing object";
    EXPECT_EQ(Item1->Left, 2147483647);
    // 2147483648 does not fit an int, so the literal has a wider type and the comparison is made
    // in that type.
    EXPECT_EQ(Item2->Left, -2147483648);
    EXPECT_FALSE(Item1->Visible);
    // The text does not mention Visible for Item2, so the initial value has to survive.
    EXPECT_TRUE(Item2->Visible);
    EXPECT_EQ(Item1->Color, "clGradientActiveCaption");
    EXPECT_EQ(Item1->Style, (std::vector<String>{"biSystemMenu", "biMinimize", "biMaximize"}));
    EXPECT_TRUE(Item2->Style.empty());
    EXPECT_EQ(Item1->FontName, "MS Sans Serif");
    EXPECT_EQ(Item1->Picture, "background.jpg");
    EXPECT_EQ(Item3->Caption, "loud!");

    // References resolve after the whole text, so forward ones work.
    EXPECT_EQ(Root.Target, Item2);
    EXPECT_EQ(Item1->Buddy, Item2);

    ASSERT_TRUE(Item1->OnClick);
    // The argument is the sender that Ping records, so this shows that the handler is bound to the
    // root and receives the item.
    Item1->OnClick(Item1);
    EXPECT_EQ(Root.Pinged, (std::vector<TObject*>{Item1}));
    ASSERT_TRUE(Item1->OnMouseDown);
    Item1->OnMouseDown(Item1, mbRight, ssShift, 3, 4);
    EXPECT_EQ(Root.Pressed, (std::vector<int>{int(mbRight), 3, 4}));
    EXPECT_FALSE(Item2->OnClick);
}

// Each object is created, named and given its parent before its properties are set, and a nested
// object follows the properties written above it. The Loaded calls wait until everything has been
// read, with the root last. Count, Target and the other silent setters leave no trace, which is
// why Item1 shows only Left.
TEST_F(Reader, CreatesNamesParentsThenSetsPropertiesAndLoadsInCreationOrder) {
    Read(GoodDescription);
    const std::vector<String> Expected = {
        "Root.Caption",
        " created", "Item1 named", "Item1 parent Root", "Item1 Left",
        " created", "Item2 named", "Item2 parent Item1", "Item2 Left",
        " created", "Item3 named", "Item3 parent Root", "Item3 Caption",
        "Item1 loaded", "Item2 loaded", "Item3 loaded", "Root loaded"};
    EXPECT_EQ(Root.Log, Expected);
}

TEST_F(Reader, WindowsLineEndsAndAByteOrderMark) {
    // The escape \xBF ends at the "o" because that is not a hexadecimal digit; a text starting
    // with a letter from a to f would be drawn into it. The carriage returns must not count as
    // part of a value, or "5" and the quoted text would have something after them.
    Read("\xEF\xBB\xBFobject Root: TTestRoot\r\n  Count = 5\r\n  object A: TTestItem\r\n    Caption = \"x\"\r\n  end\r\nend\r\n");
    EXPECT_EQ(Root.Count, 5);
    ASSERT_NE(Item("A"), nullptr);
    EXPECT_EQ(Item("A")->Caption, "x");
}

// Name becomes the ending of the test's name, and Message is the complete expected text, including
// the place.
struct TBadDescription {
    const char* Name;
    const char* Text;
    const char* Message;
};

// GoogleTest finds this through the parameter's type, so it has to stay in the same namespace. It
// prints the case's name in place of the raw structure.
void PrintTo(const TBadDescription& Case, std::ostream* Out) { *Out << Case.Name; }

class BadDescription : public Reader, public ::testing::WithParamInterface<TBadDescription> {};

// The whole message is compared, so a right reason reported for a wrong line also fails.
TEST_P(BadDescription, FailsNamingTheThingAndTheLine) {
    try {
        Read(GetParam().Text);
        FAIL() << "no failure";
    } catch (const EDescriptionError& E) {
        EXPECT_EQ(E.Message(), GetParam().Message);
    }
}

// Each macro is one line of description ending in a line break, joined to the literals next to it.
// After ROOT the next line is 2, and after ROOT ITEM it is 3, so a change in their number of lines
// would shift the expected places.
#define ROOT "object Root: TTestRoot\n"
#define ITEM "  object Item1: TTestItem\n"

INSTANTIATE_TEST_SUITE_P(Kinds, BadDescription, ::testing::Values(
    TBadDescription{"UnknownClass", ROOT "\n  object X: TNope\n  end\nend\n", "Unknown class TNope at test.form:3"},
    TBadDescription{"AbstractClass", ROOT "  object X: TTestAbstract\n  end\nend\n",
                    "Class TTestAbstract cannot be created at test.form:2"},
    TBadDescription{"RootClassMismatch", "# x\nobject Root: TTestItem\nend\n",
                    "Description of TTestItem read into TTestRoot at test.form:2"},
    TBadDescription{"UnknownProperty", ROOT ITEM "    Width = 5\n  end\nend\n",
                    "Unknown property Width of TTestItem at test.form:3"},
    TBadDescription{"UnknownRootProperty", ROOT "  Left = 5\nend\n", "Unknown property Left of TTestRoot at test.form:2"},
    TBadDescription{"PropertyOfBaseCaseSensitive", ROOT ITEM "    left = 5\n  end\nend\n",
                    "Unknown property left of TTestItem at test.form:3"},
    TBadDescription{"TextForInteger", ROOT ITEM "    Left = \"5\"\n  end\nend\n", "Bad value for Left at test.form:3"},
    TBadDescription{"IntegerTooBig", ROOT ITEM "    Left = 2147483648\n  end\nend\n", "Bad value for Left at test.form:3"},
    TBadDescription{"IntegerTooSmall", ROOT ITEM "    Left = -2147483649\n  end\nend\n", "Bad value for Left at test.form:3"},
    TBadDescription{"IntegerForBool", ROOT ITEM "    Visible = 1\n  end\nend\n", "Bad value for Visible at test.form:3"},
    TBadDescription{"OtherIdentForBool", ROOT ITEM "    Visible = yes\n  end\nend\n", "Bad value for Visible at test.form:3"},
    TBadDescription{"IdentForText", ROOT ITEM "    Caption = Hello\n  end\nend\n", "Bad value for Caption at test.form:3"},
    TBadDescription{"SetForDottedText", ROOT ITEM "    Font.Name = [a]\n  end\nend\n",
                    "Bad value for Font.Name at test.form:3"},
    TBadDescription{"SetterRefuses", ROOT ITEM "    Color = Navy\n  end\nend\n", "Unknown colour Navy at test.form:3"},
    TBadDescription{"UnknownHandler", ROOT ITEM "    OnClick = Nope\n  end\nend\n", "Unknown handler Nope at test.form:3"},
    TBadDescription{"MouseHandlerForNotify", ROOT ITEM "    OnClick = RootPress\n  end\nend\n",
                    "Unknown handler RootPress at test.form:3"},
    TBadDescription{"TextForHandler", ROOT ITEM "    OnClick = \"RootPing\"\n  end\nend\n",
                    "Bad value for OnClick at test.form:3"},
    TBadDescription{"UnknownComponent", ROOT ITEM "    Buddy = Nope\n  end\n  object Item2: TTestItem\n  end\nend\n",
                    "Unknown component Nope at test.form:3"},
    TBadDescription{"DuplicateName", ROOT ITEM "  end\n  object Item1: TTestItem\n  end\nend\n",
                    "Duplicate component name Item1 at test.form:4"},
    TBadDescription{"MissingEnd", ROOT ITEM "  end\n", "Missing end at test.form:3"},
    TBadDescription{"EmptyText", "\n# nothing\n", "Expected object at test.form:2"},
    TBadDescription{"StrayEnd", "end\n", "end without object at test.form:1"},
    TBadDescription{"TextAfterFinalEnd", ROOT "end\nobject Again: TTestRoot\n", "Text after the final end at test.form:3"},
    TBadDescription{"PropertyBeforeObject", "Left = 1\n", "Expected object at test.form:1"},
    TBadDescription{"NoEquals", ROOT "  Count 5\nend\n", "Expected Property = value at test.form:2"},
    TBadDescription{"NoValue", ROOT "  Count =\nend\n", "Missing value at test.form:2"},
    TBadDescription{"TrailingText", ROOT "  Count = 5 6\nend\n", "Unexpected text after the value at test.form:2"},
    TBadDescription{"TrailingComment", ROOT "  Count = 5 # five\nend\n",
                    "Unexpected text after the value at test.form:2"},
    TBadDescription{"NumberWithLetters", ROOT "  Count = 5px\nend\n", "Bad number at test.form:2"},
    TBadDescription{"LoneMinus", ROOT "  Count = -\nend\n", "Bad number at test.form:2"},
    TBadDescription{"UnterminatedText", ROOT "  Caption = \"abc\nend\n", "Unterminated text at test.form:2"},
    TBadDescription{"BadEscape", ROOT "  Caption = \"a\\nb\"\nend\n", "Bad escape in text at test.form:2"},
    TBadDescription{"UnclosedSet", ROOT ITEM "    Style = [a, b\n  end\nend\n", "Expected ] after the set at test.form:3"},
    TBadDescription{"EmptySetMember", ROOT ITEM "    Style = [a,]\n  end\nend\n", "Expected a set member at test.form:3"},
    TBadDescription{"ResourceWithoutName", ROOT ITEM "    Picture = resource bg\n  end\nend\n",
                    "Expected resource \"name\" at test.form:3"},
    TBadDescription{"NoColon", ROOT "  object Item1 TTestItem\n  end\nend\n",
                    "Expected object Name: TClass at test.form:2"},
    TBadDescription{"NoClass", ROOT "  object Item1:\n  end\nend\n", "Expected object Name: TClass at test.form:2"}),
    [](const auto& Info) { return String(Info.param.Name); });

// A failed read is not undone: Item1 stays in the root with the Left it got before the unknown
// Width stopped the reader. Caption, one line later, is never reached, and since Loaded waits for
// the complete text, it is not called.
TEST_F(Reader, FailureStopsBeforeLaterPropertiesAndLoaded) {
    EXPECT_THROW(Read(ROOT ITEM "    Left = 1\n    Width = 2\n    Caption = \"never\"\n  end\nend\n"), EDescriptionError);
    ASSERT_NE(Item("Item1"), nullptr);
    EXPECT_EQ(Item("Item1")->Left, 1);
    EXPECT_EQ(Item("Item1")->Caption, "");
    EXPECT_EQ(std::count(Root.Log.begin(), Root.Log.end(), "Item1 loaded"), 0);
}

TEST_F(Reader, AResourceNamedWithoutQuotesIsAnIdentifier) {
    // "resource" alone is an ordinary identifier value, which a resource property refuses.
    EXPECT_THROW(Read(ROOT ITEM "    Picture = resource\n  end\nend\n"), EDescriptionError);
    try {
        // The read above failed but left its Item1 in the same root, so this text uses another
        // name and cannot clash with it. Here the bare word passes as an identifier and reaches
        // the colour setter, which refuses it for lacking the "cl" prefix.
        Read(ROOT "  object Item2: TTestItem\n    Color = resource\n  end\nend\n");
        FAIL();
    } catch (const EDescriptionError& E) {
        EXPECT_EQ(E.Message(), "Unknown colour resource at test.form:3");
    }
}

#undef ROOT
#undef ITEM

}  // namespace
