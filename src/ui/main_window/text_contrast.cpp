#include "ui/main_window/text_contrast.h"

#include <cmath>

namespace sentrel {

namespace {

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

} // namespace

QColor readableTextOn(const QColor &background)
{
    const double light = luminance(background);
    const double onBlack = (light + 0.05) / 0.05;
    const double onWhite = 1.05 / (light + 0.05);
    return onWhite > onBlack ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace sentrel
