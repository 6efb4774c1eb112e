#pragma once
// The states a site can be in, each with the word the command line prints,
// the words a reader hears, its colour and whether it counts as up. The grid,
// the tray and the command line read them here.

#include <QtGlobal>

namespace sentrel {

// How a site stands: up; failing (its check failed, too few times in a row to
// count as down); down; not checked yet (no check has been recorded for it);
// recovering (down, and answering again, too few times in a row to count as
// up); slow (up, but answering slower than its threshold); under maintenance
// (inside a maintenance window: checked, never alerted); unknown (its last
// check was inconclusive, because this machine itself was offline).
enum class SiteCondition { Up, Failing, Down, NotChecked, Recovering, Slow, Maintenance, Unknown };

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
    // Amber as failing: on its way between down and up.
    {SiteCondition::Recovering, "RECOVERING", "recovering", rgb(240, 176, 48), false},
    {SiteCondition::Slow, "SLOW", "slow", rgb(232, 216, 96), true},
    {SiteCondition::Maintenance, "MAINTENANCE", "maintenance", rgb(128, 160, 224), true},
    {SiteCondition::Unknown, "UNKNOWN", "unknown", rgb(184, 184, 204), false},
};

static_assert(
    [] {
        int index = 0;
        for (const SiteState &state : siteStates) {
            if (static_cast<int>(state.condition) != index++)
                return false;
        }
        return true;
    }(),
    "siteStates lists the conditions in the order of SiteCondition");

constexpr const SiteState &siteStateOf(SiteCondition condition)
{
    return siteStates[static_cast<int>(condition)];
}

} // namespace sentrel
