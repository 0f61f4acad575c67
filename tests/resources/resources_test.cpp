// The compiled resources of the Windows program, read back through the
// system's own loaders and compared with the C++ data they were written from.
#include <cstdio>
#include <string_view>

#include "check.h"
#include "resource_checks.h"

// With --make-dialogs, the checks that need a display; without, the others.
int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--make-dialogs") {
        DialogsAreMadeAsTheData();
    } else {
        StringsAreTheTableTexts();
        AwkwardTextsKeepEveryCharacter();
        TemplatesAreTheData();
        IconGroupHoldsEveryImage();
        VersionInformationIsTheProjects();
        ManifestIsInForce();
        EveryResourceIsInOneLanguage();
    }
    std::printf("%s: %d failed checks\n", FailureCount() ? "FAILED" : "PASSED", FailureCount());
    return FailureCount() ? 1 : 0;
}
