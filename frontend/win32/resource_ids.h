// The program's resource identifiers beside the system's headers, which
// define IDOK and IDCANCEL as macros of the same values.
#pragma once

#include "win32_api.h"

#pragma push_macro("IDOK")
#pragma push_macro("IDCANCEL")
#undef IDOK
#undef IDCANCEL
#include "res/resource.h"
#pragma pop_macro("IDCANCEL")
#pragma pop_macro("IDOK")
