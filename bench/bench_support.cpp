#include "bench_support.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "parse_number.h"

namespace bench_support {

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Leaves the folder first, as Windows does not remove a process's working folder.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(m_path, ignored);
}

// A wait of no length takes a pending request without delaying the run.
void ThrowIfInterrupted() { Pause(Clock::duration::zero()); }

int RunThenCountChildren(const std::function<void()>& run) {
    try {
        run();
    } catch (const Interrupted&) {
        std::fprintf(stderr, "Interrupted; %zu children left behind.\n", ListChildren().size());
        // The shell's code for a run ended by Ctrl-C: 128 plus SIGINT's 2.
        return 130;
    }
    std::printf("\nChildren left running or unreaped: %zu\n", ListChildren().size());
    return 0;
}

namespace {

bool ParseNumberOptions(int argc, char** argv, std::initializer_list<NumberOption> options) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view name = argv[index];
        const auto option =
            std::find_if(options.begin(), options.end(),
                         [name](const NumberOption& known) { return known.name == name; });
        if (option == options.end() || index + 1 >= argc) return false;
        // Stores each number as it goes, so options ahead of a faulty one are already set when
        // this returns false.
        if (!ParseNumber(std::string_view(argv[++index]), *option->value) ||
            *option->value < option->least) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadOptions(int argc, char** argv, std::initializer_list<NumberOption> options,
                 const char* usage) {
    if (ParseNumberOptions(argc, argv, options)) return true;
    std::fprintf(stderr, "Usage: %s %s", argv[0], usage);
    return false;
}

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring call uses up its argument list, so the writing call needs a copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // A negative length, vsnprintf's sign of an error, becomes an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    // The room for the terminating null is the string's own.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void Progress(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

Spread SpreadOf(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    const std::size_t count = figures.size();
    const double median =
        count % 2 != 0 ? figures[count / 2] : (figures[count / 2 - 1] + figures[count / 2]) / 2;
    return {median, figures.front(), figures.back()};
}

double Median(std::vector<double> figures) { return SpreadOf(std::move(figures)).median; }

}  // namespace bench_support
