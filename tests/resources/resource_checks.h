// The groups of checks of the program's compiled resources, each against
// the data the resources were written from.
#pragma once

void StringsAreTheTableTexts();
void AwkwardTextsKeepEveryCharacter();
void TemplatesAreTheData();
// Needs a display: the dialog manager makes real windows.
void DialogsAreMadeAsTheData();
void IconGroupHoldsEveryImage();
void VersionInformationIsTheProjects();
void ManifestIsInForce();
void EveryResourceIsInOneLanguage();
