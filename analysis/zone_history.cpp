#include "zone_history.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "common/huge_pages.h"
#include "history_builder.h"
#include "inlining.h"
#include "item_identity.h"
#include "zone_search.h"
#include "zones.h"

namespace strokeseg::analysis {

namespace {

// A list in room made beforehand, as the zone search takes it: it checks no
// capacity on the way, and the room it makes is left untouched until items
// take it.
template <typename T>
class Room {
  public:
    // The room at store, made before any item came.
    void Use(T* store) { store_ = store; }
    // Room for n items (more than now).
    void Grow(size_t n) {
        std::unique_ptr<T[]> more(new T[n]);
        std::copy(store_, store_ + count_, more.get());
        owned_ = std::move(more);
        store_ = owned_.get();
    }
    size_t size() const { return count_; }
    void resize(size_t n) { count_ = n; }
    T* data() { return store_; }
    T& operator[](size_t i) { return store_[i]; }
    T& back() { return store_[count_ - 1]; }
    T& emplace_back() {
        store_[count_] = T{};
        return store_[count_++];
    }
    void push_back(const T& item) { store_[count_++] = item; }

  private:
    T* store_ = nullptr;
    std::unique_ptr<T[]> owned_;  // once grown
    size_t count_ = 0;
};

// The zones of one level's list as the result at the last bar told holds
// them, the open row of each, and the search's state before each stroke
// (and after the last), so that it resumes at the stroke that ends on the
// first changed point, whatever the points' marks. The zones' provisional
// flags are left unset: the rows tell their own.
struct LevelZones {
    // Room for a zone on every stroke of up to room - 1 points, and a state
    // before each stroke and after the last.
    size_t room = 0;
    Room<strokeseg_zone> zones;
    Room<int32_t> firstStroke;
    Room<ZoneSearchState> before;
    Room<int32_t> zoneRow;
    // The rows of the zones a change can touch, as they were, where there
    // are more than one.
    std::vector<int32_t> beforeRow;
};

// The rows of the zones, from the lists of every result as the point
// history finds them.
class ZoneRows {
  public:
    static constexpr bool kFollows = true;

    // Room for about as many zone rows as the point history has rows, and
    // as many points in each list: what they do not take stays untouched
    // address space.
    explicit ZoneRows(int32_t bars) {
        const size_t room = static_cast<size_t>(bars) / 4 + 16;
        rows.reserve(room);
        AdviseHugePages(rows.data(), rows.capacity() * sizeof(strokeseg_zone_row));
        // The segment list holds far fewer points than the stroke list. The
        // search's room is one block, larger than the rest of what a call
        // takes: the heap keeps that much of what a call frees for the next
        // (where it would hand a long series' pages back to the system, to
        // fault in afresh one by one).
        const size_t rooms[2] = {room, static_cast<size_t>(bars) / 8 + 16};
        scratch_.reset(new std::byte[(rooms[0] + rooms[1]) * kRoomBytes]);
        std::byte* at = scratch_.get();
        for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            LevelZones& z = levels_[level];
            z.room = rooms[level];
            Place(&z.zones, z.room, &at);
            Place(&z.firstStroke, z.room, &at);
            Place(&z.before, z.room, &at);
            Place(&z.zoneRow, z.room, &at);
            // Before the first stroke of a list that had no points.
            z.before.push_back(kZoneSearchStart);
        }
    }

    // The rows of the zones that went end at t, those of the zones that came
    // begin there.
    void Follow(int32_t t, int32_t level, const strokeseg_point* points, int32_t count,
                int32_t firstChanged) {
        LevelZones& z = levels_[level];
        // The search resumes before the stroke that ends on the first
        // changed point; from the zone it was in, or the next one, on the
        // zones can change.
        const int32_t from = firstChanged > 0 ? firstChanged - 1 : 0;
        const ZoneSearchState state = z.before[static_cast<size_t>(from)];
        const auto first =
            static_cast<size_t>(state.searchFrom < 0 ? state.zones - 1 : state.zones);
        const size_t oldCount = z.zoneRow.size() - first;
        // Mostly one zone at most can change, the last: its row is kept
        // aside while the zones change.
        const int32_t oldRow = oldCount == 1 ? z.zoneRow[first] : -1;
        if (oldCount > 1) {
            z.beforeRow.assign(z.zoneRow.data() + first, z.zoneRow.data() + z.zoneRow.size());
        }
        if (static_cast<size_t>(count) >= z.room) MakeRoom(&z, static_cast<size_t>(count) + 1);
        z.zoneRow.resize(first);
        Search(&z, points, count, level, from, state);

        const strokeseg_zone* now = z.zones.data() + first;
        const size_t newCount = z.zones.size() - first;
        if (oldCount <= 1 && newCount <= 1) {
            if (oldRow >= 0 && newCount == 1 &&
                SameZoneFields(rows[static_cast<size_t>(oldRow)].zone, now[0])) {
                z.zoneRow.push_back(oldRow);
                return;
            }
            if (oldRow >= 0) Close(oldRow, t);
            if (newCount == 1) z.zoneRow.push_back(Open(now[0], t));
            return;
        }
        if (oldCount <= 1) z.beforeRow.assign(oldCount, oldRow);
        FollowRows(&z, t, first, newCount);
    }

    std::vector<strokeseg_zone_row> rows;

  private:
    // The zones of points[0..count) at level, resumed before stroke from
    // with state; the state before each stroke from there on goes in its
    // place.
    STROKESEG_NOINLINE static void Search(LevelZones* z, const strokeseg_point* points,
                                          int32_t count, int32_t level, int32_t from,
                                          const ZoneSearchState& state) {
        const int32_t strokes = StrokesOf(count);
        ZoneSearchState* before = z->before.data();
        SearchZones(&z->zones, &z->firstStroke, points, from, state, strokes, level,
                    [before](int32_t j, const ZoneSearchState& b) { before[j] = b; });
        z->before.resize(static_cast<size_t>(strokes) + 1);
    }

    // The rows of the zones from first on, the rows in z->beforeRow holding
    // them as they were, the newCount from first on in z->zones now.
    STROKESEG_NOINLINE void FollowRows(LevelZones* z, int32_t t, size_t first, size_t newCount) {
        const std::vector<int32_t>& beforeRow = z->beforeRow;
        const strokeseg_zone* now = z->zones.data() + first;
        MatchByIdentity<ZoneRowIdentity>(
            0, static_cast<int32_t>(beforeRow.size()),
            [&](int32_t i) -> const strokeseg_zone& {
                return rows[static_cast<size_t>(beforeRow[static_cast<size_t>(i)])].zone;
            },
            static_cast<int32_t>(newCount),
            [&](int32_t j) -> const strokeseg_zone& { return now[j]; },
            [&](int32_t i, int32_t) { z->zoneRow.push_back(beforeRow[static_cast<size_t>(i)]); },
            [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
                for (int32_t i = oldBegin; i < oldEnd; ++i) {
                    Close(beforeRow[static_cast<size_t>(i)], t);
                }
                for (int32_t j = newBegin; j < newEnd; ++j) z->zoneRow.push_back(Open(now[j], t));
            });
    }

    // The bytes of room for a point in each of a level's lists.
    static constexpr size_t kRoomBytes =
        sizeof(strokeseg_zone) + sizeof(int32_t) + sizeof(ZoneSearchState) + sizeof(int32_t);

    // Room for n items of the list at *at, which moves past it.
    template <typename T>
    static void Place(Room<T>* list, size_t n, std::byte** at) {
        list->Use(reinterpret_cast<T*>(*at));
        *at += n * sizeof(T);
    }

    // Room for n - 1 points at least, grown by doubling.
    static void MakeRoom(LevelZones* z, size_t n) {
        z->room = std::max(n, 2 * z->room);
        z->zones.Grow(z->room);
        z->firstStroke.Grow(z->room);
        z->before.Grow(z->room);
        z->zoneRow.Grow(z->room);
    }

    void Close(int32_t row, int32_t t) {
        strokeseg_zone_row& r = rows[static_cast<size_t>(row)];
        r.disappearedAt = t;
        r.zone.provisional = 1;
    }

    // The row of zone z from t on.
    int32_t Open(const strokeseg_zone& z, int32_t t) {
        const auto row = static_cast<int32_t>(rows.size());
        strokeseg_zone_row& r = rows.emplace_back();
        r.zone = z;
        // What the history knows until the row ends.
        r.zone.provisional = z.ended == 0 ? 1 : 0;
        r.appearedAt = t;
        r.disappearedAt = -1;
        return row;
    }

    std::unique_ptr<std::byte[]> scratch_;
    LevelZones levels_[2];
};

}  // namespace

std::vector<strokeseg_zone_row> BuildZoneHistory(int32_t bars, const float* high, const float* low,
                                                 const float* third) {
    ZoneRows zones(bars);
    BuildHistory(bars, high, low, third, &zones);
    return std::move(zones.rows);
}

}  // namespace strokeseg::analysis
