#pragma once

#include <QImage>

namespace sentrel {

// One of Sentrel's own 468 x 60 banners: a headline and a line under it on a
// coloured ground, the icon at the left.
struct AdBannerArt
{
    const char *headline;
    const char *line;
    unsigned ground; // 0xRRGGBB
};

inline constexpr int adBannerWidth = 468;
inline constexpr int adBannerHeight = 60;

inline constexpr AdBannerArt watchBanner{
    "Sentrel keeps watch", "Every site checked on time, up or down at a glance", 0x1C2C40};
inline constexpr AdBannerArt alertBanner{"Down? You hear about it at once",
    "E-mail, sound or a program of yours, the moment a check fails", 0x5A1E24};
inline constexpr AdBannerArt reportBanner{
    "Your day in one page", "The HTML report lists every check and the day's totals", 0x1E4A36};
// The banner shown before the first advertisement, and the shipped default.jpg.
inline constexpr AdBannerArt placeholderBanner{
    "Sentrel - http monitor", "Web-site monitoring on your desktop", 0x3A3F47};

QImage drawAdBanner(const AdBannerArt &art);

} // namespace sentrel
