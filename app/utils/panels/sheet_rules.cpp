/*
 * Turns the numbers of a drag into decisions for the queue panel and the mini player. The
 * functions in `sheets` are pure, and SheetRules forwards to them after converting the types QML
 * passes, so a result depends on the arguments alone. A mini player release is a chain: the update
 * count gives a signed speed, the speed a snap fraction, and that fraction is compared with the
 * height's place between the limits. Each divisor is checked before it is used.
 */
#include "app/utils/panels/sheet_rules.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sheets {

PanelRelease panelRelease(double position, bool animating, bool scrollingEnabled, double velocityY, double range)
{
    if (animating)
        return {};
    // The exact comparison works because panelDragged clamps to 1.0 at the top; a panel pulled
    // even slightly below that is released normally.
    if (position == 1 && scrollingEnabled)
        return {};
    // A velocity that is infinite or no number falls through to the nearer end. The sign turns
    // because upward movement is negative: -365 over a range of 500 gives 0.73 towards open.
    if (std::isfinite(velocityY) && std::abs(velocityY) >= flingSpeed && range >= 1)
        return {PanelRelease::Fling, -velocityY / range};
    return position <= 1 - position ? PanelRelease{PanelRelease::Close, 0} : PanelRelease{PanelRelease::Open, 0};
}

double panelDragged(double position, double dy, double range)
{
    // Written as a negation so that a range that is no number is caught too.
    if (!(range >= 1) || !std::isfinite(dy))
        return std::clamp(position, 0.0, 1.0);
    return std::clamp(position - dy / range, 0.0, 1.0);
}

double panelMinimumHeight(double available)
{
    return std::isfinite(available) ? std::max(0.0, available) : 0.0;
}

bool panelBuildable(double minimum, double maximum)
{
    return std::isfinite(minimum) && std::isfinite(maximum) && maximum - minimum >= 1;
}

double panelJumpOffset(qint64 index, std::optional<qint64> mixOffset, double rowExtent, double contentHeight,
                       double viewHeight)
{
    const qint64 row = index + (mixOffset && index >= *mixOffset ? 1 : 0);
    const double wanted = double(row + 1) * rowExtent;
    // The lower limit of 0 also keeps the clamp's bounds in order when the list is shorter than
    // the view.
    const double end = std::max(0.0, contentHeight - viewHeight);
    return std::clamp(wanted, 0.0, end);
}

double miniPlayerReleaseSpeed(double startHeight, double height, int updates)
{
    // The product binds first: 64 and 300 give 300 - 19200, less than 64, so +1; a start of 0 and
    // a height of 150 give -1.
    const double sign = height - startHeight * height < startHeight ? 1.0 : -1.0;
    if (updates == 0)
        return sign * std::numeric_limits<double>::infinity();
    // 100 / updates first: 25 updates give exactly 4.
    return sign * (100.0 / double(updates));
}

double miniPlayerSnapFraction(double speed)
{
    // Negative speeds, minus infinity included, end here and need the longest drag.
    if (speed <= 4)
        return 0.2;
    if (speed <= 9)
        return 0.08;
    if (speed <= 50)
        return 0.01;
    return 0.005;
}

MiniPlayerTarget miniPlayerRelease(double startHeight, double height, double minimum, double maximum, int updates)
{
    // A sheet that cannot grow, or a height that is no number, stays down.
    if (!(maximum > minimum) || !std::isfinite(height) || !std::isfinite(startHeight))
        return MiniPlayerTarget::Min;
    const double snap = miniPlayerSnapFraction(miniPlayerReleaseSpeed(startHeight, height, updates));
    const double q = (height - minimum) / (maximum - minimum);
    if (startHeight > minimum)
        return q > 1 - snap ? MiniPlayerTarget::Max : MiniPlayerTarget::Min;
    return q > snap ? MiniPlayerTarget::Max : MiniPlayerTarget::Min;
}

double miniPlayerPercentage(double height, double minimum, double maximum)
{
    if (!(maximum > minimum) || !std::isfinite(height))
        return 0;
    return std::clamp((height - minimum) / (maximum - minimum), 0.0, 1.0);
}

} // namespace sheets

SheetRules *SheetRules::create(QQmlEngine *, QJSEngine *)
{
    // One instance serves every engine and is never deleted; C++ ownership keeps an engine from
    // destroying it.
    static SheetRules *rules = new SheetRules;
    QJSEngine::setObjectOwnership(rules, QJSEngine::CppOwnership);
    return rules;
}

QVariantMap SheetRules::panelRelease(double position, bool animating, bool scrollingEnabled, double velocityY,
                                     double range) const
{
    const sheets::PanelRelease release = sheets::panelRelease(position, animating, scrollingEnabled, velocityY, range);
    // Indexed by PanelRelease::Kind, so the order must follow the enumerators.
    static const char *const kinds[] = {"nothing", "fling", "open", "close"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[release.kind])},
            {QStringLiteral("velocity"), release.velocity}};
}

double SheetRules::panelDragged(double position, double dy, double range) const
{
    return sheets::panelDragged(position, dy, range);
}

double SheetRules::panelMinimumHeight(double available) const
{
    return sheets::panelMinimumHeight(available);
}

bool SheetRules::panelBuildable(double minimum, double maximum) const
{
    return sheets::panelBuildable(minimum, maximum);
}

double SheetRules::panelJumpOffset(double index, const QVariant &mixOffset, double rowExtent, double contentHeight,
                                   double viewHeight) const
{
    std::optional<qint64> mix;
    // Without this test an absent mix would convert to 0 and push each row from index 0 down by
    // one.
    if (mixOffset.isValid() && !mixOffset.isNull())
        mix = mixOffset.toLongLong();
    return sheets::panelJumpOffset(qint64(index), mix, rowExtent, contentHeight, viewHeight);
}

bool SheetRules::miniPlayerReleaseToMax(double startHeight, double height, double minimum, double maximum,
                                        int updates) const
{
    // A negative count would flip the sign of the speed, so it is treated as no updates.
    return sheets::miniPlayerRelease(startHeight, height, minimum, maximum, std::max(0, updates))
        == sheets::MiniPlayerTarget::Max;
}

double SheetRules::miniPlayerPercentage(double height, double minimum, double maximum) const
{
    return sheets::miniPlayerPercentage(height, minimum, maximum);
}
