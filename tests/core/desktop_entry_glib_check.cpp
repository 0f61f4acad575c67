// Reads generated entries the way GLib's desktop-entry loader reads Exec: the
// key file's string value, then the shell's word rules of g_shell_parse_argv.
// Every program path, however odd, must come back as itself followed by "-auto".
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/autostart_entry.h"

namespace {

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct StringFree {
    void operator()(gchar* text) const { g_free(text); }
};
struct StringVectorFree {
    void operator()(gchar** texts) const { g_strfreev(texts); }
};

struct ParsedExec {
    std::vector<std::string> words;
    std::string error;
};

ParsedExec ParseExecAsGlib(const std::string& entryText) {
    ParsedExec parsed;
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    GError* rawError = nullptr;
    if (!g_key_file_load_from_data(file.get(), entryText.data(), entryText.size(), G_KEY_FILE_NONE,
                                   &rawError)) {
        std::unique_ptr<GError, ErrorFree> error(rawError);
        parsed.error = std::string("key file: ") + error->message;
        return parsed;
    }
    std::unique_ptr<gchar, StringFree> exec(
        g_key_file_get_string(file.get(), "Desktop Entry", "Exec", &rawError));
    if (!exec) {
        std::unique_ptr<GError, ErrorFree> error(rawError);
        parsed.error = std::string("Exec: ") + error->message;
        return parsed;
    }
    gint count = 0;
    gchar** rawWords = nullptr;
    if (!g_shell_parse_argv(exec.get(), &count, &rawWords, &rawError)) {
        std::unique_ptr<GError, ErrorFree> error(rawError);
        parsed.error = std::string("shell words: ") + error->message;
        return parsed;
    }
    std::unique_ptr<gchar*, StringVectorFree> words(rawWords);
    parsed.words.assign(words.get(), words.get() + count);
    return parsed;
}

// Folder names built from pieces a launcher may trip over, and plain letters
// among them so that the tricky ones also meet in the middle of words. No "%":
// a save refuses a path with one, as dex would pass "%%" on as it stands.
std::string RandomProgramPath(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        " ",  " ",  "\t",   "\n",   "\r",  "\"",  "\"",    "'",    "'",     "$", "$", "`", "`",
        "\\", "\\", "\\\\", "\\\"", "\\n", "\\s", "$HOME", "${X}", "$(id)", "~", "#", ";", "&",
        "|",  "<",  ">",    "*",    "?",   "(",   ")",     "=",    "[",     "]", "{", "}", "!",
        ".",  "-",  "a",    "Z",    "0",   "ä",   "ß",     "ñ",    "日本",  "€", "😀"};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> folderCount(1, 4);
    std::uniform_int_distribution<int> pieceCount(1, 10);
    std::string path;
    for (int folder = folderCount(random); folder > 0; --folder) {
        path += '/';
        for (int count = pieceCount(random); count > 0; --count) path += pieces[piece(random)];
    }
    return path;
}

// What the launcher makes of a word after the shell's rules: "%%" is "%", and
// every other field code goes.
std::string ExpandFieldCodes(const std::string& word) {
    std::string expanded;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            expanded += word[i];
        } else if (i + 1 < word.size() && word[++i] == '%') {
            expanded += '%';
        }
    }
    return expanded;
}

TEST(DesktopEntryGlib, ExecGivesBackTheProgramPathAndAutoAlone) {
    std::mt19937 random(20240607);
    for (int round = 0; round < 1000; ++round) {
        const std::string path = RandomProgramPath(random);
        const std::string entry = platform::AutostartEntryText(path);
        const ParsedExec parsed = ParseExecAsGlib(entry);
        EXPECT_EQ(parsed.error, "") << entry;
        const std::vector<std::string> expected{path, "-auto"};
        std::vector<std::string> launched;
        for (const std::string& word : parsed.words) launched.push_back(ExpandFieldCodes(word));
        EXPECT_EQ(launched, expected) << entry;
    }
}

}  // namespace
