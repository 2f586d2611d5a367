/*
 * Decodes an XPM image held in memory into 32-bit ARGB pixels. QuotedStrings pulls the string
 * literals out of the C text, and ReadXpm reads them by position: the header, then the colour
 * lines, then the pixel rows. ColourOf decodes the colour lines into a table from pixel key to
 * colour, through which the rows are translated.
 */
#include "XpmPicture.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace platform {

namespace {
// The quoted strings in order; comments and the C around them left out.
std::vector<std::string> QuotedStrings(std::span<const unsigned char> Text) {
    std::vector<std::string> Strings;
    const std::string All(Text.begin(), Text.end());
    for (size_t At = 0; At < All.size(); ++At) {
        if (All.compare(At, 2, "/*") == 0) {
            const size_t End = All.find("*/", At + 2);
            if (End == std::string::npos) break;
            // Lands on the closing slash; the loop's increment then steps past it. Quotes inside a
            // comment are thus never taken for strings.
            At = End + 1;
        } else if (All[At] == '"') {
            const size_t End = All.find('"', At + 1);
            if (End == std::string::npos) break;
            Strings.push_back(All.substr(At + 1, End - At - 1));
            At = End;
        }
    }
    return Strings;
}

// Reads the value after the "c" key and skips the words before it: "c #FF8000" gives 0xFFFF8000,
// opaque, while "None" gives 0, fully transparent. Other colour names are refused.
bool ColourOf(const std::string& Text, uint32_t& Argb) {
    std::istringstream Words(Text);
    std::string Word;
    while (Words >> Word) {
        if (Word != "c") continue;
        if (!(Words >> Word)) return false;
        if (Word == "None" || Word == "none") {
            Argb = 0;
            return true;
        }
        if (Word.size() != 7 || Word[0] != '#') return false;
        char* End = nullptr;
        const unsigned long Rgb = std::strtoul(Word.c_str() + 1, &End, 16);
        // strtoul stops at the first character that is no hex digit, so "#12G456" ends early and
        // is refused.
        if (*End) return false;
        Argb = 0xFF000000u | static_cast<uint32_t>(Rgb);
        return true;
    }
    return false;
}
}  // namespace

bool ReadXpm(std::span<const unsigned char> Text, TXpmPicture& Picture) {
    const std::vector<std::string> Strings = QuotedStrings(Text);
    if (Strings.empty()) return false;
    int Width = 0, Height = 0, Colours = 0, PerPixel = 0;
    if (!(std::istringstream(Strings[0]) >> Width >> Height >> Colours >> PerPixel)) return false;
    if (Width <= 0 || Height <= 0 || Width > 1024 || Height > 1024 || Colours <= 0 || PerPixel <= 0 || PerPixel > 4)
        return false;
    // A 16 by 16 picture with 3 colours needs 1 + 3 + 16 = 20 strings; further ones are ignored.
    // The indexing below relies on this check.
    if (Strings.size() < 1 + static_cast<size_t>(Colours) + static_cast<size_t>(Height)) return false;
    std::map<std::string, uint32_t> Table;
    for (int Index = 0; Index < Colours; ++Index) {
        const std::string& Line = Strings[1 + static_cast<size_t>(Index)];
        uint32_t Argb = 0;
        // The key is cut off by length, not split at blanks, because a space can itself be a key
        // character.
        if (Line.size() < static_cast<size_t>(PerPixel) || !ColourOf(Line.substr(static_cast<size_t>(PerPixel)), Argb))
            return false;
        Table[Line.substr(0, static_cast<size_t>(PerPixel))] = Argb;
    }
    // Picture is untouched until here, but a bad row below still returns false after part of it is
    // written.
    Picture.Width = Width;
    Picture.Height = Height;
    Picture.Argb.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
    for (int Row = 0; Row < Height; ++Row) {
        const std::string& Line = Strings[1 + static_cast<size_t>(Colours) + static_cast<size_t>(Row)];
        if (Line.size() < static_cast<size_t>(Width * PerPixel)) return false;
        for (int Column = 0; Column < Width; ++Column) {
            // With two characters per pixel, column 5 reads characters 10 and 11 of the row.
            const auto Found = Table.find(Line.substr(static_cast<size_t>(Column * PerPixel), static_cast<size_t>(PerPixel)));
            if (Found == Table.end()) return false;
            Picture.Argb[static_cast<size_t>(Row) * static_cast<size_t>(Width) + static_cast<size_t>(Column)] = Found->second;
        }
    }
    return true;
}

}  // namespace platform
