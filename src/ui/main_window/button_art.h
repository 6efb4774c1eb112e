#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace sentrel {

// The four picture buttons of the main window, their file names and sizes.
struct ButtonArt
{
    const char *name; // file base name: "start" gives start.bmp and starth.bmp
    const char *caption; // the word drawn on it
    QSize size;
};

inline constexpr ButtonArt startButton{"start", "Start", {61, 22}};
inline constexpr ButtonArt stopButton{"stop", "Stop", {57, 24}};
inline constexpr ButtonArt newButton{"new", "New", {57, 22}};
inline constexpr ButtonArt setupButton{"setup", "Setup", {67, 24}};

// Draws a button picture: raised when normal, sunken and darker when pressed.
// The window shows these when a picture file is missing, and the image tool
// writes them as the shipped .bmp files.
QImage drawButtonArt(const ButtonArt &button, bool pressed);

// Sentrel's icon: a green pulse line on a dark round face; the tray draws the
// line in the colour of the sites' state.
QImage drawAppIcon(int size, const QColor &pulseColour = QColor(115, 219, 159));

} // namespace sentrel
