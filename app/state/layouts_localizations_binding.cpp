/*
 * Copies the application's translated texts into the layout toolkit, once at binding and again on
 * each change signal.
 */
#include "app/state/layouts_localizations_binding.h"

#include "app/localization/localization.h"
#include "layouts/src/localizations.h"

namespace {

void fill(const Localization &source, AdaptiveLayoutsLocalizations &target)
{
    const QString code = source.current().code;
    if (code.isEmpty())
        return; // nothing loaded yet: the English texts stay
    // The texts are matched by position, so their order must follow the fields of Texts.
    target.setTexts(AdaptiveLayoutsLocalizations::Texts{
        code,
        source.BACK,
        source.FILES,
        source.FOLDERS,
        source.GRID,
        source.HIDE_HIDDEN_FILES,
        source.LIST,
        source.MORE,
        source.SELECT,
        source.SHOW_HIDDEN_FILES,
        source.UNSELECT,
    });
}

} // namespace

void bindLayoutsLocalizations(Localization &source, AdaptiveLayoutsLocalizations &target)
{
    fill(source, target);
    // With target as context, the connection ends when either object is destroyed, so the captured
    // references are not used afterwards.
    QObject::connect(&source, &Localization::changed, &target, [&source, &target] { fill(source, target); });
}
