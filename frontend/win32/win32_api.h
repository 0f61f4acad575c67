// The system's headers, for every file of this front end.
#pragma once

#include <windows.h>
