#pragma once

#include <QString>

#include <optional>

// Repeat mode of the queue.
enum class Loop { off, one, all };

// "off", "one", "all".
QString loopToJson(Loop loop);
// Throws std::invalid_argument for any other text.
Loop loopFromJson(const QString &text);
// "Loop.off" and so on.
QString loopToString(Loop loop);
