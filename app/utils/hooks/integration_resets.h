#pragma once

#include <QString>

#include <functional>

// The integrations' memory of the last item they published (rich presence,
// the media-player service): each integration registers how to forget it, so
// that the current item is published again when its picture changed.
namespace integrations {

// Registers a reset under a name; a second registration of the name
// replaces the first. Resets run in registration order.
void addReset(const QString &name, std::function<void()> reset);
void removeReset(const QString &name);
// Runs every reset; a failing one is printed and the others still run.
void resetAll();

} // namespace integrations
