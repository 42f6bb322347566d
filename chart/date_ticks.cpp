#include "date_ticks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>

#include "chart_text.h"

namespace strokeseg::chart {

namespace {

struct LabelDate {
    int year = 0, month = 0, day = 0;
    std::string time;  // what follows the date, e.g. "09:35"; empty for daily bars
};

enum class Level { Year, Quarter, Month, Day, EachBar };

bool ReadDigits(const std::string& text, size_t at, size_t count, int* value) {
    if (at + count > text.size()) return false;
    int result = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

// "YYYY-MM-DD" or "YYYY/MM/DD", optionally followed by a space and a time.
bool ParseLabelDate(const std::string& label, LabelDate* date) {
    if (label.size() < 10) return false;
    const char separator = label[4];
    if ((separator != '-' && separator != '/') || label[7] != separator) return false;
    if (!ReadDigits(label, 0, 4, &date->year) || !ReadDigits(label, 5, 2, &date->month) ||
        !ReadDigits(label, 8, 2, &date->day)) {
        return false;
    }
    if (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31) return false;
    if (label.size() == 10) return true;
    if (label[10] != ' ' && label[10] != 'T') return false;
    date->time = label.substr(11);
    return true;
}

int64_t LevelKey(Level level, const LabelDate& d) {
    switch (level) {
        case Level::Year: return d.year;
        case Level::Quarter: return d.year * 4 + (d.month - 1) / 3;
        case Level::Month: return d.year * 12 + d.month;
        default: return (d.year * 100 + d.month) * 100 + d.day;
    }
}

std::string LevelText(Level level, const std::string& label, const LabelDate& d, bool newDay) {
    switch (level) {
        case Level::Year: return label.substr(0, 4);
        case Level::Quarter:
        case Level::Month: return label.substr(0, 7);
        case Level::Day: return label.substr(0, 10);
        default: return d.time.empty() || newDay ? label : d.time;
    }
}

struct Candidate {
    int32_t bar;
    std::string text;
    int priority;  // lower goes first: day starts before the times within a day
};

// Bars where the level's calendar unit changes, with their texts. Bar 0 starts
// a day but not a whole year, quarter or month, so it is only a candidate at
// the fine levels.
std::vector<Candidate> CalendarCandidates(Level level, const std::vector<std::string>& labels,
                                          const std::vector<LabelDate>& dates) {
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool changed = i == 0 ? level == Level::Day
                                    : LevelKey(level, dates[i]) != LevelKey(level, dates[i - 1]);
        if (changed)
            candidates.push_back(
                {static_cast<int32_t>(i), LevelText(level, labels[i], dates[i], true), 0});
    }
    return candidates;
}

// Every step-th bar, the step wide enough for the widest text, so that the
// labels come out evenly spaced. With intraday dates every day start is a
// candidate too, showing the date, and goes first.
std::vector<Candidate> EvenCandidates(const std::vector<std::string>& labels,
                                      const std::vector<LabelDate>& dates,
                                      const DateAxisGeometry& g, int32_t* step) {
    std::vector<Candidate> all;
    double widest = 0.0;
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool dated = !dates.empty();
        const bool newDay = !dated || i == 0 ||
                            LevelKey(Level::Day, dates[i]) != LevelKey(Level::Day, dates[i - 1]);
        const bool dayStart = dated && !dates[i].time.empty() && newDay;
        std::string text =
            dated ? LevelText(Level::EachBar, labels[i], dates[i], newDay) : labels[i];
        if (!dayStart) widest = std::max(widest, EstimateTextWidth(text, g.fontSize));
        all.push_back({static_cast<int32_t>(i), std::move(text), dayStart ? 0 : 1});
    }
    const double bars = g.pitch > 0.0 ? std::ceil((widest + g.gap) / g.pitch) : 1.0;
    *step = static_cast<int32_t>(std::clamp(bars, 1.0, 1e9));
    std::vector<Candidate> chosen;
    for (const Candidate& c : all) {
        if (c.priority == 0 || c.bar % *step == 0) chosen.push_back(c);
    }
    return chosen;
}

// Places the candidates in priority order, each where its text touches no
// text placed before; tells through `dropped` whether any had to go.
std::vector<DateTick> PlaceWithoutOverlap(std::vector<Candidate> candidates,
                                          const DateAxisGeometry& g, bool* dropped) {
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.priority < b.priority; });
    std::map<double, DateTick> placed;  // by left edge
    const auto rightEdge = [&g](const DateTick& t) {
        return t.textX + EstimateTextWidth(t.text, g.fontSize) / 2;
    };
    *dropped = false;
    for (Candidate& c : candidates) {
        const double width = EstimateTextWidth(c.text, g.fontSize);
        if (width > g.maxX - g.minX) {
            *dropped = true;
            continue;
        }
        const double barX = g.firstBarX + g.pitch * c.bar;
        const double centre = std::clamp(barX, g.minX + width / 2, g.maxX - width / 2);
        const double left = centre - width / 2, right = centre + width / 2;
        const auto after = placed.lower_bound(left);
        const bool clearAfter = after == placed.end() || after->first >= right + g.gap;
        const bool clearBefore =
            after == placed.begin() || rightEdge(std::prev(after)->second) + g.gap <= left;
        if (!clearAfter || !clearBefore) {
            *dropped = true;
            continue;
        }
        placed.emplace(left, DateTick{c.bar, std::move(c.text), centre});
    }
    std::vector<DateTick> ticks;
    for (auto& entry : placed) ticks.push_back(std::move(entry.second));
    return ticks;
}

}  // namespace

std::vector<DateTick> ChooseDateTicks(const std::vector<std::string>& labels,
                                      const DateAxisGeometry& geometry) {
    std::vector<LabelDate> dates(labels.size());
    bool dated = !labels.empty();
    for (size_t i = 0; dated && i < labels.size(); ++i)
        dated = ParseLabelDate(labels[i], &dates[i]);
    if (!dated) dates.clear();

    bool dropped = false;
    int32_t step = 1;
    std::vector<DateTick> even =
        PlaceWithoutOverlap(EvenCandidates(labels, dates, geometry, &step), geometry, &dropped);
    if (!dated || (step == 1 && !dropped)) return even;

    // The finest calendar level whose boundaries all fit; when that leaves
    // too few labels, evenly spaced bars read better.
    const Level levels[] = {Level::Day, Level::Month, Level::Quarter, Level::Year};
    for (const Level level : levels) {
        std::vector<DateTick> ticks =
            PlaceWithoutOverlap(CalendarCandidates(level, labels, dates), geometry, &dropped);
        if (dropped && level != Level::Year) continue;
        return ticks.size() >= 4 || ticks.size() >= even.size() ? ticks : even;
    }
    return even;
}

}  // namespace strokeseg::chart
