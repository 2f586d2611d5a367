// The description reader. Window descriptions are line-based UTF-8 text:
//
//   # a comment (also "// ..."); blank lines are ignored
//   object Form1: TForm1            the root: its class must be the root component's
//     Caption = "Скриншот"          text, with \" and \\ as the only escapes
//     Left = -11                    integer
//     Color = clNavy                identifier (true, false and names the setter knows)
//     BorderIcons = [biSystemMenu]  set of identifiers, possibly empty: []
//     Font.Name = "Arial"           a property name may be dotted
//     Picture = resource "bg.jpg"   an embedded resource by name
//     OnClick = BitBtn1Click        a handler, by name in the form's handler table
//     Menu = MainMenu1              a component, resolved once the whole text is read
//     object Image1: TImage         a child: created through the registry, owned by the root
//       ...
//     end
//   end
//
// One item per line; nothing may follow a value on its line.
#include "Classes.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace platform {

// ---- Handlers -----------------------------------------------------------------------------

const TNotifyEvent* THandlerTable::FindNotify(const String& Name) const {
    // Null means the name is unknown. Notify and mouse handlers live in separate maps, so a name
    // defined as a mouse handler is not found here. The pointer refers into the table and is good
    // only while that entry exists.
    auto Found = FNotify.find(Name);
    return Found == FNotify.end() ? nullptr : &Found->second;
}

const TMouseEvent* THandlerTable::FindMouse(const String& Name) const {
    auto Found = FMouse.find(Name);
    return Found == FMouse.end() ? nullptr : &Found->second;
}

// ---- The description reader ---------------------------------------------------------------

namespace {

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
// The ranges are spelled out in ASCII, so the result does not depend on the locale and a byte of a
// multi-byte UTF-8 letter ends an identifier.
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// The carriage return counts as blank, so lines ending in CR LF read the same as lines ending in
// LF.
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r'; }

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

// A cursor over one line's text; every Take* consumes what it returns.
struct TLineCursor {
    std::string_view Rest;

    // Trims both ends, not just the front, so after this call AtEnd means that nothing but blanks
    // was left.
    void SkipBlanks() { Rest = Trim(Rest); }
    bool AtEnd() const { return Rest.empty(); }
    bool TakeChar(char C) {
        if (Rest.empty() || Rest.front() != C) return false;
        Rest.remove_prefix(1);
        return true;
    }
    // Returns an empty string and consumes nothing when the text does not start an identifier:
    // "9ab" stays whole in Rest, and the caller decides which error to raise.
    String TakeIdent() {
        size_t Length = 0;
        if (!Rest.empty() && IsIdentStart(Rest.front()))
            while (Length < Rest.size() && IsIdentChar(Rest[Length])) ++Length;
        String Ident(Rest.substr(0, Length));
        Rest.remove_prefix(Length);
        return Ident;
    }
    // Identifiers joined by dots ("Font.Name"), or empty.
    String TakeDottedIdent() {
        String Name = TakeIdent();
        // The dot is taken only when another identifier follows. "Font." therefore gives "Font"
        // and leaves the dot behind, where ReadProperty stumbles on it while looking for the
        // equals sign.
        while (!Name.empty() && Rest.size() > 1 && Rest.front() == '.' && IsIdentStart(Rest[1])) {
            Rest.remove_prefix(1);
            Name += '.';
            Name += TakeIdent();
        }
        return Name;
    }
};

}  // namespace

// Reads the text line by line into the reader's root, creating and naming objects as they open
// and setting properties in order; Finish resolves the references and tells every object it is
// loaded.
struct TDescriptionParser {
    explicit TDescriptionParser(TDescriptionReader& AReader) : Reader(AReader) {}

    TDescriptionReader& Reader;
    // Read raises this before each line, so the first line is 1. Errors found in Finish for an
    // unclosed object carry the number of the last line.
    int Line = 0;
    std::vector<TComponent*> Open;      // enclosing objects, the root at the bottom
    std::vector<TComponent*> Created;   // in creation order
    // Tells the two cases of an empty Open apart: the root has not been opened yet, or it has
    // already been closed.
    bool RootDone = false;

    [[noreturn]] void SyntaxError(const String& What) const {
        throw EDescriptionError(What + " at " + Reader.FSource + ":" + std::to_string(Line));
    }

    void ReadLine(std::string_view Text) {
        Text = Trim(Text);
        // Comments are recognised only at the start of a line. In "Left = 5 # note" the tail is
        // not skipped but refused by ReadValue.
        if (Text.empty() || Text.starts_with("#") || Text.starts_with("//")) return;
        // Stands after the blank and comment test, so those may still follow the root's end while
        // anything else is refused.
        if (RootDone) SyntaxError("Text after the final end");
        if (Text == "end") return CloseObject();
        // The blank after the word is required, so a property whose name merely begins with
        // "object" still reaches ReadProperty. Dropping six characters leaves that blank for
        // OpenObject to skip.
        if (Text.starts_with("object ") || Text.starts_with("object\t")) {
            TLineCursor Cursor{Text.substr(6)};
            return OpenObject(Cursor);
        }
        if (Open.empty()) SyntaxError("Expected object");
        TLineCursor Cursor{Text};
        ReadProperty(Cursor);
    }

    void OpenObject(TLineCursor& Cursor) {
        Cursor.SkipBlanks();
        String Name = Cursor.TakeIdent();
        Cursor.SkipBlanks();
        if (Name.empty() || !Cursor.TakeChar(':')) SyntaxError("Expected object Name: TClass");
        Cursor.SkipBlanks();
        String ClassName = Cursor.TakeIdent();
        if (ClassName.empty() || !Cursor.AtEnd()) SyntaxError("Expected object Name: TClass");
        // ReadLine has already refused text after the root's end, so an empty stack here can only
        // mean the first object of the text.
        TComponent* Object = Open.empty() ? OpenRoot(ClassName) : CreateChild(ClassName, Name);
        Object->SetName(Name);
        // The parent is the innermost open object, while the owner is the root: an image inside a
        // panel is owned by the form and parented to the panel. This must come before the push, or
        // Open.back() would be the object itself.
        if (Object != Reader.FRoot) Object->SetParentComponent(Open.back());
        Open.push_back(Object);
    }

    TComponent* OpenRoot(const String& ClassName) {
        TComponent* Root = Reader.FRoot;
        // The names must be equal; a description written for a base class is not accepted for a
        // class derived from it.
        if (ClassName != Root->ClassName())
            SyntaxError("Description of " + ClassName + " read into " + Root->ClassName());
        return Root;
    }

    TComponent* CreateChild(const String& ClassName, const String& Name) {
        const TClassInfo* Class = TClassRegistry::Find(ClassName);
        if (!Class) SyntaxError("Unknown class " + ClassName);
        if (!Class->Create) SyntaxError("Class " + ClassName + " cannot be created");
        // References are resolved by name through the root, so names must be unique across all
        // nesting levels. The check comes before Create, while a duplicate can still be refused
        // without making an object.
        if (Reader.FRoot->FindComponent(Name)) SyntaxError("Duplicate component name " + Name);
        TComponent* Child = Class->Create(Reader.FRoot);
        Created.push_back(Child);
        return Child;
    }

    void CloseObject() {
        // Reached when "end" comes before any object; a surplus one after the root has closed is
        // already stopped in ReadLine.
        if (Open.empty()) SyntaxError("end without object");
        Open.pop_back();
        RootDone = Open.empty();
    }

    void ReadProperty(TLineCursor& Cursor) {
        String Name = Cursor.TakeDottedIdent();
        Cursor.SkipBlanks();
        if (Name.empty() || !Cursor.TakeChar('=')) SyntaxError("Expected Property = value");
        Cursor.SkipBlanks();
        TPropertyValue Value = ReadValue(Cursor);
        // The line and property name travel with the value because errors may be raised far from
        // here: by the setter, or for a reference only in Finish, when Line has moved on.
        Value.Line = Line;
        Value.Property = Name;
        // The target is the innermost object still open, so a property written after a nested
        // object's end belongs to the enclosing object again.
        TComponent* Object = Open.back();
        // A dotted name is looked up as one string; "Font.Name" is not split into an object and
        // its member.
        const TPropertyInfo* Property = Object->ClassInfo().FindProperty(Name);
        if (!Property) SyntaxError("Unknown property " + Name + " of " + Object->ClassName());
        // The setter runs at once, so properties take effect in the order of the text. It receives
        // the reader to convert the value, report errors or postpone a reference.
        Property->Set(Object, Value, Reader);
    }

    // The first character alone picks the kind. For resource "bg.jpg" TakeIdent yields "resource",
    // a quote follows, and the value becomes a Resource with Str set to bg.jpg. The kind is only
    // recorded here; whether it suits the property is for the setter to judge.
    TPropertyValue ReadValue(TLineCursor& Cursor) {
        TPropertyValue Value;
        if (Cursor.AtEnd()) SyntaxError("Missing value");
        char First = Cursor.Rest.front();
        if (First == '"') {
            Value.Kind = TPropertyValue::Text;
            Value.Str = ReadQuoted(Cursor);
        } else if (First == '[') {
            Value.Kind = TPropertyValue::Set;
            Value.Items = ReadSet(Cursor);
        } else if (First == '-' || IsDigit(First)) {
            Value.Kind = TPropertyValue::Integer;
            Value.Int = ReadInteger(Cursor);
        } else {
            Value.Kind = TPropertyValue::Identifier;
            Value.Str = Cursor.TakeIdent();
            if (Value.Str.empty()) SyntaxError("Bad value");
            Cursor.SkipBlanks();
            // With nothing after it, the word "resource" remains an ordinary identifier.
            if (Value.Str == "resource" && !Cursor.AtEnd()) {
                Value.Kind = TPropertyValue::Resource;
                if (Cursor.Rest.front() != '"') SyntaxError("Expected resource \"name\"");
                Value.Str = ReadQuoted(Cursor);
            }
        }
        Cursor.SkipBlanks();
        if (!Cursor.AtEnd()) SyntaxError("Unexpected text after the value");
        return Value;
    }

    // Expects the cursor on the opening quote. Bytes are copied unchanged apart from the escapes,
    // so UTF-8 text passes through, and "a\"b" gives a"b.
    String ReadQuoted(TLineCursor& Cursor) {
        Cursor.TakeChar('"');
        String Text;
        std::string_view& Rest = Cursor.Rest;
        while (!Rest.empty() && Rest.front() != '"') {
            char C = Rest.front();
            Rest.remove_prefix(1);
            if (C == '\\') {
                // Covers a backslash at the very end of the line as well as an unknown escape such
                // as \n.
                if (Rest.empty() || (Rest.front() != '"' && Rest.front() != '\\')) SyntaxError("Bad escape in text");
                C = Rest.front();
                Rest.remove_prefix(1);
            }
            Text += C;
        }
        if (!Cursor.TakeChar('"')) SyntaxError("Unterminated text");
        return Text;
    }

    std::vector<String> ReadSet(TLineCursor& Cursor) {
        Cursor.TakeChar('[');
        std::vector<String> Items;
        Cursor.SkipBlanks();
        // The empty set needs its own exit because the loop below insists on a member each time
        // round. That also makes "[a,]" fail, as nothing follows the comma.
        if (Cursor.TakeChar(']')) return Items;
        do {
            Cursor.SkipBlanks();
            String Item = Cursor.TakeIdent();
            if (Item.empty()) SyntaxError("Expected a set member");
            Items.push_back(Item);
            Cursor.SkipBlanks();
        } while (Cursor.TakeChar(','));
        if (!Cursor.TakeChar(']')) SyntaxError("Expected ] after the set");
        return Items;
    }

    // The magnitude is gathered without its sign in 64 bits, so -2147483648 is read correctly
    // although 2147483648 does not fit an int32. A sign must touch its digits: "- 5" is a bad
    // number.
    int64_t ReadInteger(TLineCursor& Cursor) {
        bool Negative = Cursor.TakeChar('-');
        if (Cursor.AtEnd() || !IsDigit(Cursor.Rest.front())) SyntaxError("Bad number");
        // Anything beyond int32 is kept as such so the setter can refuse it; the cap only
        // keeps the accumulator in range.
        const int64_t Cap = int64_t(1) << 40;
        int64_t Magnitude = 0;
        while (!Cursor.AtEnd() && IsDigit(Cursor.Rest.front())) {
            // The old value is at most 2^40, so ten times it plus a digit stays far below the
            // int64 limit however many digits follow.
            Magnitude = std::min(Cap, Magnitude * 10 + (Cursor.Rest.front() - '0'));
            Cursor.Rest.remove_prefix(1);
        }
        // Catches "12px", where letters touch the digits; "12 px" passes here and fails in
        // ReadValue as trailing text.
        if (!Cursor.AtEnd() && IsIdentChar(Cursor.Rest.front())) SyntaxError("Bad number");
        return Negative ? -Magnitude : Magnitude;
    }

    // The order matters: the structure is checked first, then references are resolved in text
    // order, and only then is Loaded called, so it can count on references to objects further down
    // the text.
    void Finish() {
        if (!RootDone) SyntaxError(Open.empty() ? "Expected object" : "Missing end");
        for (auto& [Value, Resolve] : Reader.FFixups) {
            TComponent* Target = Reader.FRoot->FindComponent(Value.Str);
            // Fail reports the line where the reference was written, whereas SyntaxError would
            // give the last line of the text.
            if (!Target) Reader.Fail(Value, "Unknown component " + Value.Str);
            Resolve(Target);
        }
        // Emptied so that another Read with this reader would not resolve the same references
        // twice.
        Reader.FFixups.clear();
        // The root last, so it sees its children complete.
        for (TComponent* Component : Created) Component->Loaded();
        Reader.FRoot->Loaded();
    }
};

TDescriptionReader::TDescriptionReader(TComponent* Root, const THandlerTable& Handlers, const String& SourceName)
    : FRoot(Root), FHandlers(Handlers), FSource(SourceName) {}

void TDescriptionReader::Read(const String& Text) {
    TDescriptionParser Parser(*this);
    std::string_view Rest = Text;
    // Without this a leading byte order mark would stick to the first word, and "object" would not
    // be recognised.
    if (Rest.starts_with("\xEF\xBB\xBF")) Rest.remove_prefix(3);
    while (!Rest.empty()) {
        // A last line without a newline makes find return npos, which min turns into the remaining
        // length. For "a\nb" End is 1 and two bytes go; then End is 1 again and the second min
        // limits the removal to the one byte left.
        size_t End = std::min(Rest.find('\n'), Rest.size());
        ++Parser.Line;
        Parser.ReadLine(Rest.substr(0, End));
        Rest.remove_prefix(std::min(End + 1, Rest.size()));
    }
    Parser.Finish();
}

// Callers rely on this never returning: Notify, for one, dereferences its handler pointer right
// after the check.
void TDescriptionReader::Fail(const TPropertyValue& Value, const String& What) const {
    throw EDescriptionError(What + " at " + FSource + ":" + std::to_string(Value.Line));
}

namespace {
String BadValue(const TPropertyValue& Value) { return "Bad value for " + Value.Property; }
}  // namespace

// Returns the handler by value, so the component's event does not depend on the table, which may
// be a local of whoever started the reading.
TNotifyEvent TDescriptionReader::Notify(const TPropertyValue& Value) const {
    const TNotifyEvent* Handler = FHandlers.FindNotify(IdentValue(Value));
    if (!Handler) Fail(Value, "Unknown handler " + Value.Str);
    return *Handler;
}

TMouseEvent TDescriptionReader::Mouse(const TPropertyValue& Value) const {
    const TMouseEvent* Handler = FHandlers.FindMouse(IdentValue(Value));
    if (!Handler) Fail(Value, "Unknown handler " + Value.Str);
    return *Handler;
}

void TDescriptionReader::Reference(const TPropertyValue& Value, std::function<void(TComponent*)> Resolve) {
    // Called only for its check, so a value of the wrong kind fails at once. The name itself has
    // to wait for Finish, since "Menu = MainMenu1" may stand above the object MainMenu1.
    IdentValue(Value);
    FFixups.emplace_back(Value, std::move(Resolve));
}

bool TDescriptionReader::BoolValue(const TPropertyValue& Value) const {
    const String& Ident = IdentValue(Value);
    // Only these lower-case spellings count; True or 1 is a bad value.
    if (Ident == "true") return true;
    if (Ident == "false") return false;
    Fail(Value, BadValue(Value));
}

int TDescriptionReader::IntValue(const TPropertyValue& Value) const {
    // This is where numbers too large for an int are refused: 3000000000 arrives intact from
    // ReadInteger and fails here instead of wrapping round.
    if (Value.Kind != TPropertyValue::Integer || Value.Int < std::numeric_limits<int32_t>::min() ||
        Value.Int > std::numeric_limits<int32_t>::max())
        Fail(Value, BadValue(Value));
    return int(Value.Int);
}

const String& TDescriptionReader::TextValue(const TPropertyValue& Value) const {
    if (Value.Kind != TPropertyValue::Text) Fail(Value, BadValue(Value));
    return Value.Str;
}

// Also serves as the kind check for handlers, references and booleans. The result refers into
// Value and must not outlive it.
const String& TDescriptionReader::IdentValue(const TPropertyValue& Value) const {
    if (Value.Kind != TPropertyValue::Identifier) Fail(Value, BadValue(Value));
    return Value.Str;
}

}  // namespace platform
