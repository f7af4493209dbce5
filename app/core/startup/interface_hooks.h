#pragma once

class QObject;
class QQmlEngine;

// Connects the interface's parts that the core reaches: the cover look-ups
// (over the application's library and the playing item) with their image
// provider in the engine, and the player's hooks, whose delayed steps belong
// to rootView.
void installInterfaceHooks(QQmlEngine &engine, QObject *rootView);
