#pragma once

class AdaptiveLayoutsLocalizations;
class Localization;

// Keeps the layout toolkit's texts in the application's language: fills
// `target` from `source` now and again after every change of language or text.
void bindLayoutsLocalizations(Localization &source, AdaptiveLayoutsLocalizations &target);
