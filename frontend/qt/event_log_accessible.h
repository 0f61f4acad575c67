// The event log box as assistive technologies read it: a read-only text.
#pragma once

// Makes every EventLogView answer as a text; once is enough, again is harmless.
void InstallEventLogAccessibility();
