#include "extremes.h"

#include <algorithm>
#include <cstring>

namespace strokeseg::cli {

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the line from bar p to bar k, computed as the segment function
// computes it, gives the values between them.
bool LineGives(const std::vector<float>& segments, size_t p, size_t k) {
    const float d = segments[k] - segments[p];
    const auto w = static_cast<float>(k - p);
    for (size_t m = p + 1; m < k; ++m) {
        const auto f = static_cast<float>(m - p);
        if (!SameBits(((d / w) * f) + segments[p], segments[m])) return false;
    }
    return true;
}

ExtremeKind Opposite(ExtremeKind kind) {
    return kind == ExtremeKind::Top ? ExtremeKind::Bottom : ExtremeKind::Top;
}

}  // namespace

const char* KindName(ExtremeKind kind) { return kind == ExtremeKind::Top ? "top" : "bottom"; }

std::vector<Extreme> StrokeEndpoints(const readers::PriceHistory& history,
                                     const std::vector<float>& strokes) {
    std::vector<Extreme> endpoints;
    const size_t n = strokes.size();
    // A top carries the high of a run merged upwards, so it is at least the
    // high of its bar; a bottom at most the low. Only a bar whose high equals
    // its low leaves both open: then the kinds alternate.
    std::vector<bool> settled;
    for (size_t b = 1; b + 1 < n; ++b) {
        const float value = strokes[b];
        if (!(value > 0.0f)) continue;
        const bool top = value >= history.high[b];
        const bool bottom = value <= history.low[b];
        endpoints.push_back({static_cast<int32_t>(b),
                             top && !bottom ? ExtremeKind::Top : ExtremeKind::Bottom, value});
        settled.push_back(top != bottom);
    }
    for (size_t i = 0; i < endpoints.size(); ++i) {
        if (settled[i]) continue;
        if (i > 0) {
            endpoints[i].kind = Opposite(endpoints[i - 1].kind);
        } else if (i + 1 < endpoints.size()) {
            endpoints[i].kind = endpoints[i + 1].value > endpoints[i].value ? ExtremeKind::Bottom
                                                                            : ExtremeKind::Top;
        }
    }
    return endpoints;
}

std::vector<Extreme> SegmentExtremes(const std::vector<Extreme>& strokeEndpoints,
                                     const std::vector<float>& segments) {
    const auto line =
        std::find_if(segments.begin(), segments.end(), [](float v) { return v > 0.0f; });
    if (line == segments.end()) return {};
    const auto first = static_cast<size_t>(line - segments.begin());
    size_t last = segments.size() - 1;
    while (!(segments[last] > 0.0f)) --last;

    // Every segment extreme is a stroke endpoint whose value the line keeps,
    // and tops and bottoms alternate. The line need not turn at an extreme (a
    // top may lie below the bottom before it), so the extremes are found as a
    // path from the first bar of the line to its last: each step goes to an
    // endpoint of the other kind from which the line between the two, drawn
    // as the segment function draws it, gives every bar in between.
    std::vector<Extreme> candidates;
    for (const Extreme& endpoint : strokeEndpoints) {
        const auto b = static_cast<size_t>(endpoint.bar);
        if (b >= first && b <= last && SameBits(segments[b], endpoint.value)) {
            candidates.push_back(endpoint);
        }
    }
    if (candidates.empty() || static_cast<size_t>(candidates[0].bar) != first) return {};
    auto barOf = [&](size_t c) { return static_cast<size_t>(candidates[c].bar); };

    // An endpoint that merely lies on the line can start a step that leads
    // nowhere; such dead ends are left and never tried again.
    std::vector<bool> dead(candidates.size(), false);
    std::vector<size_t> path{0};
    std::vector<size_t> tryFrom{1};
    while (!path.empty() && barOf(path.back()) != last) {
        const size_t at = path.back();
        size_t next = tryFrom.back();
        while (next < candidates.size() &&
               (dead[next] || candidates[next].kind == candidates[at].kind ||
                !LineGives(segments, barOf(at), barOf(next)))) {
            ++next;
        }
        if (next == candidates.size()) {
            dead[at] = true;
            path.pop_back();
            tryFrom.pop_back();
            continue;
        }
        tryFrom.back() = next + 1;
        path.push_back(next);
        tryFrom.push_back(next + 1);
    }

    // Two endpoints in a row that lie on one straight line through their
    // neighbours show nothing in the series; they are left out.
    std::vector<Extreme> extremes;
    for (size_t c : path) {
        extremes.push_back(candidates[c]);
        while (extremes.size() >= 4) {
            const size_t n = extremes.size();
            if (!LineGives(segments, static_cast<size_t>(extremes[n - 4].bar),
                           static_cast<size_t>(extremes[n - 1].bar))) {
                break;
            }
            extremes.erase(extremes.end() - 3, extremes.end() - 1);
        }
    }
    return extremes;
}

}  // namespace strokeseg::cli
