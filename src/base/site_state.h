#pragma once
// The states a site can be in, each with the word the command line prints,
// the words a reader hears, its colour and whether it counts as up. The grid,
// the tray and the command line read them here.

#include <QtGlobal>

namespace sentrel {

// How a site stands: up; failing (its check failed, too few times in a row to
// count as down); down; not checked yet (no check has been recorded for it).
enum class SiteCondition { Up, Failing, Down, NotChecked };

struct SiteState
{
    SiteCondition condition;
    const char *word; // as --check-now prints it: "UP", "FAILING", ...
    const char *said; // in a sentence, for screen readers and the tray: "up", ...
    quint32 colour; // red | green << 8 | blue << 16
    bool countsAsUp;
};

constexpr quint32 rgb(quint32 red, quint32 green, quint32 blue)
{
    return red | green << 8 | blue << 16;
}

// In the order of SiteCondition.
inline constexpr SiteState siteStates[] = {
    {SiteCondition::Up, "UP", "up", rgb(115, 219, 159), true},
    {SiteCondition::Failing, "FAILING", "failing", rgb(240, 176, 48), true},
    {SiteCondition::Down, "DOWN", "down", rgb(192, 48, 48), false},
    // Neutral: neither up nor down, lighter than an inactive site's grey.
    {SiteCondition::NotChecked, "UNCHECKED", "not checked yet", rgb(216, 216, 216), false},
};

constexpr const SiteState &siteStateOf(SiteCondition condition)
{
    return siteStates[static_cast<int>(condition)];
}

} // namespace sentrel
