// The event log box as assistive technologies read it: one read-only text,
// focused with the box, whose viewport is no object of its own.
#pragma once

// Makes every EventLogView answer as a text; once is enough, again is harmless.
void InstallEventLogAccessibility();
