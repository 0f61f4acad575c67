// The long line edit as assistive technologies read it: an editable text.
#pragma once

// Makes every LongLineEdit answer as an editable text; once is enough, again
// is harmless.
void InstallLongLineEditAccessibility();
