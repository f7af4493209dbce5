#pragma once

class QObject;
class QQmlEngine;

// Installs the player's and the launch requests' action hooks, the
// interface's reactions to what they did (navigation or the mobile bar by the
// layout, read when a hook runs; messages; the cover look-up again), whose
// delayed steps belong to rootView (the window). The one place that sets
// them: installed before the coordinator starts, so that a hook fired during
// start-up already takes the branch of the layout.
void installActionHooks(QObject *rootView);

// Connects the interface's parts that the core reaches: the cover look-ups
// (over the application's library and the playing item) with their image
// provider in the engine, and the dialogs' and router's ties.
void installInterfaceHooks(QQmlEngine &engine);
