// The string table: every text as the C++ table has it, and awkward ones.
#include <windows.h>

#include <string>
#include <string_view>

#include "awkward_texts.h"
#include "check.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "resource_checks.h"

namespace {

// The entry's text as stored, in the program's language.
void StringIsStoredAs(unsigned id, std::string_view expected) {
    // With no buffer, LoadStringW hands out the resource's own text and
    // length, so embedded line ends and trailing blanks are compared too.
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    const std::wstring loaded = text ? std::wstring(text, std::size_t(length)) : L"";
    Check(loaded == Wide(expected), "string " + std::to_string(id) + " is \"" +
                                        std::string(expected) + "\", loaded \"" + Narrow(loaded) +
                                        "\"");
    Check(FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), kResourceLanguage) !=
              nullptr,
          "string " + std::to_string(id) + " is stored under language 0x0410");
}

}  // namespace

void StringsAreTheTableTexts() {
    Check(StringTableEntries().size() == 14, "the table has the 14 entries 101 to 114");
    for (unsigned id = IDS_ABOUT_MENU; id <= IDS_CONFIRM_CLOSE; ++id) {
        const std::string expected = LoadResourceString(id);
        Check(!expected.empty(), "the C++ table has string " + std::to_string(id));
        StringIsStoredAs(id, expected);
    }
}

void AwkwardTextsKeepEveryCharacter() {
    for (const StringTableEntry& entry : kAwkwardTexts) StringIsStoredAs(entry.id, entry.text);
}
